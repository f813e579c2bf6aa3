// A line the program keeps redrawing on a terminal (the progress line) is erased before an
// interrupt ends the program, so that neither it nor the terminal's echo of Ctrl-C ("^C")
// is left on screen in front of the shell's prompt.
#pragma once

#include <cstdio>

namespace platform {

// From now on, Ctrl-C, Ctrl-\, a termination request or a closed terminal first erases the
// `columns` columns at the start of the line on `stream` (and the two the echo of "^C"
// takes after them), then has its effect as before: the handler the program had for it
// (which removes a pending output) runs, or the program ends as the signal ends it. A
// signal the program was started to ignore stays ignored. Each call replaces the width;
// 0 erases nothing.
void eraseOnInterrupt(std::FILE* stream, int columns);

// Nothing is erased any more; the handlers in place before eraseOnInterrupt are back, where
// nothing has replaced them since.
void endEraseOnInterrupt();

}  // namespace platform
