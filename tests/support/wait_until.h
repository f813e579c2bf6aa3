// Waiting for what a running child does (its job has begun writing, say), for a test that
// then acts on it.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace test_support {

// True once `condition` holds, looked at every 10 ms; false after a minute, the wait a
// test of a running program allows it on a machine as loaded as CI's can be.
inline bool waitUntil(const std::function<bool()>& condition) {
    for (int tries = 0; tries < 6000; ++tries) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace test_support
