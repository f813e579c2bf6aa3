// The command line's progress line on a terminal: the sizes, the rate and the time left,
// with a clock of the test's own, so that nothing waits for time to pass; cut to the
// terminal's width; erased before an interrupt ends the program. That it shows only on a
// terminal is CommandLine.ProgressShowsOnATerminalForLargeInputsOnly.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "child_process.h"
#include "cipher/idea.h"
#include "cli/command_line_events.h"
#include "progress_line_support.h"
#include "pseudo_terminal.h"
#include "scratch.h"
#include "test_key.h"
#include "wait_until.h"

namespace {

// "12 MiB", or with the rate "12 MiB  3 MiB/s": a progress line of an input of unknown
// length.
bool isPipeProgressLine(std::string_view line) {
    const auto number = [&line]() {
        const std::size_t digits = line.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos) {
            return false;
        }
        line.remove_prefix(digits);
        return true;
    };
    const auto word = [&line](std::string_view expected) {
        if (line.substr(0, expected.size()) != expected) {
            return false;
        }
        line.remove_prefix(expected.size());
        return true;
    };
    if (!number() || !word(" MiB")) {
        return false;
    }
    return line.empty() || (word("  ") && number() && word(" MiB/s") && line.empty());
}

// What a progress stream showed: its lines ("\r" before each) and the spaces that blank
// them at the end ("\r", spaces, "\r"); nothing when it is not of that form.
struct ShownLines {
    std::vector<std::string> lines;
    std::size_t blanked = 0;
};
std::optional<ShownLines> shownLines(const std::string& errors) {
    if (errors.size() < 3 || errors.back() != '\r') {
        return std::nullopt;
    }
    const std::size_t blankStart = errors.rfind('\r', errors.size() - 2);
    if (blankStart == std::string::npos || blankStart == 0 || errors.front() != '\r') {
        return std::nullopt;
    }
    ShownLines shown;
    shown.blanked = errors.size() - blankStart - 2;
    if (shown.blanked == 0 || errors.find_first_not_of(' ', blankStart + 1) != errors.size() - 1) {
        return std::nullopt;
    }
    for (std::size_t at = 1; at <= blankStart;) {
        const std::size_t end = errors.find('\r', at);
        shown.lines.push_back(errors.substr(at, end - at));
        if (!isPipeProgressLine(shown.lines.back())) {
            return std::nullopt;
        }
        at = end + 1;
    }
    return shown;
}

using test_support::erasure;
using test_support::testClock;
using test_support::testNow;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

TEST(CommandLineProgress, ShowsTheRateAndTheTimeLeftAndIsErasedAtTheEnd) {
    test_support::PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    cli::CommandLineEvents events(false, terminal::Language::english, &testClock, pty.terminal);
    // The job's first report: the line starts, with no rate yet.
    EXPECT_TRUE(events.progress(1 * kMiB, 2048 * kMiB));
    EXPECT_EQ(pty.shown(), "\r  0%  1 / 2048 MiB");
    // 851 MiB more at 210 MiB/s; the 1196 MiB left take 5.7 s more.
    testNow += std::chrono::nanoseconds(851'000'000'000 / 210);
    EXPECT_TRUE(events.progress(852 * kMiB, 2048 * kMiB));
    const std::string line = "\r 41%  852 / 2048 MiB  210 MiB/s  6 s";
    EXPECT_EQ(pty.shown(), line);
    events.finish();
    EXPECT_EQ(pty.shown(), erasure(line.size()));
    EXPECT_EQ(events.inputBytesDone(), 852 * kMiB);
}

void setColumns(const test_support::PseudoTerminal& pty, unsigned short columns) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = columns;
    ASSERT_EQ(::ioctl(::fileno(pty.terminal), TIOCSWINSZ, &size), 0);
}

TEST(CommandLineProgress, At28ColumnsTheLineKeepsWhatFitsAndAt200ItAll) {
    struct Case {
        unsigned short columns;
        terminal::Language language;
        std::string line;  // after the first, which has no rate yet
    };
    const std::vector<Case> cases = {
        {200, terminal::Language::english, "\r 41%  852 / 2048 MiB  210 MiB/s  6 s"},
        {28, terminal::Language::english, "\r 41%  852 / 2048 MiB"},
        {200, terminal::Language::russian, "\r 41%  852 / 2048 МиБ  210 МиБ/с  6 с"},
        {28, terminal::Language::russian, "\r 41%  852 / 2048 МиБ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns");
        test_support::PseudoTerminal pty;
        ASSERT_NE(pty.terminal, nullptr);
        setColumns(pty, c.columns);
        cli::CommandLineEvents events(false, c.language, &testClock, pty.terminal);
        EXPECT_TRUE(events.progress(1 * kMiB, 2048 * kMiB));
        pty.shown();
        testNow += std::chrono::nanoseconds(851'000'000'000 / 210);
        EXPECT_TRUE(events.progress(852 * kMiB, 2048 * kMiB));
        EXPECT_EQ(pty.shown(), c.line);
        events.finish();
        pty.shown();
    }
}

// Writes all of `bytes` to `descriptor`; false when the reader has gone.
bool writeAll(int descriptor, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t now = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (now <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(now);
    }
    return true;
}

// A job on a piped input of unknown length, standard error a terminal: past 64 MiB the line
// shows the bytes done; Ctrl-C erases it (with room for the terminal's "^C") and the job
// ends as it always did, its pending output removed, by the signal.
TEST(CommandLineProgress, APipedInputShowsItsBytesAndAnInterruptErasesTheLine) {
    test_support::ScratchFolder folder;
    const idea::Key& key = test_support::kKey;
    test_support::writeFile(folder / "k.key", test_support::Bytes(key.begin(), key.end()));
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    test_support::RunOptions options;
    options.input = test_support::Input::descriptor(ends[0]);
    options.errors = test_support::Stream::terminal;
    test_support::StartedProgram program =
        test_support::startProgram(folder.path(), {"encrypt", "-k", "k.key", "-o", "out"}, options);
    ::close(ends[0]);
    // 70 MiB in the pipe: the program has read all but the last 64 KiB, and waits for more.
    const bool fed = writeAll(ends[1], std::string(std::size_t{70} << 20, 'p'));
    const bool pending = fed && test_support::waitUntil([&] {
                             return folder.pendingBytes() >= (std::uintmax_t{69} << 20);
                         });
    if (pending) {
        ::kill(program.pid, SIGINT);
    }
    ::close(ends[1]);
    const test_support::RunResult result = test_support::finishProgram(program);
    ASSERT_TRUE(pending) << result.errors;
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.status, SIGINT);
    EXPECT_TRUE(folder.temporaryFiles().empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    // One line or more ("65 MiB", the rate once a second has passed), then the widest of
    // them blanked with two columns more, and the cursor back at the start.
    const std::optional<ShownLines> shown = shownLines(result.errors);
    ASSERT_TRUE(shown) << result.errors;
    std::size_t widest = 0;
    for (const std::string& line : shown->lines) {
        widest = std::max(widest, line.size());
    }
    EXPECT_EQ(shown->blanked, widest + 2) << result.errors;
}

}  // namespace
