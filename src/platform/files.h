// File services that differ between operating systems. Everything else the program does
// with files uses the standard library (std::FILE streams in binary mode, std::filesystem).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace platform {

// True when `name` exists and is not a directory (symbolic links are followed).
bool isExistingFile(const std::string& name);

// What `name` refers to, symbolic links followed.
enum class FileKind {
    kNone,  // nothing of that name
    kFile,  // a regular file
    kDirectory,
    kDevice,  // a device or a pipe: it can be written to, but not replaced
};
FileKind fileKind(const std::string& name);

// The size in bytes of the file open as `stream`; 0 for a pipe or a device.
std::uint64_t fileSize(std::FILE* stream);

// Where a replacement of `name` must be written: for a symbolic link the file it finally
// points to, so that the link survives; otherwise `name` itself.
std::string replacementTarget(const std::string& name);

// A new file, made for this job only, in the same directory as `target`, with a name that
// shows what it is. Readable and writable by its owner only until it replaces the target.
struct TemporaryFile {
    std::FILE* stream = nullptr;
    std::string name;
};
std::optional<TemporaryFile> createTemporaryBeside(const std::string& target);

// Forces what was written to `stream` (already flushed) onto the storage device.
bool flushToDisk(std::FILE* stream);

// Gives the closed file `temporary` the permission bits of `target` when `target` exists,
// then puts it in place of `target` in one step: a reader sees either the old file or the
// whole new one, never a part.
bool replaceFile(const std::string& temporary, const std::string& target);

// Creates (or truncates) `name` for writing, readable and writable by its owner only:
// used for key files, which hold the key in the clear.
std::FILE* createPrivateFile(const std::string& name);

// True when `stream` is connected to a terminal (used to decide whether to show progress).
bool isTerminal(std::FILE* stream);

// While a job writes `temporaryName`, an interrupt (Ctrl-C, a termination request)
// removes that file and ends the program. An empty name ends the protection.
void removeOnInterrupt(const std::string& temporaryName);

}  // namespace platform
