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

// `name` opened for binary reading, or null (errno set). As for outputs, a link another
// user left in a folder others may write is not followed (EACCES), wherever it is on the
// way.
std::FILE* openForReading(const std::string& name);

// The size in bytes of the file open as `stream`; 0 for a pipe or a device.
std::uint64_t fileSize(std::FILE* stream);

// True when `stream` is connected to a terminal (used to decide whether to show progress).
bool isTerminal(std::FILE* stream);

// A write that the system refuses (a closed pipe, a file-size limit) then fails and is
// reported like any other failed write, instead of ending the program on the spot.
// For the whole process; calling it again changes nothing.
void reportFailedWritesInsteadOfDying();

}  // namespace platform
