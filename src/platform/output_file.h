// Writing a file so that it appears whole or not at all, and only where the user meant.
//
// An output is found once, before anything is written (findOutputPlace): the directory
// that will hold it is opened and kept open, links at the name are followed one by one
// (never a link another user planted in a shared folder), and an existing file there is
// recorded by its identity. The data then goes to a new owner-only file in that directory
// (createPendingOutput), which takes the place of the name in one step once it is complete
// and on the disk (commitPendingOutput) - provided the name still holds what was found.
//
// Names are those the user typed: bytes in the console's encoding (on Windows its input
// code page, converted to UTF-16 for the system).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// Which file a name reached: device and inode number on POSIX systems, volume serial
// number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};

// An open directory, closed when this goes (a descriptor on POSIX systems, a handle that
// keeps the directory from being renamed on Windows).
class DirectoryHandle {
  public:
    DirectoryHandle() = default;
    explicit DirectoryHandle(std::intptr_t value) : value_(value) {}
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept : value_(other.value_) { other.value_ = -1; }
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    std::intptr_t value() const { return value_; }
    bool isOpen() const { return value_ != -1; }

  private:
    std::intptr_t value_ = -1;
};

enum class OutputKind {
    kNew,          // nothing of that name yet: the output is made there
    kFile,         // an existing regular file: the output replaces it
    kDevice,       // a device or a pipe: written directly, it cannot be replaced
    kDirectory,    // a directory cannot be an output
    kForeignLink,  // a link another user left in a shared folder: it is not followed
    kUnreachable,  // the directory cannot be opened, a loop of links, ... (see error)
};

struct OutputPlace {
    OutputKind kind = OutputKind::kUnreachable;
    int error = 0;              // the system's error number for kDirectory and kUnreachable
    FileIdentity identity;      // kFile and kDevice: what the name held when it was found
    bool writable = false;      // kFile: the user may write it (as an open for writing would
                                // allow: the mode bits on POSIX, the read-only attribute on
                                // Windows; a superuser may write anything)
    DirectoryHandle directory;  // kNew, kFile, kDevice: the directory that holds the name
    std::string directoryName;  // its name, as reached from the typed one
    std::string entry;          // the name within that directory, at the end of any links
};

// Where an output of this name goes. A symbolic link is followed to the file it finally
// names (so the link survives a replacement), except a link in a sticky folder that anyone
// may write, owned neither by the user nor by the folder's owner.
OutputPlace findOutputPlace(const std::string& name);

// The file an output is written to until it is complete: new, in the place's directory,
// readable and writable by its owner only, opened for binary writing.
struct PendingOutput {
    std::FILE* stream = nullptr;
    std::string entry;  // its name in the place's directory
    std::string path;   // the same, reached from the typed name (for removal on interrupt)
    FileIdentity identity;
};

// False (with errno set) when no such file can be made there.
bool createPendingOutput(const OutputPlace& place, PendingOutput& pending);

// A device or pipe place opened for writing (blocking until a pipe has a reader); null
// when that fails or the name no longer holds what was found.
std::FILE* openDeviceOutput(const OutputPlace& place);

// What the committed file may be accessed by.
enum class OutputAccess {
    kLikeReplaced,  // a replacement keeps the old file's owner (else at least its group),
                    // permission bits, access control list and extended attributes; a new
                    // file gets the usual permissions of a new file
    kOwnerOnly,     // only the user may read or write it (key files)
};

enum class CommitResult {
    kDone,           // the output is in place, and it and its directory are on the disk
    kTargetChanged,  // the name no longer holds what was found: nothing was replaced
    kFailed,         // a flush, a copy of the access rules or the move failed (errno)
};

// Flushes the pending output to the disk, gives it its access rules, closes it, moves it
// in place of the name and flushes the directory. On kTargetChanged, and on kFailed before
// the move, the pending file is removed and the name keeps what it held; only a failed
// flush of the directory comes after the move.
CommitResult commitPendingOutput(PendingOutput& pending, const OutputPlace& place,
                                 OutputAccess access);

// Closes and removes a pending output that will not be used.
void discardPendingOutput(PendingOutput& pending, const OutputPlace& place);

}  // namespace platform
