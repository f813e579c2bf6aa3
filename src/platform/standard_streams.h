// Standard input and output as streams of raw bytes, for the command line's "-".
#pragma once

#include <cstdio>

namespace platform {

// A stream of its own over standard input (or output), in binary mode: closing it leaves
// the process's standard stream open, and no line ends are translated. Null on failure,
// with errno set.
std::FILE* openStandardInput();
std::FILE* openStandardOutput();

}  // namespace platform
