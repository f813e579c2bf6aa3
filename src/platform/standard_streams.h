// Standard input and output as streams of raw bytes, for the command line's "-", and
// whether a stream is a terminal.
#pragma once

#include <cstdio>

namespace platform {

// A stream of its own over standard input (or output), in binary mode: closing it leaves
// the process's standard stream open, and no line ends are translated. Null on failure,
// with errno set.
std::FILE* openStandardInput();
std::FILE* openStandardOutput();

// True when `stream` is connected to a terminal (used to decide whether to show progress,
// and whether data or a key would be typed or shown there).
bool isTerminal(std::FILE* stream);

}  // namespace platform
