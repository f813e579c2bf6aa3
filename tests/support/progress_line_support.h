// What the tests of the progress line share: the bytes that erase a line, and a clock
// that the test moves by hand, so that no test waits for time to pass.
#pragma once

#include <chrono>
#include <string>

namespace test_support {

// What erases a progress line of `size` bytes, its "\r" included.
inline std::string erasure(std::size_t size) {
    std::string blank(size + 1, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    return blank;
}

inline std::chrono::steady_clock::time_point testNow =
    std::chrono::steady_clock::time_point{} + std::chrono::hours(1);

inline std::chrono::steady_clock::time_point testClock() {
    return testNow;
}

}  // namespace test_support
