// Fuzz target: the whole dialogue, in process. The fuzzer's bytes are the console input;
// the dialogue runs in a scratch folder on tmpfs that holds the fixture of scratch_tree.cpp,
// so that the seed sessions reach key loading, key saving and the file jobs.
//
// What every session must show:
//   - runMainLoop returns (a crash, a hang or an exit is reported by libFuzzer itself);
//   - every file job runs with the key that the dialogue showed just before it;
//   - a job changes nothing but the file its output name reaches, and what it writes there
//     is a multiple of 8 bytes long and turns back into the input file as it was when the
//     job started, followed by zero fill, under the job's key;
//   - a job that reports "done" really left that file in place;
//   - a key file written by the key menu is 16 bytes, none of them 255, and holds the key
//     the menu showed;
//   - nothing else in the scratch folder, nor the sentinel file beside it, changes.
//
// The jobs and the saving of key files are observed through the dialogue's FileWork: the
// observers take a snapshot of the folder, call the real function and compare. The target
// checks at start-up that the observers really run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "change_watch.h"
#include "cipher/idea.h"
#include "console/file_work.h"
#include "console/main_loop.h"
#include "findings.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "platform/refused_writes.h"
#include "scratch_tree.h"
#include "terminal/console.h"

namespace {

// The console input: the fuzzer's bytes, read in place.
class MemoryInput : public std::streambuf {
  public:
    explicit MemoryInput(std::string& bytes) {
        setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
    }
};

// The console output: only its end is kept (the checks read the last key shown and the
// last message), plus everything from a pinned position on. The stream writes straight
// into the buffer; only when it is full are the oldest bytes dropped.
class TailOutput : public std::streambuf {
  public:
    TailOutput() : buffer_(kBufferBytes) { startBuffer(0); }

    std::uint64_t written() const { return dropped_ + kept().size(); }

    // The output from `position` on (or from the oldest byte still kept).
    std::string_view since(std::uint64_t position) const {
        const std::string_view text = kept();
        const std::uint64_t from = position > dropped_ ? position - dropped_ : 0;
        return text.substr(std::min<std::uint64_t>(from, text.size()));
    }

    // Starts again empty, keeping the memory.
    void clear() {
        dropped_ = 0;
        pin_.reset();
        startBuffer(0);
    }

    // Keeps everything from `position` on until unpinned.
    void pin(std::uint64_t position) { pin_ = position; }
    void unpin() { pin_.reset(); }

    // Where the last occurrence of `text` starts, or nullopt.
    std::optional<std::uint64_t> lastOccurrence(std::string_view text) const {
        const std::size_t at = kept().rfind(text);
        if (at == std::string_view::npos) {
            return std::nullopt;
        }
        return dropped_ + at;
    }

  protected:
    int_type overflow(int_type c) override {
        makeRoom();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

  private:
    static constexpr std::size_t kKeep = 4 * 1024;
    static constexpr std::size_t kBufferBytes = 64 * 1024;

    std::string_view kept() const { return {pbase(), static_cast<std::size_t>(pptr() - pbase())}; }

    // The put area over the whole buffer, `size` bytes of it already written.
    void startBuffer(std::size_t size) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        pbump(static_cast<int>(size));
    }

    // Drops all but the last kKeep bytes, or all before the pin; a pin that keeps the whole
    // buffer makes it grow instead.
    void makeRoom() {
        const std::size_t size = kept().size();
        std::size_t drop = size > kKeep ? size - kKeep : 0;
        if (pin_ && *pin_ < dropped_ + drop) {
            drop = *pin_ > dropped_ ? static_cast<std::size_t>(*pin_ - dropped_) : 0;
        }
        if (drop == 0) {
            buffer_.resize(buffer_.size() * 2);
        } else {
            std::memmove(buffer_.data(), buffer_.data() + drop, size - drop);
            dropped_ += drop;
        }
        startBuffer(size - drop);
    }

    std::vector<char> buffer_;
    std::uint64_t dropped_ = 0;
    std::optional<std::uint64_t> pin_;
};

struct Counters {
    unsigned jobs = 0;         // jobs the dialogue started
    unsigned jobsWritten = 0;  // of those, jobs whose output was checked
    unsigned keyFiles = 0;     // key files the key menu asked to create
};

struct Session {
    TailOutput* output = nullptr;
    const fuzz::Tree* known = nullptr;   // the folder as the last check left it
    std::optional<fuzz::Tree> changed;   // what `known` points to once the folder changed
    std::optional<std::string> keyFile;  // box path of a key file created since that check
    std::uint64_t keyFileShownFrom = 0;  // output position where its key display may begin
    std::string job;                     // what the wrapper is checking, for the report
};

std::string box;                     // the scratch folder: box/sentinel, box/work/...
fuzz::Tree clean;                    // the box as the last restore left it
fuzz::ChangeWatch* watch = nullptr;  // what changed in the box since the last look
// Every this many sessions the box is read in full even when inotify saw nothing, and
// must then be as the checks believe it.
constexpr std::uint64_t kFullLookEvery = 256;
std::uint64_t sessionsRun = 0;
std::string startFolder;  // the folder the fuzzer was started in
int startFolderDescriptor = -1;
int workFolder = -1;  // box/work, where each session runs
Session* session = nullptr;
Counters counters;
std::string sessionInput;  // the current input, for the report
TailOutput strayOutput;    // std::cout: the dialogue must write only to its console

[[noreturn]] void finding(const std::string& what) {
    fuzz::finding("dialogue property broken", what,
                  session != nullptr && !session->job.empty()
                      ? "== while checking " + session->job + "\n"
                      : std::string());
}

void require(bool holds, const std::string& what) {
    if (!holds) {
        finding(what);
    }
}

// Every key shown as "hex: " and 16 lowercase hexadecimal numbers, each followed by a space.
std::vector<idea::Key> shownKeys(std::string_view text) {
    std::vector<idea::Key> keys;
    constexpr std::string_view kHex = "hex: ";
    for (std::size_t at = text.find(kHex); at != std::string_view::npos;
         at = text.find(kHex, at + 1)) {
        std::size_t p = at + kHex.size();
        idea::Key key{};
        std::size_t count = 0;
        for (; count < key.size(); ++count) {
            unsigned value = 0;
            std::size_t digits = 0;
            for (; digits < 3 && p < text.size(); ++digits, ++p) {
                const char c = text[p];
                if (c >= '0' && c <= '9') {
                    value = value * 16 + static_cast<unsigned>(c - '0');
                } else if (c >= 'a' && c <= 'f') {
                    value = value * 16 + static_cast<unsigned>(c - 'a' + 10);
                } else {
                    break;
                }
            }
            if (digits == 0 || digits > 2 || p >= text.size() || text[p] != ' ') {
                break;
            }
            ++p;
            key[count] = static_cast<std::uint8_t>(value);
        }
        if (count == key.size()) {
            keys.push_back(key);
        }
    }
    return keys;
}

std::string hexOf(const idea::Key& key) {
    std::string text;
    for (const auto byte : key) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02x", byte);
        text += digits;
    }
    return text;
}

// The file's blocks put through the table one by one with ideaStep, the reference path.
std::string transformed(std::string_view bytes, const idea::SubkeyTable& table) {
    std::string out(bytes);
    for (std::size_t at = 0; at + idea::kBlockBytes <= out.size(); at += idea::kBlockBytes) {
        const idea::BlockBytes block(reinterpret_cast<std::uint8_t*>(out.data() + at),
                                     idea::kBlockBytes);
        idea::Block words = idea::blockFromBytes(block);
        for (int row = 1; row <= idea::kOutputRow; ++row) {
            idea::ideaStep(words, table, row);
        }
        idea::blockToBytes(words, block);
    }
    return out;
}

// The folder as it is now, or nullopt when it is as the last check left it. Only the entries
// the inotify events name are read again; the whole folder is read when the events cannot
// tell, and for the periodic full look, which then checks that the events missed nothing.
std::optional<fuzz::Tree> lookAtBox() {
    const auto changes = watch->changesSinceLastLook();
    const bool fullLookDue = sessionsRun % kFullLookEvery == 0;
    if (changes && changes->empty() && !fullLookDue) {
        return std::nullopt;
    }
    std::optional<fuzz::Tree> now;
    if (changes) {
        now = *session->known;
        fuzz::refreshPaths(box, *now, *changes);
    }
    if (!changes || fullLookDue) {
        fuzz::Tree whole = fuzz::readTree(box);
        if (now) {
            const auto missed = fuzz::changedPaths(*now, whole);
            if (!missed.empty()) {
                finding("inotify did not report a change of " +
                        fuzz::escapedForReport(missed.front()));
            }
        }
        now = std::move(whole);
        watch->watchFolders(box, *now);
    } else {
        watch->watchNewFolders(box, *now, *changes);
    }
    return now;
}

// Takes `now` as the folder the next check starts from.
void accept(fuzz::Tree&& now) {
    session->changed = std::move(now);
    session->known = &*session->changed;
}

// Compares the folder with the state the last check left and accepts only the change of
// a key file created since; then takes the folder as the new known state.
void checkpoint() {
    std::optional<fuzz::Tree> looked = lookAtBox();
    const fuzz::Tree& now = looked ? *looked : *session->known;
    const auto changed =
        looked ? fuzz::changedPaths(*session->known, now) : std::vector<std::string>();
    for (const auto& path : changed) {
        require(session->keyFile == path,
                "a file no job and no key file was given changed: " + fuzz::escapedForReport(path));
        const auto entry = now.find(path);
        require(entry != now.end() && entry->second.kind == fuzz::Entry::Kind::file,
                "key file " + fuzz::escapedForReport(path) + " is not a regular file after saving");
        const std::string bytes = fuzz::readRegularFile(box + "/" + path).value_or("");
        require(bytes.size() == idea::kKeyBytes, "key file " + fuzz::escapedForReport(path) +
                                                     " holds " + std::to_string(bytes.size()) +
                                                     " bytes, not 16");
        require(bytes.find('\xff') == std::string::npos,
                "generated key " + fuzz::escapedForReport(bytes) + " has a byte 255");
        const auto keys = shownKeys(session->output->since(session->keyFileShownFrom));
        require(
            !keys.empty() &&
                std::string_view(reinterpret_cast<const char*>(keys.front().data()), 16) == bytes,
            "key file " + fuzz::escapedForReport(path) + " holds " + fuzz::escapedForReport(bytes) +
                ", not the key the menu showed");
    }
    if (looked) {
        accept(std::move(*looked));
    }
    session->keyFile.reset();
    session->output->unpin();
}

jobs::JobResult observedJob(const jobs::FileJob& job, jobs::Direction direction,
                            jobs::JobEvents& events) {
    const bool encrypt = direction == jobs::Direction::encrypt;
    ++counters.jobs;
    if (session == nullptr) {
        finding("a job ran outside a fuzzed session");
    }
    checkpoint();
    session->job = std::string(encrypt ? "encryption" : "decryption") + " of \"" +
                   fuzz::escapedForReport(job.inputName) + "\" to \"" +
                   fuzz::escapedForReport(job.outputName) + "\" with key " + hexOf(job.key);

    const auto keys = shownKeys(session->output->since(0));
    require(!keys.empty() && keys.back() == job.key,
            "the job's key is not the key the dialogue showed last (" +
                (keys.empty() ? std::string("none") : hexOf(keys.back())) + ")");

    // The program runs in box/work, so the names mean what they mean to it.
    const std::optional<std::string> input = fuzz::readRegularFile(job.inputName);
    const std::optional<std::string> target = fuzz::resolveInBox(box, job.outputName);
    require(target.has_value(), "the output name leads out of the scratch folder");
    const fuzz::Tree& known = *session->known;
    const auto before = known.find(*target);
    const bool targetWasFolder =
        before != known.end() && before->second.kind == fuzz::Entry::Kind::directory;
    const std::size_t slash = target->rfind('/');
    const auto parent = known.find(target->substr(0, slash == std::string::npos ? 0 : slash));
    const bool targetCanExist = !targetWasFolder && parent != known.end() &&
                                parent->second.kind == fuzz::Entry::Kind::directory;
    const jobs::JobResult result = jobs::runJob(job, direction, events);

    std::optional<fuzz::Tree> looked = lookAtBox();
    const fuzz::Tree& now = looked ? *looked : known;
    const auto changed = looked ? fuzz::changedPaths(known, now) : std::vector<std::string>();
    for (const auto& path : changed) {
        require(path == *target,
                "the job changed " + fuzz::escapedForReport(path) + ", which it was not given");
    }
    require(input.has_value() || changed.empty(), "the job wrote without an input file");
    const bool saidDone = result.outcome == jobs::Outcome::done;
    if (!changed.empty() || (saidDone && targetCanExist)) {
        const auto after = now.find(*target);
        require(input.has_value(), "the job reported success without an input file");
        require(after != now.end() && after->second.kind == fuzz::Entry::Kind::file,
                "the job reported success but left no output file at " +
                    fuzz::escapedForReport(*target));
        const std::string written = fuzz::readRegularFile(box + "/" + *target).value_or("");
        std::string expected = *input;
        expected.resize((expected.size() + 7) / 8 * 8, '\0');
        require(written.size() == expected.size(), "output of " + std::to_string(written.size()) +
                                                       " bytes for an input of " +
                                                       std::to_string(input->size()));
        const idea::SubkeyTable table =
            encrypt ? idea::decryptionTable(job.key) : idea::encryptionTable(job.key);
        require(transformed(written, table) == expected,
                "the output does not turn back into the input and zero fill");
        if (before != known.end() && before->second.kind == fuzz::Entry::Kind::file) {
            require(after->second.permissions == before->second.permissions,
                    "the replaced file lost its permissions");
        }
        ++counters.jobsWritten;
    }
    if (looked) {
        accept(std::move(*looked));  // `known` and `before` end here
    }
    session->job.clear();
    return result;
}

platform::Status observedKeySaving(platform::OutputFile& file, const idea::Key& key) {
    const std::string& name = file.name();
    ++counters.keyFiles;
    if (session == nullptr) {
        finding("a key file was saved outside a fuzzed session");
    }
    checkpoint();
    const auto target = fuzz::resolveInBox(box, name);
    require(target.has_value(), "the key file name leads out of the scratch folder");
    session->keyFile = target;
    // The generated key is shown from its "hex: " on, which may come just before this.
    const std::uint64_t now = session->output->written();
    const auto hex = session->output->lastOccurrence("hex: ");
    session->keyFileShownFrom = hex && now - *hex < 64 ? *hex : now;
    session->output->pin(session->keyFileShownFrom);
    return keys::saveKeyFile(file, key);
}

const console::FileWork kObservedWork{.runJob = observedJob, .saveKeyFile = observedKeySaving};

// Opens box/work again after a restore (which may have made it anew).
void openWorkFolder() {
    if (workFolder >= 0) {
        ::close(workFolder);
    }
    workFolder = ::open((box + "/work").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (workFolder < 0) {
        finding("cannot open the scratch folder's work folder");
    }
}

void removeBox() {
    struct stat status {};
    if (!box.empty() && ::lstat(box.c_str(), &status) == 0) {
        fuzz::removeAll(box);
    }
}

// Boxes left behind by fuzzers that crashed (their process is gone).
void removeStaleBoxes(const std::string& parent) {
    const std::string prefix = "ideacrypt-fuzz.";
    for (const auto& name : fuzz::namesIn(parent)) {
        if (!name.starts_with(prefix)) {
            continue;
        }
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            fuzz::removeAll(parent + "/" + name);
        }
    }
}

// A name may hold '/' only right after "dir" (the fixture's folder) or after a single ".":
// never after "..", and never as its first byte, since a name starts at the input's start,
// after whitespace or after a one-character choice (a digit). So no name reaches outside
// the scratch folder, neither as an absolute path nor through "..".
std::string confined(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '/') {
            continue;
        }
        const bool afterFolder = i >= 3 && text.compare(i - 3, 3, "dir") == 0;
        const bool afterDot = i >= 1 && text[i - 1] == '.' && (i < 2 || text[i - 2] != '.');
        if (!afterFolder && !afterDot) {
            text[i] = '_';
        }
    }
    return text;
}

// Puts the fixture back after a session that changed the box (`now`), and watches the
// folders it made anew; the restore's own changes are not the next session's.
void restore(const fuzz::Tree& now) {
    fuzz::Tree restored = fuzz::restoreFixture(box, now, clean);
    const auto remade = fuzz::changedPaths(now, restored);
    const std::set<std::string> remadePaths(remade.begin(), remade.end());
    clean = std::move(restored);
    if (workFolder < 0 || remadePaths.contains("work")) {
        openWorkFolder();
    }
    if (now.empty()) {
        watch->watchFolders(box, clean);  // the first restore: nothing is watched yet
    } else {
        watch->watchNewFolders(box, clean, remadePaths);
    }
    watch->changedSinceLastLook();
}

// Most sessions' jobs run with one worker, on the calling thread: starting threads for the
// fixture's small files is most of a job's time. One input in 16, chosen by its bytes so
// that a replay runs the same way, has the jobs use two workers, so the workers' shared
// path stays under the fuzzer too.
unsigned workersFor(std::string_view input) {
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (const char c : input) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash % 16 == 0 ? 2 : 1;
}

void runSession(const std::uint8_t* data, std::size_t size) {
    sessionInput = confined(data, size);
    ++sessionsRun;
    MemoryInput inputBuffer(sessionInput);
    static TailOutput outputBuffer;  // reused: its memory is allocated once
    outputBuffer.clear();
    std::istream in(&inputBuffer);
    std::ostream out(&outputBuffer);
    terminal::Console console{in, out};

    Session current;
    current.output = &outputBuffer;
    current.known = &clean;
    session = &current;
    if (::fchdir(workFolder) != 0) {
        finding("cannot enter the scratch folder");
    }
    console::FileWork work = kObservedWork;
    work.jobSettings.workers = workersFor(sessionInput);
    work.jobSettings.chunkBytes = fuzz::kJobChunkBytes;
    console::runMainLoop(console, work);
    checkpoint();
    session = nullptr;
    if (::fchdir(startFolderDescriptor) != 0) {
        finding("cannot leave the scratch folder");
    }
    require(strayOutput.written() == 0, "the dialogue wrote to the standard output directly");
    if (current.changed) {
        restore(*current.changed);
    }
}

// The wrappers must see the sessions' jobs and key files, and inotify the changes, or the
// target checks nothing.
void checkTheChecks() {
    const std::string sentinel = box + "/sentinel";
    watch->changedSinceLastLook();
    ::chmod(sentinel.c_str(), 0600);
    require(watch->changedSinceLastLook(), "inotify does not report a change of permissions");
    restore(fuzz::readTree(box));

    const auto run = [](std::string_view text) {
        runSession(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    const Counters start = counters;
    run("2 a.txt checked.out y 4");
    run("3 b.bin checked.out y 4");
    require(counters.jobs == start.jobs + 2 && counters.jobsWritten == start.jobsWritten + 2,
            "the jobs were not observed: the dialogue does not use the FileWork it was given");
    run("1 2 checked.key 4");
    require(counters.keyFiles == start.keyFiles + 1,
            "key saving was not observed: the dialogue does not use the FileWork it was given");
}

}  // namespace

extern "C" {

int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // As the program's main does first, and the dialogue run in process does not: a write
    // the system refuses fails as a value, and does not end the fuzzer.
    platform::reportFailedWritesInsteadOfDying();
    char here[4096];
    if (::getcwd(here, sizeof here) == nullptr) {
        finding("cannot tell the current folder");
    }
    startFolder = here;
    startFolderDescriptor = ::open(here, O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    // The dialogue runs in the scratch folder; crash reports belong where we started.
    bool hasPrefix = false;
    for (int i = 1; i < *argc; ++i) {
        hasPrefix = hasPrefix || std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0;
    }
    if (!hasPrefix) {
        static std::vector<char*> arguments;
        static std::string prefix = "-artifact_prefix=" + startFolder + "/";
        arguments.assign(*argv, *argv + *argc);
        arguments.push_back(prefix.data());
        arguments.push_back(nullptr);
        *argv = arguments.data();
        *argc += 1;
    }

    struct stat status {};
    const std::string parent =
        ::stat("/dev/shm", &status) == 0 && ::access("/dev/shm", W_OK) == 0
            ? std::string("/dev/shm")
            : std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
    removeStaleBoxes(parent);
    box = parent + "/ideacrypt-fuzz." + std::to_string(::getpid());
    removeBox();
    if (::mkdir(box.c_str(), 0700) != 0) {
        finding("cannot make the scratch folder " + box);
    }
    std::atexit(removeBox);
    static fuzz::ChangeWatch boxWatch;
    watch = &boxWatch;
    restore({});

    std::cout.rdbuf(&strayOutput);
    std::cin.rdbuf(nullptr);
    checkTheChecks();
    return 0;
}

int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    runSession(data, size);
    return 0;
}

}  // extern "C"
