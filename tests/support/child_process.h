// Runs the built program (or any other command) as a child, the way a user or a script
// would: in a folder, with arguments, standard input fed from a text, a file, a terminal or
// a descriptor of the test's, standard output and standard error collected, sent to a
// terminal or to a closed pipe, or handed to the test to read as the program goes on.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "other_user.h"

namespace test_support {

enum class Stream {
    pipe,        // a pipe the test feeds or reads
    terminal,    // a pseudo-terminal the test reads
    closedPipe,  // a pipe whose reader is gone before the program starts (output only)
    held,        // a pipe whose other end the test holds, to type or read as it goes
};

struct RunOptions {
    // What standard input delivers: through a pipe the test closes once it is fed, or
    // through a terminal, where a line ending in Ctrl-D ("\x04") ends the input.
    std::string input{};
    bool inputIsTerminal = false;
    std::optional<std::filesystem::path> inputFile{};  // standard input read from this file
    // Standard input is this descriptor of the test's (which keeps its own copy).
    std::optional<int> inputDescriptor{};
    // Standard input is a pipe whose writing end the test holds (StartedProgram::input).
    bool inputHeld = false;
    std::optional<std::filesystem::path> outputFile{};  // standard output appended to this file
    Stream output = Stream::pipe;
    Stream errors = Stream::pipe;
    // The child's locale: these variables, and none of the caller's LC_*, LANG, LANGUAGE or
    // LOCPATH.
    std::vector<std::string> locale{"LC_ALL=C.UTF-8"};
    std::optional<unsigned> workers{};                      // IDEACRYPT_WORKERS of the child
    std::optional<unsigned long long> addressSpaceLimit{};  // RLIMIT_AS of the child, bytes
    // RLIMIT_FSIZE of the child. The signal a write past it raises (SIGXFSZ) starts at its
    // default: the program must turn it into a failed write itself.
    std::optional<unsigned long long> fileSizeLimit{};
    // Core files allowed (RLIMIT_CORE unlimited, as after `ulimit -c unlimited`); by
    // default the child may write none.
    bool coreFilesAllowed = false;
    // SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE and SIGXFSZ start at their defaults, as
    // from an interactive shell, except these, which start ignored, as a shell starts a
    // command under `nohup` or in the background.
    std::vector<int> ignoredSignals{};
    std::optional<Account> runAs{};
    // The program runs under GNU time (/usr/bin/time), which tells its own largest resident
    // set (RunResult::peakKiB). wait4 cannot: a forked child's record starts with every page
    // the test process held at the fork, which says more of the test (how many tests ran
    // before it in the same process) than of the program. Not with runAs.
    bool measurePeakMemory = false;
};

struct RunResult {
    bool exited = false;  // ended by exit (status below) rather than by a signal
    int status = 0;       // exit status, or the signal that ended it
    std::string output;   // standard output (empty when it went elsewhere)
    std::string errors;   // standard error (likewise)
    long peakKiB = 0;     // the program's largest resident set in KiB, when measured
};

// The program under test, where every user may run it from (see child_process.cpp).
std::string programPath();

// `program` run in `folder` with `arguments` after its name, to its end.
RunResult runCommand(const std::string& program, const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments, const RunOptions& options = {});

// The program under test, run in `folder` with `arguments` after its name, to its end.
RunResult runProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     const RunOptions& options = {});

// The program started and left running, for a test that acts while it runs (types bit by
// bit, sends it a signal). Meanwhile a thread of the test's feeds its standard input and
// collects what it writes, except through the ends the options say the test holds.
struct Exchange;
struct StartedProgram {
    pid_t pid = -1;
    int input = -1;   // writing end of standard input, when held
    int output = -1;  // reading end of standard output, when held
    std::unique_ptr<Exchange> exchange;

    StartedProgram();
    StartedProgram(StartedProgram&&) noexcept;
    StartedProgram& operator=(StartedProgram&&) noexcept;
    ~StartedProgram();
};
StartedProgram startCommand(const std::string& program, const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments,
                            const RunOptions& options = {});
StartedProgram startProgram(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments,
                            const RunOptions& options = {});

// Closes the held ends still open, waits for the program and gives what it did.
RunResult finishProgram(StartedProgram& program);

// A text of the program's message table (Windows-1251) as the child shows it: in the
// UTF-8 of the locale it runs in by default. Tests take the texts from the table, so that
// a change of wording is the transcripts' business, not theirs.
std::string shownByChild(std::string_view windows1251);

}  // namespace test_support
