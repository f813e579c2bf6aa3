// The number of workers: the machine's choice, or the environment's within bounds.
#include <gtest/gtest.h>

#include "jobs/worker_count.h"

namespace {

TEST(WorkerCount, TheSettingChoosesWithinBoundsAndAnythingElseLeavesItToTheMachine) {
    struct Case {
        const char* setting;
        unsigned cores;
        unsigned workers;
    };
    // A plain number from 1 to 4 wins even over fewer cores, so "4" on one core gives 4. Zero, 5,
    // signs, spaces, trailing letters and overflow fall back to the core count, itself held
    // between 1 and the maximum: 64 cores give 4.
    const Case cases[] = {
        {nullptr, 2, 2},
        {nullptr, 1, 1},
        {nullptr, 64, jobs::kMaxWorkers},
        {nullptr, 0, 1},  // the core count unknown
        {"1", 2, 1},
        {"3", 2, 3},
        {"4", 1, 4},
        {"0", 2, 2},
        {"5", 2, 2},
        {"-1", 2, 2},
        {"", 2, 2},
        {"2x", 1, 1},
        {" 2", 1, 1},
        {"two", 3, 3},
        {"99999999999999999999", 2, 2},
    };
    // Rows "4" and "5" sit on either side of the limit.
    static_assert(jobs::kMaxWorkers == 4, "the table assumes at most four workers");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting == nullptr ? "(not set)" : c.setting);
        EXPECT_EQ(jobs::workerCountFor(c.setting, c.cores), c.workers);
    }
}

}  // namespace
