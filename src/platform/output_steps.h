// The steps of an output's life, as each system takes them. Only OutputFile (output_file.h)
// takes them, in their order; everything else goes through it. This header is seen only by
// output_file.cpp and the systems' own folders (posix/, windows/).
//
// Names are those the user typed: bytes in the console's encoding (on Windows its input
// code page, converted to UTF-16 for the system).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/file_identity.h"
#include "platform/file_name_limit.h"
#include "platform/output_kinds.h"
#include "platform/system_handle.h"

namespace platform {

// Whom a file lets read or write it besides its owner (POSIX): the permission bits of its
// group and others, and its group. A file with an access list counts as sharing nothing:
// its group bits are only the list's mask.
struct FileSharing {
    unsigned bits = 077;
    std::uint64_t group = 0;
};

// Whom the file open as `stream` shares with; all where a file's access is not told by
// such bits (Windows, whose outputs keep what they are given).
FileSharing sharingOf(std::FILE* stream);

// Where a name leads, found once.
struct OutputPlace {
    // Why the name cannot be an output (`place` or `foreign`); nothing when it can.
    std::optional<Failure> refusal;
    OutputKind kind = OutputKind::newFile;  // what the name holds, when it can
    FileIdentity identity;      // `file` and `device`: what the name held when it was found
    bool writable = false;      // `file`: the user may write it (as an open for writing would
                                // allow, with the kernel's rules for shared folders)
    bool blockDevice = false;   // `device`: a disk, overwritten like a file
    int descriptor = -1;        // `device` named as one of the program's own descriptors
                                // (/dev/stdout, /dev/fd/N): that descriptor
    SystemHandle directory;     // `newFile`, `file`, `device`: the directory that holds the name
    std::string directoryName;  // its final path, which reaches it whatever its length (Windows)
    std::string entry;          // the name within that directory, at the end of any links
    // POSIX, `file` and `device`: what the name held, open for lookups only and held until
    // the output is committed or dropped, so that its identity cannot pass to another file
    // and its access rules are read from the very file the user agreed to replace.
    SystemHandle found;
    // POSIX: the name is in a folder others may write, so they may have moved one of the
    // user's files to it; a replacement then gets no wider access than a new file there.
    bool foundInSharedFolder = false;
    // POSIX: the name was reached past a folder where others may rename what is not theirs
    // (they may have swapped whole folders of the user's).
    bool othersMayRename = false;
    // POSIX: the permission bits the committed file's group and others get at most,
    // whatever its group (none in a folder a neighbour may have chosen); all when unset.
    unsigned sharedAtMost = 077;
    // POSIX: an input someone else may have chosen: the committed file grants no one more
    // than the input did.
    std::optional<FileSharing> input;
};

// The file an output is written to until it is complete: new, made where no one else can
// reach or rename it (on POSIX systems in a private folder beside the name, on Windows
// owner-only beside the name), opened for binary writing. Each system defines its own
// (posix/pending_output.h, windows/pending_output.h), which the other never sees; the
// output object holds one only through the steps below.
struct PendingOutput;

// What becomes of a pending output dropped without being committed: closed and removed.
struct DiscardPendingOutput {
    void operator()(PendingOutput* pending) const noexcept;
};
using PendingOutputPtr = std::unique_ptr<PendingOutput, DiscardPendingOutput>;

// The pending file's name (POSIX: its private folder's) is made of the output's name and
// what the program adds to say where it came from. Of the output's name it keeps at most
// this many bytes (Windows: UTF-16 units), so that the whole stays one name the system
// takes whatever the output's; each system holds its additions to the room left.
inline constexpr std::size_t kRoomForPendingAdditions = 55;
inline constexpr std::size_t kPendingNamePart = kLongestNameInFolder - kRoomForPendingAdditions;

// Where an output of this name goes. Every symbolic link on the way is followed to what
// it finally names (so a link at the name survives a replacement), as far as the trust
// rule for shared folders lets it (on POSIX systems, see path_walk.cpp): after a folder
// others may write, a link, pipe or device is refused as `foreign` and another user's file
// is not writable.
OutputPlace findOutputPlace(const std::string& name);

// Removes what killed jobs left at this output's name (POSIX: their private folders, of the
// user's own, that no running job holds; Windows: nothing) and returns their names.
std::vector<std::string> removeLeftovers(const OutputPlace& place);

// Makes the pending file for an output committed with `access`, into `pending`. Removal on
// interrupt is armed before the file exists and stays armed until the file is committed or
// discarded.
Status createPendingOutput(const OutputPlace& place, PendingOutputPtr& pending,
                           OutputAccess access = OutputAccess::ownerOnly);

// The pending output's stream, open for binary writing until the commit.
std::FILE* streamOf(PendingOutput& pending);

// A `device` place opened for writing (blocking until a pipe has a reader); fails when the
// name no longer holds what was found.
Status openDeviceOutput(const OutputPlace& place, std::FILE*& stream);

// Flushes the pending output to the disk, gives it its access rules, closes it, moves it
// in place of the name and flushes the directory. A `changed` failure, and any failure
// before the move, removes the pending file and leaves the name as it was. After the move,
// a name that does not hold the file written (POSIX) is a `changed` failure, and a failed
// flush of the directory a `replace` one. Whatever the outcome, the pending output is closed
// and gone afterwards.
Status commitPendingOutput(PendingOutputPtr pending, const OutputPlace& place, OutputAccess access);

}  // namespace platform
