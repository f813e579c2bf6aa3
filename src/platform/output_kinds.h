// What an output's name held when it was found, and what the committed file may be
// accessed by: the words the output object (output_file.h) and each system's steps
// (output_steps.h) share.
#pragma once

namespace platform {

// What a name held when it was found, where it can be an output (else the place holds
// its refusal: a directory, a name that leads nowhere, a link or pipe not trusted).
enum class OutputKind {
    newFile,  // nothing of that name yet: the output is made there
    file,     // an existing regular file: the output replaces it
    device,   // a device, a pipe or an open descriptor: written directly, not replaced
};

// What the committed file may be accessed by.
enum class OutputAccess {
    likeReplaced,  // a replacement keeps the old file's owner (else at least its group),
                   // permission bits, access control list and extended attributes; a new
                   // file gets the usual permissions of a new file
    ownerOnly,     // only the user may read or write it (key files)
};

}  // namespace platform
