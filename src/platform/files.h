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

namespace platform {

// The step of opening a file for reading that failed.
enum class ReadStep {
    none,
    find,  // the name leads to no file: nothing there, a folder, a folder that may not be
           // entered, a name too long for the system
    open,  // the file is there but could not be opened
};

// `name` opened for binary reading, or the step that failed and the system's reason. As for
// outputs, once the name has passed a folder others may write, another user's link is not
// followed (EACCES), wherever it is on the way, and neither is read what such a user put
// there that is no plain file (a pipe, a socket, a device).
struct ReadOpening {
    std::FILE* stream = nullptr;  // null when a step failed
    ReadStep failedStep = ReadStep::none;
    int error = 0;  // the system's error number for the failed step
};
ReadOpening openForReading(const std::string& name);

// Who besides the user may have put there what an open file holds: worth a warning for a
// key file, whose bytes are the key.
enum class FileExposure {
    privateToUser,   // a regular file that only its owner, the user or root, may write; or a
                     // pipe of the user's own (`-k <(command)`)
    othersMayWrite,  // a regular file its group or anyone may write, or another user's
    notAFile,        // a device, a socket, another user's pipe
};

// What the file open as `stream` is, as it was opened (not what its name holds now).
FileExposure exposureOf(std::FILE* stream);

// The size in bytes of the file open as `stream`; 0 for a pipe or a device.
std::uint64_t fileSize(std::FILE* stream);

// True when `stream` is connected to a terminal (used to decide whether to show progress).
bool isTerminal(std::FILE* stream);

// A write that the system refuses (a closed pipe, a file-size limit) then fails and is
// reported like any other failed write, instead of ending the program on the spot.
// For the whole process; calling it again changes nothing.
void reportFailedWritesInsteadOfDying();

}  // namespace platform
