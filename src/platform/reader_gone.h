// Standard output's reader gone (`ideacrypt ... | head -c 10`): the program ends the way
// a filter such as cat ends then, quietly.
#pragma once

namespace platform {

// Notes how the program was started to treat a closed pipe, before anything changes it:
// call first thing in main.
void noteClosedPipeHandlingAtStart();

// Standard output's reader has gone. On POSIX systems the program ends by SIGPIPE, as cat
// and the other filters end (a shell shows the status 141, `set -o pipefail` sees it),
// saying nothing: the reader has what it wanted. Unless the program was started with the
// signal ignored (nohup, a parent that ignores it on its children's behalf): then this
// returns false, and the failed write is reported like any other, as cat reports it then.
// Windows has no such signal: returns true, and the program ends quietly with its status
// for a failed job.
bool endForGoneReader();

}  // namespace platform
