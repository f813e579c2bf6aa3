#include "child.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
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

std::string programPath() {
    return IDEACRYPT_PROGRAM;
}

pid_t startProgram(const std::filesystem::path& folder, const std::string& input,
                   const ChildOptions& options) {
    std::ofstream(stdinFile(folder), std::ios::binary) << input;
    const std::string program = programPath();
    const std::string in = stdinFile(folder);
    const std::string out = stdoutFile(folder);
    const std::string directory = folder.string();
    // The environment is made before fork: the child may only make async-signal-safe calls.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view name =
            std::string_view(*entry).substr(0, std::string_view(*entry).find('='));
        if (name != "LC_ALL" && !(options.workers && name == "IDEACRYPT_WORKERS")) {
            environment.emplace_back(*entry);
        }
    }
    environment.emplace_back("LC_ALL=C.UTF-8");
    if (options.workers) {
        environment.push_back("IDEACRYPT_WORKERS=" + std::to_string(*options.workers));
    }
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    // In the child: only async-signal-safe calls from here to exec.
    const int inFd = ::open(in.c_str(), O_RDONLY);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (inFd < 0 || outFd < 0 || ::dup2(inFd, 0) < 0 || ::dup2(outFd, 1) < 0 ||
        ::chdir(directory.c_str()) != 0) {
        ::_exit(126);
    }
    if (options.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(126);
        }
    }
    ::execve(program.c_str(), argv, envp.data());
    ::_exit(127);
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

}  // namespace jobs_test
