/*
 * Launches programs as child processes for the command-line tests and turns their output and end
 * into a RunResult. Each standard stream becomes a Channel before the fork; the child puts its end
 * on descriptor 0, 1 or 2 and calls execve, while the parent closes its copy of that end.
 * runCommand does everything in one call, with exchange feeding and reading until both outputs
 * end, and then reaps the child. startProgram returns while the child runs, and finishProgram
 * later drains the pipes and reaps it. Setup failures in the child appear as exit status 126, a
 * failed execve as 127.
 */
#include "run_program.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child.h"
#include "other_user.h"

namespace cli_test {

namespace {

// The two ends of a channel to the child: the child's end becomes its descriptor, the
// test's end is fed or read (-1 when the test has none).
struct Channel {
    int child = -1;
    int test = -1;
};

// Resetting to -1 makes a second close harmless and marks the end as gone, which the loop in
// exchange relies on.
void closeIfOpen(int& descriptor) {
    if (descriptor >= 0) {
        ::close(descriptor);
        descriptor = -1;
    }
}

Channel pipeChannel(bool childWrites) {
    int ends[2];
    // O_CLOEXEC keeps the test's ends out of the started program, which would otherwise hold its
    // own input pipe open for writing and never see it end. The copies dup2 makes don't carry the
    // flag.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    // pipe2 puts the read end in ends[0] and the write end in ends[1], so a child that writes gets
    // ends[1].
    return childWrites ? Channel{ends[1], ends[0]} : Channel{ends[0], ends[1]};
}

Channel terminalChannel() {
    // O_NOCTTY stops the pseudo-terminal from becoming the test's own controlling terminal.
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
    // The mode 0600 matters only when the flags include O_CREAT.
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        throw std::runtime_error("cannot open " + path.string());
    }
    return Channel{descriptor, -1};
}

Channel outputChannel(Stream stream) {
    switch (stream) {
        case Stream::pipe:
            return pipeChannel(true);
        case Stream::terminal:
            return terminalChannel();
        case Stream::closedPipe: {
            Channel channel = pipeChannel(true);
            // The reader goes before the fork, so even the child's first write finds none.
            closeIfOpen(channel.test);
            return channel;
        }
    }
    return pipeChannel(true);
}

// Entries have the form NAME=value. "LC_" matches the whole family, while the "=" in the others
// demands the full name: LANG=de is dropped, LANGS=de is kept.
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
        // The caller's worker count is dropped only when the run names its own, so the variable
        // never appears twice; otherwise the caller's value passes through.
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

// Feeds `input` to the child and collects what it writes, until both outputs end. A
// terminal's master stays open until then: closing it would hang up the terminal before
// the child has read what was typed.
void exchange(Channel& in, bool inputIsTerminal, const std::string& input, Channel& out,
              std::string& output, Channel& err, std::string& errors) {
    std::size_t fed = 0;
    int terminalMaster = -1;
    if (inputIsTerminal) {
        // The duplicate keeps the master open when in.test is closed after the last byte is fed.
        terminalMaster = ::dup(in.test);
    }
    if (in.test >= 0 && input.empty()) {
        closeIfOpen(in.test);
    }
    if (in.test >= 0) {
        ::fcntl(in.test, F_SETFL, O_NONBLOCK);
    }
    while (in.test >= 0 || out.test >= 0 || err.test >= 0) {
        // poll ignores negative descriptors and leaves their revents at 0, so closed or absent
        // channels need no special case.
        pollfd waits[3] = {{in.test, POLLOUT, 0}, {out.test, POLLIN, 0}, {err.test, POLLIN, 0}};
        if (::poll(waits, 3, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll");
        }
        // Errors and hang-ups count too: if the reader is gone, the write fails and closes the
        // channel, so the loop doesn't spin.
        if (waits[0].revents != 0) {
            // A write may take only part: if 65536 of 100000 bytes go through, fed becomes 65536
            // and the next round offers the remaining 34464.
            const ssize_t written = ::write(in.test, input.data() + fed, input.size() - fed);
            if (written > 0) {
                fed += static_cast<std::size_t>(written);
            }
            // The child may end without reading everything; the rest is dropped.
            if (written < 0 && errno != EAGAIN) {
                closeIfOpen(in.test);
            }
            // For a pipe, this close is what tells the child its input has ended.
            if (fed == input.size()) {
                closeIfOpen(in.test);
            }
        }
        // Both outputs are served in every round, so the child can't stall on one full pipe while
        // the test waits on the other.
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

// The program's words, as execve takes them.
struct ArgumentVector {
    std::vector<std::string> words;
    // These point into the strings in words, so words must not change and the object must not be
    // copied while they are in use.
    std::vector<char*> pointers;

    ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
        : words{program} {
        words.insert(words.end(), arguments.begin(), arguments.end());
        // Pointers are taken only after all words are in place, since a growing vector moves its
        // strings.
        for (auto& word : words) {
            pointers.push_back(word.data());
        }
        pointers.push_back(nullptr);
    }
};

// Everything a stream delivers until it ends.
std::string readToEnd(int& descriptor) {
    std::string collected;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(descriptor, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Any other error ends the reading, and what has arrived so far is returned.
        if (got < 0) {
            break;
        }
        collected.append(buffer, static_cast<std::size_t>(got));
    }
    closeIfOpen(descriptor);
    return collected;
}

}  // namespace

RunResult runCommand(const std::string& program, const std::filesystem::path& folder,
                     const std::vector<std::string>& arguments, const RunOptions& options) {
    // A child that ends without reading all its input must not end the test with it.
    ::signal(SIGPIPE, SIG_IGN);
    // Strings and pointer arrays are built before the fork, because allocating memory in the child
    // isn't async-signal-safe.
    const std::string directory = folder.string();
    std::vector<std::string> environment = childEnvironment(options);
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    ArgumentVector argv(program, arguments);

    // An input file takes precedence over a terminal, and a terminal over the pipe.
    Channel in = options.inputFile         ? fileChannel(*options.inputFile, O_RDONLY)
                 : options.inputIsTerminal ? terminalChannel()
                                           : pipeChannel(false);
    Channel out = options.outputFile
                      ? fileChannel(*options.outputFile, O_WRONLY | O_CREAT | O_APPEND)
                      : outputChannel(options.output);
    Channel err = outputChannel(options.errors);

    const pid_t child = ::fork();
    if (child == 0) {
        // In the child: only async-signal-safe calls from here to exec.
        if (::dup2(in.child, 0) < 0 || ::dup2(out.child, 1) < 0 || ::dup2(err.child, 2) < 0 ||
            ::chdir(directory.c_str()) != 0) {
            ::_exit(126);
        }
        // The user changes last, since after setuid the process may no longer change its groups.
        // The folder was already entered with the caller's rights.
        if (options.asOtherUser) {
            const gid_t group = jobs_test::kOtherGroup;
            if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 ||
                ::setuid(jobs_test::kOtherUser) != 0) {
                ::_exit(126);
            }
        }
        if (options.addressSpaceLimit) {
            // Soft and hard limits are equal, so an unprivileged program can't raise its own.
            const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                ::_exit(126);
            }
        }
        ::execve(program.c_str(), argv.pointers.data(), envp.data());
        ::_exit(127);
    }
    // While the parent held the write ends, reading the outputs would never reach their end.
    closeIfOpen(in.child);
    closeIfOpen(out.child);
    closeIfOpen(err.child);

    RunResult result;
    // Draining comes before waitpid: a child with more output than a pipe holds would otherwise
    // block and never exit.
    exchange(in, options.inputIsTerminal, options.input, out, result.output, err, result.errors);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        throw std::runtime_error("waitpid");
    }
    result.exited = WIFEXITED(status);
    // An exit with 3 gives exited true and status 3; a death by SIGKILL gives exited false and
    // status 9.
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

const char* programPath() {
    // Static storage keeps the returned pointer valid after the call.
    static const std::string path = jobs_test::programPath();
    return path.c_str();
}

RunResult runProgram(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                     const RunOptions& options) {
    return runCommand(programPath(), folder, arguments, options);
}

StartedProgram startProgram(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments, int input,
                            const std::vector<int>& ignoredSignals) {
    ::signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test
    const std::string directory = folder.string();
    std::vector<std::string> environment = childEnvironment(RunOptions{});
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    ArgumentVector argv(programPath(), arguments);
    Channel out = pipeChannel(true);
    Channel err = pipeChannel(true);

    const pid_t child = ::fork();
    if (child == 0) {
        // In the child: only async-signal-safe calls from here to exec.
        for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) {
            ::signal(signal, SIG_DFL);
        }
        // Applied after the defaults, so a signal in both lists ends up ignored; execve preserves
        // that.
        for (const int signal : ignoredSignals) {
            ::signal(signal, SIG_IGN);
        }
        sigset_t none;
        // The signal mask survives execve, so one inherited from the test could hold back signals
        // it sends.
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::dup2(input, 0) < 0 || ::dup2(out.child, 1) < 0 || ::dup2(err.child, 2) < 0 ||
            ::chdir(directory.c_str()) != 0) {
            ::_exit(126);
        }
        ::execve(argv.words.front().c_str(), argv.pointers.data(), envp.data());
        ::_exit(127);
    }
    closeIfOpen(out.child);
    closeIfOpen(err.child);
    // The caller now owns the child and both descriptors, until finishProgram closes the pipes and
    // reaps it.
    return StartedProgram{child, out.test, err.test};
}

// Works once per program: the descriptors become -1 and the child is reaped, but pid keeps its
// value, so a second waitpid fails and throws.
RunResult finishProgram(StartedProgram& program) {
    RunResult result;
    result.output = readToEnd(program.output);
    result.errors = readToEnd(program.errors);
    int status = 0;
    if (::waitpid(program.pid, &status, 0) != program.pid) {
        throw std::runtime_error("waitpid");
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

}  // namespace cli_test
