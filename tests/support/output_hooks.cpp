#include "output_hooks.h"

namespace platform::testing {

namespace {
void (*afterPendingCreated)() = nullptr;
void (*afterPrivateFolderMade)() = nullptr;
void (*afterInputJudged)() = nullptr;
void (*beforeTakingName)() = nullptr;
void (*afterTakingName)() = nullptr;
const char* (*letters)() = nullptr;

void run(void (*hook)()) {
    if (hook != nullptr) {
        hook();
    }
}
}  // namespace

void setAfterPendingCreated(void (*hook)()) {
    afterPendingCreated = hook;
}

void setAfterPrivateFolderMade(void (*hook)()) {
    afterPrivateFolderMade = hook;
}

void setAfterInputJudged(void (*hook)()) {
    afterInputJudged = hook;
}

void setBeforeTakingName(void (*hook)()) {
    beforeTakingName = hook;
}

void setAfterTakingName(void (*hook)()) {
    afterTakingName = hook;
}

void setPendingLetters(const char* (*hook)()) {
    letters = hook;
}

void runAfterPendingCreated() {
    run(afterPendingCreated);
}

void runAfterPrivateFolderMade() {
    run(afterPrivateFolderMade);
}

void runAfterInputJudged() {
    run(afterInputJudged);
}

void runBeforeTakingName() {
    run(beforeTakingName);
}

void runAfterTakingName() {
    run(afterTakingName);
}

const char* pendingLetters() {
    return letters != nullptr ? letters() : nullptr;
}

}  // namespace platform::testing
