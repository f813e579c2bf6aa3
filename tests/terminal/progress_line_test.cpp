// The progress line: shown only on a terminal and only for large inputs, and erased.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <sstream>
#include <string>

#include "progress_line_support.h"
#include "pseudo_terminal.h"
#include "terminal/progress_line.h"

namespace {

using test_support::erasure;
using test_support::PseudoTerminal;
using test_support::testClock;
using test_support::testNow;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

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

    terminal::endProgress(progress);
    EXPECT_EQ(pty.shown(), erasure(line.size()));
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
    terminal::Progress small = terminal::startProgress(terminal::kProgressThreshold, " MiB", pty.terminal);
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
