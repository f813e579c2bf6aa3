#include "child.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jobs_test {

namespace {

// Beside the folder, so that the folder holds only what the program made.
std::filesystem::path stdinFile(const std::filesystem::path& folder) {
    return folder.string() + ".stdin";
}
std::filesystem::path stdoutFile(const std::filesystem::path& folder) {
    return folder.string() + ".stdout";
}

}  // namespace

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

}  // namespace

namespace {

// The environment of a child, made before fork (the child may only make async-signal-safe
// calls): the caller's, in the C.UTF-8 locale, with IDEACRYPT_WORKERS when `workers` is set.
struct ChildEnvironment {
    std::vector<std::string> entries;
    std::vector<char*> pointers;

    explicit ChildEnvironment(std::optional<unsigned> workers = std::nullopt) {
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text = *entry;
            const std::string_view name = text.substr(0, text.find('='));
            if (name != "LC_ALL" && !(workers && name == "IDEACRYPT_WORKERS")) {
                entries.emplace_back(*entry);
            }
        }
        entries.emplace_back("LC_ALL=C.UTF-8");
        if (workers) {
            entries.push_back("IDEACRYPT_WORKERS=" + std::to_string(*workers));
        }
        for (auto& entry : entries) {
            pointers.push_back(entry.data());
        }
        pointers.push_back(nullptr);
    }
};

// In the child, after its standard streams are set: only async-signal-safe calls.
[[noreturn]] void execProgram(const std::string& program, const std::string& directory,
                              ChildEnvironment& environment, bool coreFilesAllowed = false) {
    // The program starts as from a shell: the signals a write can raise at their defaults,
    // whatever this test process does with them. No core files from a test that ends the
    // program by a signal, unless the test is about them.
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    const rlimit coreLimit = coreFilesAllowed ? rlimit{RLIM_INFINITY, RLIM_INFINITY} : rlimit{0, 0};
    ::setrlimit(RLIMIT_CORE, &coreLimit);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (::chdir(directory.c_str()) == 0) {
        ::execve(program.c_str(), argv, environment.pointers.data());
    }
    ::_exit(127);
}

}  // namespace

pid_t startProgram(const std::filesystem::path& folder, const std::string& input,
                   const ChildOptions& options) {
    std::ofstream(stdinFile(folder), std::ios::binary) << input;
    const std::string program = programPath();
    const std::string in = stdinFile(folder);
    const std::string out = stdoutFile(folder);
    const std::string directory = folder.string();
    ChildEnvironment environment(options.workers);
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    // In the child: only async-signal-safe calls from here to exec.
    const int inFd = ::open(in.c_str(), O_RDONLY);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inFd < 0 || outFd < 0 || ::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0) {
        ::_exit(126);
    }
    if (options.fileSizeLimit) {
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(126);
        }
    }
    execProgram(program, directory, environment, options.coreFilesAllowed);
}

PipedProgram startPipedProgram(const std::filesystem::path& folder) {
    const std::string program = programPath();
    const std::string directory = folder.string();
    ChildEnvironment environment;
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        return {};
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // dup2 clears close-on-exec on the copies.
        if (::dup2(input[0], 0) < 0 || ::dup2(output[1], 1) < 0) {
            ::_exit(126);
        }
        execProgram(program, directory, environment);
    }
    ::close(input[0]);
    ::close(output[1]);
    return PipedProgram{child, input[1], output[0]};
}

ChildResult finishPipedProgram(PipedProgram& program) {
    for (int* end : {&program.input, &program.output}) {
        if (*end >= 0) {
            ::close(*end);
            *end = -1;
        }
    }
    ChildResult result;
    int status = 0;
    rusage usage{};
    if (::wait4(program.pid, &status, 0, &usage) != program.pid) {
        return result;
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    result.peakKiB = usage.ru_maxrss;
    return result;
}

ChildResult finishProgram(pid_t child, const std::filesystem::path& folder) {
    ChildResult result;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child) {
        return result;
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    result.peakKiB = usage.ru_maxrss;
    std::ifstream stream(stdoutFile(folder), std::ios::binary);
    result.output.assign(std::istreambuf_iterator<char>(stream), {});
    return result;
}

ChildResult runProgram(const std::filesystem::path& folder, const std::string& input,
                       const ChildOptions& options) {
    return finishProgram(startProgram(folder, input, options), folder);
}

std::string shownByChild(std::string_view windows1251) {
    // Every child runs in C.UTF-8 (see ChildEnvironment).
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

}  // namespace jobs_test
