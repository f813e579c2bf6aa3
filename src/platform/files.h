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

// True when `name` exists and is not a directory (symbolic links are followed).
bool isExistingFile(const std::string& name);

// `name` opened for binary reading, or null (errno set).
std::FILE* openForReading(const std::string& name);

// The size in bytes of the file open as `stream`; 0 for a pipe or a device.
std::uint64_t fileSize(std::FILE* stream);

// True when `stream` is connected to a terminal (used to decide whether to show progress).
bool isTerminal(std::FILE* stream);

// A write that the system refuses (a closed pipe, a file-size limit) then fails and is
// reported like any other failed write, instead of ending the program on the spot.
// For the whole process; calling it again changes nothing.
void reportFailedWritesInsteadOfDying();

// While a job writes the pending output at `pendingPath` (a PendingOutput's path, see
// output_file.h), an interrupt (Ctrl-C, Ctrl-\, a termination request) removes that file
// and ends the program. An empty path ends the protection.
void removeOnInterrupt(const std::string& pendingPath);

}  // namespace platform
