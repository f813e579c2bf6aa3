// Runs the whole program as a child process with scripted standard input, the way a user
// at a console would, and reports how it ended and how much memory it used.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jobs_test {

struct ChildOptions {
    // RLIMIT_FSIZE for the child. The signal a write past it raises (SIGXFSZ) is left as
    // it is: the program must turn it into a failed write itself.
    std::optional<unsigned long long> fileSizeLimit;
    // IDEACRYPT_WORKERS for the child: how many workers its jobs on regular files use.
    std::optional<unsigned> workers;
    // Core files allowed (RLIMIT_CORE unlimited, as after `ulimit -c unlimited`); by
    // default the child may write none.
    bool coreFilesAllowed = false;
};

struct ChildResult {
    bool exited = false;  // ended by exit (status below) rather than by a signal
    int status = 0;       // exit status, or the signal that ended it
    std::string output;   // standard output
    long peakKiB = 0;     // largest resident set, in KiB
};

// The program under test, where every user may run it from (see child.cpp).
std::string programPath();

// Starts the program in `folder` with `input` as standard input (read from a file, so it
// ends where `input` ends) and standard output kept in a file; returns its process id.
pid_t startProgram(const std::filesystem::path& folder, const std::string& input,
                   const ChildOptions& options = {});

// Waits for a child started by startProgram and collects what it did.
ChildResult finishProgram(pid_t child, const std::filesystem::path& folder);

ChildResult runProgram(const std::filesystem::path& folder, const std::string& input,
                       const ChildOptions& options = {});

// The program in `folder` with pipes as standard input and output; the caller holds their
// other ends, to type and read as the session goes on.
struct PipedProgram {
    pid_t pid = -1;
    int input = -1;   // write end of the program's standard input
    int output = -1;  // read end of its standard output
};
PipedProgram startPipedProgram(const std::filesystem::path& folder);

// Waits for a piped program (closing whichever ends are still open); `output` is not
// collected.
ChildResult finishPipedProgram(PipedProgram& program);

// A text of the program's message table (Windows-1251) as the child shows it: in the
// UTF-8 of the locale it runs in. Tests take the texts from the table, so that a change
// of wording is the transcripts' business, not theirs.
std::string shownByChild(std::string_view windows1251);

}  // namespace jobs_test
