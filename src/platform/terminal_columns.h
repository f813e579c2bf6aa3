// How wide the terminal is, asked anew each time: the user may resize the window while a
// job runs.
#pragma once

#include <cstdio>

namespace platform {

// The columns of the terminal (or console) `stream` writes to; 0 when it is none, or does
// not say.
int terminalColumns(std::FILE* stream);

}  // namespace platform
