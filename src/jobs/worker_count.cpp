/*
 * Takes the worker count from the setting's text when that parses whole and in range, otherwise
 * from the core count.
 */
#include "jobs/worker_count.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace jobs {

unsigned workerCountFor(const char* setting, unsigned cores) {
    if (setting != nullptr) {
        unsigned chosen = 0;
        const char* end = setting + std::strlen(setting);
        const auto [stop, error] = std::from_chars(setting, end, chosen);
        // With "3x" the parse yields 3 but stops at the x, so stop differs from end and cores
        // decides.
        if (error == std::errc() && stop == end && chosen >= 1 && chosen <= kMaxWorkers) {
            return chosen;
        }
    }
    // hardware_concurrency may not know the count and then says 0.
    return std::clamp(cores, 1u, kMaxWorkers);
}

}  // namespace jobs
