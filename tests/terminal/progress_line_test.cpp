// The progress line: shown only on a terminal and only for large inputs, and erased.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <sstream>
#include <string>

#include <sys/ioctl.h>

#include "progress_line_support.h"
#include "pseudo_terminal.h"
#include "terminal/progress_line.h"

namespace {

using test_support::erasure;
using test_support::PseudoTerminal;
using test_support::testClock;
using test_support::testNow;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The characters of a UTF-8 text: its bytes but those that continue a character.
std::size_t charactersIn(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

TEST(Progress, ALargeInputShowsOneLineOnATerminalAndErasesIt) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress progress = terminal::startProgress(200 * kMiB, " MiB", pty.terminal);
    terminal::showProgress(progress, 50 * kMiB);
    const std::string line = pty.shown();
    EXPECT_EQ(line.front(), '\r');
    EXPECT_NE(line.find(" 25%"), std::string::npos) << line;
    EXPECT_NE(line.find("50 / 200"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;

    // Updates come at most a few times a second.
    terminal::showProgress(progress, 60 * kMiB);
    EXPECT_EQ(pty.shown(), "");

    // Erased by its columns, one per character: the unit's letters may be several bytes.
    terminal::endProgress(progress);
    EXPECT_EQ(pty.shown(), erasure(charactersIn(line)));
    terminal::endProgress(progress);
    EXPECT_EQ(pty.shown(), "");
}

const terminal::RateUnits kEnglishUnits{" MiB/s", " s", " min", " h"};

TEST(Progress, TheRateAndTimeLeftFollowOnceASecondHasPassed) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress progress = terminal::startProgress(2048 * kMiB, " MiB", pty.terminal);
    progress.rate = kEnglishUnits;
    progress.clock = &testClock;
    terminal::showProgress(progress, 0);
    // The first line has nothing to tell a rate by.
    EXPECT_EQ(pty.shown(), "\r  0%  0 / 2048 MiB");
    testNow += std::chrono::milliseconds(900);
    terminal::showProgress(progress, 100 * kMiB);
    EXPECT_EQ(pty.shown(), "\r  4%  100 / 2048 MiB");
    // 852 MiB at 210 MiB/s: 4.057 s; the 1196 MiB left take 5.7 s more.
    testNow += std::chrono::nanoseconds(852'000'000'000 / 210) - std::chrono::milliseconds(900);
    terminal::showProgress(progress, 852 * kMiB);
    EXPECT_EQ(pty.shown(), "\r 41%  852 / 2048 MiB  210 MiB/s  6 s");
    terminal::endProgress(progress);
    pty.shown();
}

TEST(Progress, AShorterTimeLeftIsPaddedOverTheLineBefore) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress progress = terminal::startProgress(2048 * kMiB, " MiB", pty.terminal);
    progress.rate = kEnglishUnits;
    progress.clock = &testClock;
    terminal::showProgress(progress, 0);
    pty.shown();
    testNow += std::chrono::seconds(1);
    terminal::showProgress(progress, 20 * kMiB);
    const std::string slow = "\r  0%  20 / 2048 MiB  20 MiB/s  1 min 42 s";
    EXPECT_EQ(pty.shown(), slow);
    testNow += std::chrono::seconds(1);
    terminal::showProgress(progress, 1000 * kMiB);
    const std::string fast = "\r 48%  1000 / 2048 MiB  500 MiB/s  3 s";
    EXPECT_EQ(pty.shown(), fast + std::string(slow.size() - fast.size(), ' '));
    testNow += std::chrono::hours(2);
    terminal::showProgress(progress, 1001 * kMiB);
    EXPECT_EQ(pty.shown(), "\r 48%  1001 / 2048 MiB  0 MiB/s  2 h 5 min");
    // The end erases the widest line shown.
    terminal::endProgress(progress);
    EXPECT_EQ(pty.shown(), erasure(slow.size()));
}

TEST(Progress, WithoutRateUnitsTheLineIsTheSizesAlone) {
    // The dialogue's line: its percentage and sizes, however long the job takes.
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress progress = terminal::startProgress(2048 * kMiB, " MiB", pty.terminal);
    progress.clock = &testClock;
    terminal::showProgress(progress, 0);
    testNow += std::chrono::seconds(5);
    terminal::showProgress(progress, 852 * kMiB);
    EXPECT_EQ(pty.shown(), "\r  0%  0 / 2048 MiB\r 41%  852 / 2048 MiB");
    terminal::endProgress(progress);
    pty.shown();
}

TEST(Progress, NothingForSmallInputsOrWhenNotATerminal) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress small =
        terminal::startProgress(terminal::kProgressThreshold, " MiB", pty.terminal);
    terminal::showProgress(small, terminal::kProgressThreshold / 2);
    terminal::endProgress(small);
    EXPECT_EQ(pty.shown(), "");

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    terminal::Progress toFile = terminal::startProgress(1000 * kMiB, " MiB", file);
    terminal::showProgress(toFile, 10 * kMiB);
    terminal::endProgress(toFile);
    std::fflush(file);
    EXPECT_EQ(std::ftell(file), 0L);
    std::fclose(file);
}

// The terminal made `columns` wide, as a user resizes the window.
void setColumns(const PseudoTerminal& pty, unsigned short columns) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = columns;
    ASSERT_EQ(::ioctl(::fileno(pty.terminal), TIOCSWINSZ, &size), 0);
}

TEST(Progress, TheLineIsCutToTheTerminalsWidthAsItChangesAndNeverWraps) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress progress = terminal::startProgress(2048 * kMiB, " MiB", pty.terminal);
    progress.rate = kEnglishUnits;
    progress.clock = &testClock;
    setColumns(pty, 200);
    terminal::showProgress(progress, 0);
    EXPECT_EQ(pty.shown(), "\r  0%  0 / 2048 MiB");
    // 1000 MiB in 2 s: 500 MiB/s, and 3 s left.
    testNow += std::chrono::seconds(2);
    terminal::showProgress(progress, 1000 * kMiB);
    EXPECT_EQ(pty.shown(), "\r 48%  1000 / 2048 MiB  500 MiB/s  3 s");
    // 28 columns: the whole parts that fit, and room left for the echo of Ctrl-C; the
    // rest of the wider line before is blanked, as far as the narrower terminal goes.
    setColumns(pty, 28);
    testNow += std::chrono::seconds(2);
    terminal::showProgress(progress, 2000 * kMiB);
    EXPECT_EQ(pty.shown(), "\r 97%  2000 / 2048 MiB    ");
    // Narrower than the sizes: the percentage alone.
    setColumns(pty, 12);
    testNow += std::chrono::seconds(1);
    terminal::showProgress(progress, 2040 * kMiB);
    EXPECT_EQ(pty.shown(), "\r 99%     ");
    // Narrower than anything: cut.
    setColumns(pty, 5);
    testNow += std::chrono::seconds(1);
    terminal::showProgress(progress, 2040 * kMiB);
    EXPECT_EQ(pty.shown(), "\r 9");
    setColumns(pty, 200);
    testNow += std::chrono::seconds(1);
    terminal::showProgress(progress, 2048 * kMiB);
    // 2048 MiB in 7 s.
    EXPECT_EQ(pty.shown(), "\r100%  2048 / 2048 MiB  292 MiB/s  0 s");
    terminal::endProgress(progress);
    EXPECT_EQ(pty.shown(), erasure(38));
}

TEST(Progress, AnInputOfUnknownLengthShowsTheBytesDoneAndTheRateOnceItIsLong) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress progress = terminal::startProgress(0, " MiB", pty.terminal);
    progress.rate = kEnglishUnits;
    progress.clock = &testClock;
    terminal::showProgress(progress, 10 * kMiB);
    EXPECT_EQ(pty.shown(), "");
    terminal::showProgress(progress, 100 * kMiB);
    EXPECT_EQ(pty.shown(), "\r100 MiB");
    testNow += std::chrono::seconds(2);
    terminal::showProgress(progress, 600 * kMiB);
    EXPECT_EQ(pty.shown(), "\r600 MiB  250 MiB/s");
    terminal::endProgress(progress);
    EXPECT_EQ(pty.shown(), erasure(19));
}

TEST(Progress, TheRateCountsOnlyTheWorkDoneSinceTheFirstLine) {
    // The first report comes when the first chunk is done: the time it took is not on the
    // clock, so its bytes must not count. 5 MiB in the second after it: 5 MiB/s, not 6.
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress progress = terminal::startProgress(2048 * kMiB, " MiB", pty.terminal);
    progress.rate = kEnglishUnits;
    progress.clock = &testClock;
    terminal::showProgress(progress, 1 * kMiB);
    pty.shown();
    testNow += std::chrono::seconds(1);
    terminal::showProgress(progress, 6 * kMiB);
    // 2042 MiB left at 5 MiB/s: 408.4 s.
    EXPECT_EQ(pty.shown(), "\r  0%  6 / 2048 MiB  5 MiB/s  6 min 49 s");
    terminal::endProgress(progress);
    pty.shown();
}

TEST(Progress, AnInputThatGrewWhileReadHasNoTimeLeft) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    terminal::Progress progress = terminal::startProgress(100 * kMiB, " MiB", pty.terminal);
    progress.rate = kEnglishUnits;
    progress.clock = &testClock;
    terminal::showProgress(progress, 0);
    pty.shown();
    testNow += std::chrono::seconds(1);
    terminal::showProgress(progress, 150 * kMiB);
    EXPECT_EQ(pty.shown(), "\r100%  150 / 100 MiB  150 MiB/s  0 s");
    terminal::endProgress(progress);
    pty.shown();
}

// A stream buffer that counts its flushes.
struct CountedFlushes : std::stringbuf {
    int flushes = 0;
    int sync() override {
        ++flushes;
        return 0;
    }
};

TEST(Progress, AJobsLineStartsAtItsFirstReportAfterWhatWasWrittenBefore) {
    PseudoTerminal pty;
    ASSERT_NE(pty.terminal, nullptr);
    CountedFlushes dialogue;
    std::ostream dialogueOut(&dialogue);
    terminal::JobProgress progress(" MiB", &dialogueOut, pty.terminal);
    EXPECT_EQ(pty.shown(), "");
    EXPECT_EQ(dialogue.flushes, 0);

    // The size comes with the first report; the dialogue's text is flushed before the line.
    progress.show(100 * kMiB, 400 * kMiB);
    EXPECT_EQ(dialogue.flushes, 1);
    const std::string line = pty.shown();
    EXPECT_NE(line.find(" 25%  100 / 400 MiB"), std::string::npos) << line;

    progress.show(400 * kMiB, 400 * kMiB);
    EXPECT_EQ(dialogue.flushes, 1) << "the line starts once";
    progress.end();
    const std::string erased = pty.shown();
    ASSERT_FALSE(erased.empty());
    EXPECT_EQ(erased.find_first_not_of(" \r"), std::string::npos) << erased;
}

}  // namespace
