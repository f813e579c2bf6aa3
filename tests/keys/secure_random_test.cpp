#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "platform/random.h"

namespace {

void ignoreAlarm(int) {}

// A byte count per value of a buffer that a fair source filled: each near size / 256.
bool looksFilled(const std::vector<unsigned char>& bytes) {
    std::array<std::size_t, 256> counts{};
    for (const unsigned char byte : bytes) {
        ++counts[byte];
    }
    const std::size_t expected = bytes.size() / 256;
    return std::all_of(counts.begin(), counts.end(), [expected](std::size_t count) {
        return count > expected / 2 && count < expected * 2;
    });
}

TEST(SecureRandomBytes, FillsALargeBufferWhileSignalsInterruptIt) {
    // A timer signal every 50 microseconds without SA_RESTART: the system call is cut
    // short or fails with EINTR many times, and every byte must still be drawn.
    struct sigaction action {};
    action.sa_handler = ignoreAlarm;
    struct sigaction old {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &old), 0);
    itimerval timer{};
    timer.it_interval.tv_usec = 50;
    timer.it_value.tv_usec = 50;
    ASSERT_EQ(::setitimer(ITIMER_REAL, &timer, nullptr), 0);

    std::vector<unsigned char> bytes(16u << 20, 0);
    const bool filled = platform::secureRandomBytes(bytes);

    const itimerval stop{};
    ::setitimer(ITIMER_REAL, &stop, nullptr);
    ::sigaction(SIGALRM, &old, nullptr);
    ASSERT_TRUE(filled);
    EXPECT_TRUE(looksFilled(bytes));
    // The last page too: a short read left unnoticed would leave the tail zero.
    EXPECT_TRUE(looksFilled({bytes.end() - (1 << 16), bytes.end()}));
}

TEST(SecureRandomBytes, AnEmptySpanIsFine) {
    EXPECT_TRUE(platform::secureRandomBytes({}));
}

}  // namespace
