// The output moments of the program users run: nothing happens at them, and the pending
// names' letters are always random (output_test_hook.h).
#include "platform/output_test_hook.h"

namespace platform::testing {

void runAfterPendingCreated() {}

void runAfterPrivateFolderMade() {}

void runAfterInputJudged() {}

void runBeforeTakingName() {}

void runAfterTakingName() {}

const char* pendingLetters() {
    return nullptr;
}

}  // namespace platform::testing
