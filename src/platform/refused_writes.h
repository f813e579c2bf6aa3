// A write the system refuses (a closed pipe, a file-size limit) fails, and is reported like
// any other failed write; but when standard output's reader has gone (`ideacrypt ... | head
// -c 10`) the program ends the way a filter such as cat ends then, quietly.
#pragma once

namespace platform {

// The process's way with refused writes, set once at its start, before anything is written:
// by main, and by the test programs and fuzz targets that run jobs without it; the code
// that writes does not set it again. Notes how the program was started to treat a closed
// pipe (for endForGoneReader), then has a closed pipe or a file-size limit fail the write
// (EPIPE, EFBIG) instead of ending the program on the spot, with no word said and a
// temporary file left behind. Called again, it changes nothing.
void reportFailedWritesInsteadOfDying();

// Standard output's reader has gone. On POSIX systems the program ends by SIGPIPE, as cat
// and the other filters end (a shell shows the status 141, `set -o pipefail` sees it),
// saying nothing: the reader has what it wanted. Unless the program was started with the
// signal ignored (nohup, a parent that ignores it on its children's behalf): then this
// returns false, and the failed write is reported like any other, as cat reports it then.
// Windows has no such signal: returns true, and the program ends quietly with its status
// for a failed job.
bool endForGoneReader();

}  // namespace platform
