#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

// True when a user who is neither the owner nor in the group may pass through every
// folder above `path` and run the file itself.
bool othersMayRun(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
        return false;
    }
    for (auto folder = path.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (::stat(folder.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) {
            return false;
        }
        if (folder == folder.root_path()) {
            break;
        }
    }
    return true;
}

// A copy of the program in a folder of its own under /tmp, which other users may enter,
// removed when the test program ends (by the process that made it, not by a child).
class ProgramCopy {
  public:
    explicit ProgramCopy(const std::filesystem::path& built) {
        char folder[] = "/tmp/ideacrypt-program.XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            throw std::runtime_error("cannot make a folder for a copy of the program");
        }
        folder_ = folder;
        path_ = folder_ / built.filename();
        std::filesystem::copy_file(built, path_);
        std::filesystem::permissions(folder_, std::filesystem::perms(0755));
        std::filesystem::permissions(path_, std::filesystem::perms(0755));
    }
    ~ProgramCopy() {
        if (::getpid() == maker_) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    pid_t maker_ = ::getpid();
    std::filesystem::path folder_;
    std::filesystem::path path_;
};

}  // namespace

std::string programPath() {
    // Tests run the program as another user too (uid 65534). A build inside a folder only
    // its owner may enter (root's home, a private temporary folder) is out of that user's
    // reach, so they run a copy from where every user may.
    static const std::string path = [] {
        const std::filesystem::path built = IDEACRYPT_PROGRAM;
        if (othersMayRun(built)) {
            return built.string();
        }
        static const ProgramCopy copy(built);
        return copy.path().string();
    }();
    return path;
}

namespace {

// Made as the test program starts, before any test forks a child that drops its privileges
// (that child could no longer read the build to copy it).
const std::string kProgramFoundAtStart = programPath();

// The two ends of a channel to the child: the child's end becomes its descriptor, the
// test's end is fed or read (-1 when the test has none).
struct Channel {
    int child = -1;
    int test = -1;
};

void closeIfOpen(int& descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

Channel pipeChannel(bool childWrites) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    return childWrites ? Channel{ends[1], ends[0]} : Channel{ends[0], ends[1]};
}

Channel terminalChannel() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        throw std::runtime_error("pseudo-terminal");
    }
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        throw std::runtime_error("pseudo-terminal");
    }
    return Channel{slave, master};
}

Channel fileChannel(const std::filesystem::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return Channel{descriptor, -1};
}

// A file the child's stream is opened on: a relative name is in the folder it runs in, as a
// shell's redirection there would take it.
std::filesystem::path inFolder(const std::filesystem::path& folder,
                               const std::filesystem::path& path) {
    return path.is_relative() ? folder / path : path;
}

Channel inputChannel(const Input& input, const std::filesystem::path& folder) {
    switch (input.from()) {
        case Input::From::file:
            return fileChannel(inFolder(folder, input.path()), O_RDONLY);
        case Input::From::descriptor: {
            // A copy of our own, closed like every child's end once the child has it.
            const int copy = ::fcntl(input.fd(), F_DUPFD_CLOEXEC, 0);
            if (copy < 0) {
                throw std::runtime_error("cannot copy the input's descriptor");
            }
            return Channel{copy, -1};
        }
        case Input::From::terminal:
            return terminalChannel();
        case Input::From::pipe:
        case Input::From::held:
            break;
    }
    return pipeChannel(false);
}

Channel streamChannel(Stream stream) {
    switch (stream) {
        case Stream::pipe:
        case Stream::held:
            return pipeChannel(true);
        case Stream::terminal:
            return terminalChannel();
        case Stream::closedPipe: {
            Channel channel = pipeChannel(true);
            closeIfOpen(channel.test);
            return channel;
        }
    }
    return pipeChannel(true);
}

Channel outputChannel(const Output& output, const std::filesystem::path& folder) {
    if (output.file()) {
        return fileChannel(inFolder(folder, *output.file()), O_WRONLY | O_CREAT | O_APPEND);
    }
    return streamChannel(output.stream());
}

bool isLocaleVariable(std::string_view entry) {
    return entry.starts_with("LC_") || entry.starts_with("LANG=") ||
           entry.starts_with("LANGUAGE=") || entry.starts_with("LOCPATH=");
}

// The caller's environment with the locale the run asks for, whatever the caller's is, and
// the number of workers when the run names one.
std::vector<std::string> childEnvironment(const RunOptions& options) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text = *entry;
        if (!isLocaleVariable(text) &&
            !(options.workers && text.starts_with("IDEACRYPT_WORKERS="))) {
            environment.emplace_back(*entry);
        }
    }
    environment.insert(environment.end(), options.locale.begin(), options.locale.end());
    if (options.workers) {
        environment.push_back("IDEACRYPT_WORKERS=" + std::to_string(*options.workers));
    }
    return environment;
}

// Words as execve takes them: made before fork, since the child may only make
// async-signal-safe calls.
struct WordVector {
    std::vector<std::string> words;
    std::vector<char*> pointers;

    explicit WordVector(std::vector<std::string> all) : words(std::move(all)) {
        for (auto& word : words) {
            pointers.push_back(word.data());
        }
        pointers.push_back(nullptr);
    }
};

std::vector<std::string> commandWords(const std::string& program,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// A new empty file for GNU time's report, in the temporary folder.
std::string peakReportFile() {
    std::string path = (std::filesystem::temp_directory_path() / "ideacrypt-peak-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        throw std::runtime_error("mkstemp");
    }
    ::close(fd);
    return path;
}

// GNU time's report: the peak in KiB on its last line (a line before it says that the
// program ended by a signal, when it did). The file goes once read.
long readPeakReport(const std::string& path) {
    std::ifstream report(path);
    std::string line;
    std::string last;
    while (std::getline(report, line)) {
        last = line;
    }
    std::filesystem::remove(path);
    if (last.empty()) {
        throw std::runtime_error("GNU time reported no peak");
    }
    return std::stol(last);
}

// Feeds `input` to the child and collects what it writes, until both outputs end. A
// terminal's master stays open until then: closing it would hang up the terminal before
// the child has read what was typed.
void feedAndCollect(Channel& in, bool inputIsTerminal, const std::string& input, Channel& out,
                    std::string& output, Channel& err, std::string& errors) {
    std::size_t fed = 0;
    int terminalMaster = -1;
    if (inputIsTerminal) {
        terminalMaster = ::dup(in.test);
    }
    if (in.test >= 0 && input.empty()) {
        closeIfOpen(in.test);
    }
    if (in.test >= 0) {
        ::fcntl(in.test, F_SETFL, O_NONBLOCK);
    }
    while (in.test >= 0 || out.test >= 0 || err.test >= 0) {
        pollfd waits[3] = {{in.test, POLLOUT, 0}, {out.test, POLLIN, 0}, {err.test, POLLIN, 0}};
        if (::poll(waits, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll");
        }
        if (waits[0].revents != 0) {
            const ssize_t written = ::write(in.test, input.data() + fed, input.size() - fed);
            if (written > 0) {
                fed += static_cast<std::size_t>(written);
            }
            // The child may end without reading everything; the rest is dropped.
            if (written < 0 && errno != EAGAIN) {
                closeIfOpen(in.test);
            }
            if (fed == input.size()) {
                closeIfOpen(in.test);
            }
        }
        for (int which = 1; which <= 2; ++which) {
            Channel& channel = which == 1 ? out : err;
            std::string& collected = which == 1 ? output : errors;
            if (waits[which].revents == 0) {
                continue;
            }
            char buffer[65536];
            const ssize_t read = ::read(channel.test, buffer, sizeof buffer);
            // A terminal's master reports EIO once the child's side is closed.
            if (read <= 0) {
                closeIfOpen(channel.test);
            } else {
                collected.append(buffer, static_cast<std::size_t>(read));
            }
        }
    }
    closeIfOpen(terminalMaster);
}

// In the child: false when a limit the run asks for could not be set.
bool limitIfSet(int resource, const std::optional<unsigned long long>& bytes) {
    if (!bytes) {
        return true;
    }
    const rlimit limit{*bytes, *bytes};
    return ::setrlimit(resource, &limit) == 0;
}

// In the child, from fork to exec: only async-signal-safe calls.
[[noreturn]] void execInChild(const Channel& in, const Channel& out, const Channel& err,
                              const std::string& directory, const RunOptions& options,
                              const WordVector& argv, const WordVector& envp) {
    for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ}) {
        ::signal(signal, SIG_DFL);
    }
    for (const int signal : options.ignoredSignals) {
        ::signal(signal, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // dup2 clears close-on-exec on the copies.
    if (::dup2(in.child, 0) < 0 || ::dup2(out.child, 1) < 0 || ::dup2(err.child, 2) < 0 ||
        ::chdir(directory.c_str()) != 0) {
        ::_exit(126);
    }
    if (options.runAs) {
        // Groups first: once the user is dropped, they can no longer be changed.
        const gid_t group = options.runAs->group;
        if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 ||
            ::setuid(options.runAs->user) != 0) {
            ::_exit(126);
        }
    }
    const rlimit core =
        options.limits.coreFiles ? rlimit{RLIM_INFINITY, RLIM_INFINITY} : rlimit{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    if (!limitIfSet(RLIMIT_AS, options.limits.addressSpace) ||
        !limitIfSet(RLIMIT_FSIZE, options.limits.fileSize)) {
        ::_exit(126);
    }
    ::execve(argv.pointers.front(), argv.pointers.data(), envp.pointers.data());
    ::_exit(127);
}

}  // namespace

// The channels of a started child, and the thread that feeds and reads those the test
// does not hold.
struct Exchange {
    std::string peakReport;  // where GNU time writes the peak, when it is measured
    Channel in;
    Channel out;
    Channel err;
    bool inputIsTerminal = false;
    std::string input;
    std::string output;
    std::string errors;
    std::thread thread;
};

Input Input::terminal(std::string typed) {
    Input input(std::move(typed));
    input.from_ = From::terminal;
    return input;
}

Input Input::file(std::filesystem::path path) {
    Input input;
    input.from_ = From::file;
    input.path_ = std::move(path);
    return input;
}

Input Input::descriptor(int descriptor) {
    Input input;
    input.from_ = From::descriptor;
    input.descriptor_ = descriptor;
    return input;
}

Input Input::held() {
    Input input;
    input.from_ = From::held;
    return input;
}

Output Output::appendedTo(std::filesystem::path path) {
    Output output;
    output.file_ = std::move(path);
    return output;
}

StartedProgram::StartedProgram() = default;
StartedProgram::StartedProgram(StartedProgram&&) noexcept = default;
StartedProgram& StartedProgram::operator=(StartedProgram&&) noexcept = default;

StartedProgram::~StartedProgram() {
    // A test that stopped before finishing its program: the program goes with it.
    if (pid > 0 && exchange) {
        ::kill(pid, SIGKILL);
        try {
            finishProgram(*this);
        } catch (const std::exception&) {
            // Nothing more to do for a child that cannot be waited for.
        }
    }
}

StartedProgram startCommand(const std::string& program, const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments, const RunOptions& options) {
    // A child that ends without reading all its input does not end the test with it: the
    // test programs' main has a write to a closed pipe fail instead (test_main.cpp).
    const std::string directory = folder.string();
    auto exchange = std::make_unique<Exchange>();
    std::vector<std::string> words = commandWords(program, arguments);
    if (options.measurePeakMemory) {
        if (options.runAs) {
            throw std::logic_error("the peak is measured only for a program run as the test");
        }
        exchange->peakReport = peakReportFile();
        words.insert(words.begin(), {"/usr/bin/time", "-f", "%M", "-o", exchange->peakReport});
    }
    const WordVector argv(std::move(words));
    const WordVector envp(childEnvironment(options));

    exchange->in = inputChannel(options.input, folder);
    exchange->out = outputChannel(options.output, folder);
    exchange->err = streamChannel(options.errors);

    const pid_t child = ::fork();
    if (child == 0) {
        execInChild(exchange->in, exchange->out, exchange->err, directory, options, argv, envp);
    }
    for (Channel* channel : {&exchange->in, &exchange->out, &exchange->err}) {
        closeIfOpen(channel->child);
    }
    if (child < 0) {
        for (Channel* channel : {&exchange->in, &exchange->out, &exchange->err}) {
            closeIfOpen(channel->test);
        }
        throw std::runtime_error("fork");
    }

    StartedProgram started;
    started.pid = child;
    if (options.input.from() == Input::From::held) {
        std::swap(started.input, exchange->in.test);
    }
    if (options.output.stream() == Stream::held && !options.output.file()) {
        std::swap(started.output, exchange->out.test);
    }
    exchange->inputIsTerminal = options.input.from() == Input::From::terminal;
    exchange->input = options.input.text();
    Exchange& running = *exchange;
    exchange->thread = std::thread([&running] {
        feedAndCollect(running.in, running.inputIsTerminal, running.input, running.out,
                       running.output, running.err, running.errors);
    });
    started.exchange = std::move(exchange);
    return started;
}

StartedProgram startProgram(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments, const RunOptions& options) {
    return startCommand(programPath(), folder, arguments, options);
}

RunResult finishProgram(StartedProgram& program) {
    closeIfOpen(program.input);
    closeIfOpen(program.output);
    RunResult result;
    std::string peakReport;
    if (program.exchange) {
        peakReport = std::move(program.exchange->peakReport);
        program.exchange->thread.join();
        result.output = std::move(program.exchange->output);
        result.errors = std::move(program.exchange->errors);
        program.exchange.reset();
    }
    int status = 0;
    if (::waitpid(program.pid, &status, 0) != program.pid) {
        throw std::runtime_error("waitpid");
    }
    program.pid = -1;
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    if (!peakReport.empty()) {
        result.peakKiB = readPeakReport(peakReport);
    }
    return result;
}

RunResult runCommand(const std::string& program, const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments, const RunOptions& options) {
    StartedProgram started = startCommand(program, folder, arguments, options);
    return finishProgram(started);
}

RunResult runProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
    return runCommand(programPath(), folder, arguments, options);
}

std::string shownByChild(std::string_view windows1251) {
    // Every child runs in C.UTF-8 unless its options name another locale.
    const iconv_t converter = ::iconv_open("UTF-8", "WINDOWS-1251");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("iconv cannot convert from WINDOWS-1251");
    }
    std::string in(windows1251);
    std::string out(in.size() * 3, '\0');
    char* from = in.data();
    std::size_t fromLeft = in.size();
    char* to = out.data();
    std::size_t toLeft = out.size();
    const std::size_t converted = ::iconv(converter, &from, &fromLeft, &to, &toLeft);
    ::iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("a message is not Windows-1251");
    }
    out.resize(out.size() - toLeft);
    return out;
}

}  // namespace test_support
