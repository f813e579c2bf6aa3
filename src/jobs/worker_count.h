// How many workers a file job puts on a regular file.
#pragma once

namespace jobs {

// More workers than this gain nothing: reading and writing the file limit the job long
// before, and each worker holds a chunk buffer of its own.
inline constexpr unsigned kMaxWorkers = 4;

// `setting` is a chosen number of workers as text (the program takes it from the
// environment variable IDEACRYPT_WORKERS, so that tests and benchmarks can run the same job
// with a chosen number), or null: a whole number from 1 to kMaxWorkers chooses that many
// workers; anything else leaves the choice to the machine (`cores`, at most kMaxWorkers, at
// least 1).
unsigned workerCountFor(const char* setting, unsigned cores);

}  // namespace jobs
