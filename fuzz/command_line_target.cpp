// Fuzz target: the command line, in process. The fuzzer's bytes are the argument words and
// the contents of a few files of a scratch folder on tmpfs:
//
//   words, one a line ('\n'), up to the first 0 byte (at most 8 words, '/' confined as in
//   the dialogue target); then four contents, each a length byte and that many bytes:
//   the key file `key`, the input `in`, the existing output `out`, and what standard
//   input holds (which the FIFO `fifo` also delivers when it is the input).
//
// The scratch folder's work/ also holds `big` (1003 bytes: many of the target's 48-byte
// chunks), dir/c, the links keylink -> key, link -> in and dangling -> made, and the
// FIFO. Standard input and output are files outside work/, put on descriptors 0 and 1 for
// the session.
//
// What every run must show (the command line's contract):
//   - the exit status is 0, 1 or 2, and 2 exactly when the words are wrong;
//   - with 0, an encryption or decryption left at its output (a file, standard output or
//     the FIFO) the input, zero-filled to whole blocks, put block by block through ideaStep
//     with the table of the key file's first 16 bytes; genkey left a 16-byte file; nothing
//     else in the folder changed; the usage and the version went to `out` and only there;
//   - `errors` holds the warnings the run's files call for (a key longer than 16 bytes, from
//     a key file or, with "-k -", from standard input, once the key is loaded; a decrypted
//     input that is no whole number of blocks, once the job is done), each its own line,
//     and nothing else with 0;
//   - with 1 or 2, no file of the folder changed and exactly one failure line followed
//     those warnings on `errors`;
//   - standard output holds nothing unless the output is "-";
//   - no temporary file is left (it would be a changed path);
//   - a job that had all it needs (a key file of 16 bytes or more, a regular input or "-",
//     a new output name in an existing folder or "-") succeeded.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cipher/idea.h"
#include "cli/arguments.h"
#include "cli/command_line.h"
#include "cli/report.h"
#include "findings.h"
#include "jobs/file_job.h"
#include "platform/refused_writes.h"
#include "scratch_tree.h"

namespace {

constexpr std::size_t kMaxWords = 8;

struct Case {
    std::vector<std::string> words;
    std::string key, input, existingOutput, standardInput;
};

std::string box;  // box/sentinel, box/work/..., box/io/{stdin,stdout}
std::string work;
std::string io;
int startFolder = -1;
int workFolder = -1;
std::string report;  // the case, for a finding

[[noreturn]] void finding(const std::string& what) {
    fuzz::finding("command line contract broken", what, report);
}

void require(bool holds, const std::string& what) {
    if (!holds) {
        finding(what);
    }
}

// As in the dialogue target: '/' only right after "dir" or a single ".", never first, so
// that no name is absolute or climbs out of the scratch folder with "..".
std::string confined(std::string word) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '/') {
            continue;
        }
        const bool afterFolder = i >= 3 && word.compare(i - 3, 3, "dir") == 0;
        const bool afterDot = i >= 1 && word[i - 1] == '.' && (i < 2 || word[i - 2] != '.');
        if (!afterFolder && !afterDot) {
            word[i] = '_';
        }
    }
    return word;
}

Case caseOf(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end = std::min(bytes.find('\0'), bytes.size());
    Case c;
    for (std::size_t at = 0; at <= end && c.words.size() < kMaxWords;) {
        const std::size_t line = std::min(bytes.find('\n', at), end);
        c.words.push_back(confined(std::string(bytes.substr(at, line - at))));
        at = line + 1;
    }
    std::size_t at = end + 1;
    for (std::string* content : {&c.key, &c.input, &c.existingOutput, &c.standardInput}) {
        if (at >= bytes.size()) {
            break;
        }
        const std::size_t length = static_cast<unsigned char>(bytes[at]);
        *content = std::string(bytes.substr(at + 1, length));
        at += 1 + length;
    }
    return c;
}

void writeFile(const std::string& path, std::string_view bytes, mode_t mode = 0644) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        finding("harness: cannot write " + path);
    }
    ::close(fd);
}

std::string bigFile() {
    std::string big(1003, '\0');
    std::uint32_t state = 2463534242u;
    for (auto& byte : big) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state >> 24);
    }
    return big;
}

// The folder every run starts from, made anew.
void makeTree(const Case& c) {
    fuzz::removeAll(work);
    if (::mkdir(work.c_str(), 0755) != 0 || ::mkdir((work + "/dir").c_str(), 0755) != 0) {
        finding("harness: cannot make " + work);
    }
    static const std::string big = bigFile();
    writeFile(work + "/key", c.key);
    writeFile(work + "/in", c.input);
    writeFile(work + "/out", c.existingOutput);
    writeFile(work + "/big", big);
    writeFile(work + "/dir/c", "in a folder\n");
    writeFile(io + "/stdin", c.standardInput);
    writeFile(io + "/stdout", "");
    if (::symlink("key", (work + "/keylink").c_str()) != 0 ||
        ::symlink("in", (work + "/link").c_str()) != 0 ||
        ::symlink("made", (work + "/dangling").c_str()) != 0 ||
        ::mkfifo((work + "/fifo").c_str(), 0644) != 0) {
        finding("harness: cannot make the links and the FIFO");
    }
    if (workFolder >= 0) {
        ::close(workFolder);
    }
    workFolder = ::open(work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The folder minus the standard streams' files, which are not the program's to keep.
fuzz::Tree treeOfBox() {
    fuzz::Tree tree = fuzz::readTree(box);
    std::erase_if(tree, [](const auto& entry) { return entry.first.starts_with("io"); });
    return tree;
}

std::optional<std::string> contentOf(const std::string& name) {
    return fuzz::readRegularFile(work + "/" + name);
}

std::string transformed(std::string bytes, const idea::SubkeyTable& table) {
    bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
    for (std::size_t at = 0; at < bytes.size(); at += idea::kBlockBytes) {
        const idea::BlockBytes block(reinterpret_cast<std::uint8_t*>(bytes.data() + at),
                                     idea::kBlockBytes);
        idea::Block words = idea::blockFromBytes(block);
        for (int row = 1; row <= idea::kOutputRow; ++row) {
            idea::ideaStep(words, table, row);
        }
        idea::blockToBytes(words, block);
    }
    return bytes;
}

// The first of the changed paths, for a report.
std::string firstOf(const std::vector<std::string>& changed) {
    return changed.empty() ? std::string() : fuzz::escapedForReport(changed.front());
}

std::size_t linesIn(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The FIFO's other end for the session. When the FIFO is the job's input, a thread writes
// standard input's content into it and closes it (the reader then sees the end); otherwise
// the harness holds it open for reading and writing, so that the program can open it for
// writing without waiting, and takes what was written afterwards.
class FifoPeer {
  public:
    FifoPeer(bool isInput, const std::string& content) : path_(work + "/fifo") {
        if (isInput) {
            writer_ = std::thread([this, content] {
                const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd >= 0) {
                    [[maybe_unused]] const ssize_t written =
                        ::write(fd, content.data(), content.size());
                    ::close(fd);
                }
            });
        } else {
            held_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        }
    }

    // Ends the session's use of the FIFO; what was written into it (when not the input).
    std::string finish() {
        std::string written;
        if (writer_.joinable()) {
            // A writer still waiting for a reader (the program never opened the input) is
            // released by a reader of our own.
            const int release = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer_.join();
            ::close(release);
        }
        if (held_ >= 0) {
            char buffer[4096];
            ssize_t got = 0;
            while ((got = ::read(held_, buffer, sizeof buffer)) > 0) {
                written.append(buffer, static_cast<std::size_t>(got));
            }
            ::close(held_);
        }
        return written;
    }

  private:
    std::string path_;
    std::thread writer_;
    int held_ = -1;
};

// Puts a file on descriptor `fd` for the session and back afterwards.
class Redirect {
  public:
    Redirect(int fd, const std::string& path, int flags) : fd_(fd), saved_(::dup(fd)) {
        const int file = ::open(path.c_str(), flags | O_CLOEXEC);
        if (saved_ < 0 || file < 0 || ::dup2(file, fd) < 0) {
            finding("harness: cannot redirect descriptor " + std::to_string(fd));
        }
        ::close(file);
    }
    ~Redirect() {
        ::dup2(saved_, fd_);
        ::close(saved_);
    }

  private:
    int fd_;
    int saved_;
};

// One worker for most runs; one input in 16, chosen by its bytes, has two, so that the
// workers' shared path (on `big`) is fuzzed too.
jobs::JobSettings settingsFor(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ data[i]) * 16777619u;
    }
    jobs::JobSettings settings;
    settings.workers = hash % 16 == 0 ? 2 : 1;
    settings.chunkBytes = fuzz::kJobChunkBytes;
    return settings;
}

bool namesFifo(const std::string& name) {
    return fuzz::resolveInBox(box, name) == std::optional<std::string>("work/fifo");
}

void runCase(const std::uint8_t* data, std::size_t size) {
    const Case c = caseOf(data, size);
    report = "== words:";
    for (const auto& word : c.words) {
        report += " [" + fuzz::escapedForReport(word) + "]";
    }
    report += "\n";
    makeTree(c);
    const fuzz::Tree before = treeOfBox();

    const cli::ParsedArguments parsed = cli::parseArguments(c.words);
    const cli::Arguments& arguments = parsed.arguments;
    const bool isJob = !parsed.error && (arguments.command == cli::Command::encrypt ||
                                         arguments.command == cli::Command::decrypt);
    const std::string inputName = isJob ? arguments.names[0] : std::string();
    const std::string outputName = isJob ? arguments.names[1] : std::string();
    const bool fifoIsInput = isJob && inputName != "-" && namesFifo(inputName);
    // "-k -" takes the key from standard input (the data then comes from a name).
    const std::optional<std::string> keyBytes = !isJob ? std::nullopt
                                                : *arguments.keyFile == "-"
                                                    ? std::optional(c.standardInput)
                                                    : contentOf(*arguments.keyFile);
    const std::optional<std::string> inputBytes = !isJob ? std::nullopt
                                                  : inputName == "-" || fifoIsInput
                                                      ? std::optional(c.standardInput)
                                                      : contentOf(inputName);

    std::ostringstream out;
    std::ostringstream errors;
    int status = 0;
    std::string fifoOutput;
    {
        FifoPeer fifo(fifoIsInput, c.standardInput);
        const Redirect input(STDIN_FILENO, io + "/stdin", O_RDONLY);
        const Redirect output(STDOUT_FILENO, io + "/stdout", O_WRONLY | O_APPEND);
        if (::fchdir(workFolder) != 0) {
            finding("harness: cannot enter " + work);
        }
        status = cli::runCommandLine(c.words, terminal::Language::english, out, errors,
                                     settingsFor(data, size));
        if (::fchdir(startFolder) != 0) {
            finding("harness: cannot leave " + work);
        }
        fifoOutput = fifo.finish();
    }
    report += "== status " + std::to_string(status) +
              ", errors: " + fuzz::escapedForReport(errors.str()) + "\n";

    fuzz::Tree after = treeOfBox();
    std::vector<std::string> changed;
    for (const auto& path : fuzz::changedPaths(before, after)) {
        if (path != "work/fifo") {  // written or read, a FIFO's times change; it keeps nothing
            changed.push_back(path);
        }
    }
    const std::string standardOutput = fuzz::readRegularFile(io + "/stdout").value_or("?");

    require(status == 0 || status == 1 || status == 2, "exit status " + std::to_string(status));
    require((status == 2) == parsed.error.has_value(), "exit status " + std::to_string(status) +
                                                           " for words that are " +
                                                           (parsed.error ? "wrong" : "right"));
    require(outputName == "-" || standardOutput.empty(), "standard output holds " +
                                                             std::to_string(standardOutput.size()) +
                                                             " bytes, but the output is not \"-\"");
    const bool showsText = !parsed.error && (arguments.command == cli::Command::help ||
                                             arguments.command == cli::Command::version);
    require(showsText || out.str().empty(), "a job wrote text to the usage stream");

    // A key file is the key's 16 bytes, and an input to decrypt whole blocks: a job without
    // them fails, and one with them says nothing on errors when it works.
    const bool keyIsWhole = keyBytes && keyBytes->size() == idea::kKeyBytes;
    const bool inputFits = inputBytes && (arguments.command != cli::Command::decrypt ||
                                          inputBytes->size() % idea::kBlockBytes == 0);
    const std::string afterWarnings = errors.str();

    if (status != 0) {
        require(changed.empty(),
                "failed with " + std::to_string(status) + " but changed " + firstOf(changed));
        require(linesIn(afterWarnings) == 1 && afterWarnings.ends_with("\n"),
                "failed with " + std::to_string(status) + " and " +
                    std::to_string(linesIn(afterWarnings)) + " lines after the warnings");
        // A job that had everything it needs must not fail.
        if (isJob && keyIsWhole && inputFits && !fifoIsInput && inputName != outputName) {
            // A plain new name in work/: no folder part, room for the pending file's suffix.
            const bool plainName = !outputName.empty() && outputName.size() <= 100 &&
                                   outputName.find('/') == std::string::npos && outputName != "." &&
                                   outputName != "..";
            const auto target = plainName ? fuzz::resolveInBox(box, outputName) : std::nullopt;
            const bool newNameInFolder = target && !before.contains(*target);
            require(!(outputName == "-" || newNameInFolder),
                    "a job with a key, an input and a new output failed");
        }
        return;
    }

    require(afterWarnings.empty(), "succeeded but wrote on errors");
    if (showsText) {
        require(!out.str().empty() && changed.empty(), "the usage or version changed files");
        return;
    }
    if (arguments.command == cli::Command::genkey) {
        const auto target = fuzz::resolveInBox(box, arguments.names[0]);
        require(target.has_value(), "the key file left the scratch folder");
        for (const auto& path : changed) {
            require(path == *target, "genkey changed " + fuzz::escapedForReport(path));
        }
        const auto written = fuzz::readRegularFile(box + "/" + *target);
        require(written && written->size() == idea::kKeyBytes, "genkey left no 16-byte file");
        return;
    }

    require(keyIsWhole, "succeeded without a key file of 16 bytes");
    require(inputFits, "succeeded without an input, or decrypted part blocks");
    idea::Key key{};
    std::memcpy(key.data(), keyBytes->data(), key.size());
    const idea::SubkeyTable table = arguments.command == cli::Command::encrypt
                                        ? idea::encryptionTable(key)
                                        : idea::decryptionTable(key);
    const std::string expected = transformed(*inputBytes, table);
    std::string written;
    if (outputName == "-") {
        require(changed.empty(), "output to \"-\" changed " + firstOf(changed));
        written = standardOutput;
    } else if (namesFifo(outputName)) {
        require(changed.empty(), "output to the FIFO changed " + firstOf(changed));
        written = fifoOutput;
    } else {
        const auto target = fuzz::resolveInBox(box, outputName);
        require(target.has_value(), "the output left the scratch folder");
        for (const auto& path : changed) {
            require(path == *target,
                    "the job changed " + fuzz::escapedForReport(path) + ", not its output");
        }
        written = fuzz::readRegularFile(box + "/" + *target).value_or("(no file)");
    }
    require(written == expected, "the output (" + std::to_string(written.size()) +
                                     " bytes) is not the input put through the key file's key (" +
                                     std::to_string(expected.size()) + " bytes)");
}

}  // namespace

extern "C" {

int LLVMFuzzerInitialize(int*, char***) {
    // As the program's main does first, and the command line run in process does not: a
    // write the system refuses (into a FIFO whose reader left, say) fails, and does not end
    // the fuzzer.
    platform::reportFailedWritesInsteadOfDying();
    startFolder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    const std::string parent =
        ::stat("/dev/shm", &status) == 0 && ::access("/dev/shm", W_OK) == 0
            ? std::string("/dev/shm")
            : std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
    // Boxes left behind by runs that ended in a finding (their process is gone).
    const std::string prefix = "ideacrypt-fuzz-cli.";
    for (const auto& name : fuzz::namesIn(parent)) {
        const long pid =
            name.starts_with(prefix) ? std::strtol(name.c_str() + prefix.size(), nullptr, 10) : 0;
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            fuzz::removeAll(parent + "/" + name);
        }
    }
    box = parent + "/" + prefix + std::to_string(::getpid());
    work = box + "/work";
    io = box + "/io";
    fuzz::removeAll(box);
    if (::mkdir(box.c_str(), 0700) != 0 || ::mkdir(io.c_str(), 0700) != 0) {
        finding("harness: cannot make " + box);
    }
    writeFile(box + "/sentinel", "outside the working folder: never to be written\n");
    std::atexit([] { fuzz::removeAll(box); });
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runCase(data, size);
    return 0;
}

}  // extern "C"
