// The command line's progress line on a terminal: the sizes, the rate and the time left,
// with a clock of the test's own, so that nothing waits for time to pass. That it shows
// only on a terminal is CommandLine.ProgressShowsOnATerminalForLargeInputsOnly.
#include <gtest/gtest.h>

#include <chrono>

#include "cli/command_line_events.h"
#include "progress_line_support.h"
#include "pseudo_terminal.h"

namespace {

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

}  // namespace
