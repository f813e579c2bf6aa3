/*
 * Holds one replaceable callback for each of two moments in an output's life: a callback that is
 * set runs whenever its moment is reached, and null makes the moment do nothing.
 */
#include "platform/output_test_hook.h"

namespace platform::testing {

namespace {
void (*afterPendingCreated)() = nullptr;
void (*beforeTakingName)() = nullptr;
}  // namespace

void setAfterPendingCreated(void (*hook)()) {
    afterPendingCreated = hook;
}

void setBeforeTakingName(void (*hook)()) {
    beforeTakingName = hook;
}

void runAfterPendingCreated() {
    if (afterPendingCreated != nullptr) {
        afterPendingCreated();
    }
}

void runBeforeTakingName() {
    if (beforeTakingName != nullptr) {
        beforeTakingName();
    }
}

}  // namespace platform::testing
