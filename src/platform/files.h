// File services that differ between operating systems. Everything else the program does
// with files uses the standard library (std::FILE streams in binary mode) or the output
// files of output_file.h.
//
// Names are those the user typed: bytes in the console's encoding (on Windows its input
// code page, converted to UTF-16 for the system's wide functions).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/failure.h"

namespace platform {

// Who besides the user may have put there what an open file holds: worth a warning for a
// key file, whose bytes are the key.
enum class FileExposure {
    privateToUser,   // a regular file that only its owner, the user or root, may write; or a
                     // pipe of the user's own (`-k <(command)`) that only they may write
    othersMayWrite,  // a regular file or the user's pipe that its group or anyone may
                     // write, or another user's file
    placedByOthers,  // the user's own file, found where others may rename: they may have
                     // chosen which of the user's files sits at the name
    notAFile,        // a device, a socket, another user's pipe
};

// `name` opened for binary reading, or the step that failed (missing, find or open) and the
// system's reason. Once
// the name has passed a folder others may write, or one of another user's, another user's
// link is not followed (EACCES), wherever it is on the way; neither is read what such a
// user put there that is no plain file (a pipe, a socket, a device), nor a file with a
// second name (a hard link they may have made). What the walk judged is what is opened,
// never a file found again by name.
struct ReadOpening {
    std::FILE* stream = nullptr;  // null when a step failed
    Failure failure{};            // for a null stream: the step that failed and why
    // For an opened file: who else may have put it there, as it was found.
    FileExposure exposure = FileExposure::privateToUser;
    // Found in a folder others may write (POSIX): they may have moved one of the user's
    // files to the name, from anywhere they may write.
    bool foundInSharedFolder = false;
};
ReadOpening openForReading(const std::string& name);

// What the file open as `stream` is, as it was opened (not what its name holds now): for
// a stream the program did not find by name (standard input).
FileExposure exposureOf(std::FILE* stream);

// The size in bytes of the file open as `stream`; 0 for a pipe or a device.
std::uint64_t fileSize(std::FILE* stream);

}  // namespace platform
