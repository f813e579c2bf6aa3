// Runs the whole program as a child process with scripted standard input, the way a user
// at a console would, and reports how it ended and how much memory it used.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace jobs_test {

struct ChildOptions {
    // RLIMIT_FSIZE for the child, with SIGXFSZ ignored so that a write past it fails
    // with EFBIG instead of killing the program.
    std::optional<unsigned long long> fileSizeLimit;
    // IDEACRYPT_WORKERS for the child: how many workers its jobs on regular files use.
    std::optional<unsigned> workers;
};

struct ChildResult {
    bool exited = false;  // ended by exit (status below) rather than by a signal
    int status = 0;       // exit status, or the signal that ended it
    std::string output;   // standard output
    long peakKiB = 0;     // largest resident set, in KiB
};

// The program under test.
std::string programPath();

// Starts the program in `folder` with `input` as standard input (read from a file, so it
// ends where `input` ends) and standard output kept in a file; returns its process id.
pid_t startProgram(const std::filesystem::path& folder, const std::string& input,
                   const ChildOptions& options = {});

// Waits for a child started by startProgram and collects what it did.
ChildResult finishProgram(pid_t child, const std::filesystem::path& folder);

ChildResult runProgram(const std::filesystem::path& folder, const std::string& input,
                       const ChildOptions& options = {});

}  // namespace jobs_test
