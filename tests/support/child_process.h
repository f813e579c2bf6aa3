// Runs the built program (or any other command) as a child, the way a user or a script
// would: in a folder, with arguments, standard input fed from a text, a file, a terminal or
// a descriptor of the test's, standard output and standard error collected, sent to a
// terminal, a file or a closed pipe, or handed to the test to read as the program goes on.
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

// Where an output stream of the child goes.
enum class Stream {
    pipe,        // a pipe the test reads
    terminal,    // a pseudo-terminal the test reads
    closedPipe,  // a pipe whose reader is gone before the program starts
    held,        // a pipe whose other end the test holds, to read as it goes (output only)
};

// What the child's standard input is. A text fed through a pipe the test closes once it is
// fed (the default: none), given as the text itself; or one of the others below.
class Input {
  public:
    enum class From { pipe, terminal, file, descriptor, held };

    Input(std::string text = {}) : text_(std::move(text)) {}
    Input(const char* text) : text_(text) {}

    // Typed at a terminal, where a line ending in Ctrl-D ("\x04") ends the input.
    static Input terminal(std::string typed);
    // Read from a file (a relative name is in the folder the child runs in).
    static Input file(std::filesystem::path path);
    // A descriptor of the test's, which keeps its own copy.
    static Input descriptor(int descriptor);
    // A pipe whose writing end the test holds, to type as it goes (StartedProgram::input).
    static Input held();

    From from() const { return from_; }
    const std::string& text() const { return text_; }
    const std::filesystem::path& path() const { return path_; }
    int fd() const { return descriptor_; }

  private:
    From from_ = From::pipe;
    std::string text_;
    std::filesystem::path path_;
    int descriptor_ = -1;
};

// Where the child's standard output goes: a stream (a pipe the test reads, by default), or
// a file it is appended to, as after `>>`.
class Output {
  public:
    Output(Stream stream = Stream::pipe) : stream_(stream) {}

    // Appended to a file (a relative name is in the folder the child runs in).
    static Output appendedTo(std::filesystem::path path);

    Stream stream() const { return stream_; }
    const std::optional<std::filesystem::path>& file() const { return file_; }

  private:
    Stream stream_;
    std::optional<std::filesystem::path> file_;
};

// The resource limits the child starts with, as `ulimit` sets them; none by default, but
// for core files, of which it may write none.
struct Limits {
    std::optional<unsigned long long> addressSpace{};  // RLIMIT_AS, bytes (ulimit -v)
    // RLIMIT_FSIZE, bytes (ulimit -f). The signal a write past it raises (SIGXFSZ) starts
    // at its default: the program must turn it into a failed write itself.
    std::optional<unsigned long long> fileSize{};
    bool coreFiles = false;  // RLIMIT_CORE unlimited, as after `ulimit -c unlimited`
};

struct RunOptions {
    Input input{};
    Output output{};
    Stream errors = Stream::pipe;  // held is for standard output only
    // The child's locale: these variables, and none of the caller's LC_*, LANG, LANGUAGE or
    // LOCPATH.
    std::vector<std::string> locale{"LC_ALL=C.UTF-8"};
    std::optional<unsigned> workers{};  // IDEACRYPT_WORKERS of the child
    Limits limits{};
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
