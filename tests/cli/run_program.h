// Runs the built program as a child with arguments, the way a script would: standard
// input fed through a pipe, standard output and standard error collected from pipes, or
// any of them a file, a closed pipe or a terminal.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli_test {

enum class Stream {
    pipe,        // a pipe the test feeds or reads
    terminal,    // a pseudo-terminal the test reads
    closedPipe,  // a pipe whose reader is gone before the program starts (output only)
};

struct RunOptions {
    // What standard input delivers: through a pipe the test closes once it is fed, or
    // through a terminal, where a line ending in Ctrl-D ("\x04") ends the input.
    std::string input{};
    bool inputIsTerminal = false;
    std::optional<std::filesystem::path> inputFile{};   // standard input read from this file
    std::optional<std::filesystem::path> outputFile{};  // standard output appended to this file
    Stream output = Stream::pipe;
    Stream errors = Stream::pipe;
    // The child's locale: these variables, and none of the caller's LC_*, LANG, LANGUAGE or
    // LOCPATH.
    std::vector<std::string> locale{"LC_ALL=C.UTF-8"};
    std::optional<unsigned long long> addressSpaceLimit{};  // RLIMIT_AS of the child, bytes
    std::optional<unsigned> workers{};                      // IDEACRYPT_WORKERS of the child
    // The child runs as the other user (jobs_test::kOtherUser and its group), which the
    // test may play when it runs as root.
    bool asOtherUser = false;
};

struct RunResult {
    bool exited = false;  // ended by exit (status below) rather than by a signal
    int status = 0;       // exit status, or the signal that ended it
    std::string output;   // standard output (empty when it went to a file)
    std::string errors;   // standard error
};

// `program` run in `folder` with `arguments` after its name.
RunResult runCommand(const std::string& program, const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments, const RunOptions& options = {});

// Where the program under test is.
const char* programPath();

// The program under test, run in `folder` with `arguments` after its name.
RunResult runProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     const RunOptions& options = {});

// The program started and left running, for a test that acts while it runs (feeds its input
// bit by bit, sends it a signal): standard input is the caller's descriptor `input` (the
// caller keeps its own copy), standard output and standard error are pipes read when it
// ends. SIGHUP, SIGINT, SIGQUIT, SIGTERM and SIGPIPE start at their defaults, except those
// in `ignoredSignals`, which start ignored, as a shell starts a command under `nohup` or
// in the background.
struct StartedProgram {
    pid_t pid = -1;
    int output = -1;
    int errors = -1;
};
StartedProgram startProgram(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments, int input,
                            const std::vector<int>& ignoredSignals = {});

// Waits for a started program and collects what it wrote.
RunResult finishProgram(StartedProgram& program);

}  // namespace cli_test
