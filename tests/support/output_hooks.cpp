/*
 * Holds one function pointer per moment, called when that moment is announced; a null pointer
 * makes the announcement do nothing. The guards build on these pointers: HookAt keeps its
 * std::function in a slot and installs a plain function that looks in that slot, since a bare
 * pointer cannot carry captures. All of this is unsynchronised global state, so each moment has
 * room for one guard at a time, and a guard's end clears the slot whoever filled it.
 */
#include "output_hooks.h"

#include <cstddef>
#include <utility>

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

// Null comes back both without a hook and from a hook that has no letters to give.
const char* pendingLetters() {
    return letters != nullptr ? letters() : nullptr;
}

}  // namespace platform::testing

namespace test_support {

namespace {

// What HookAt armed at each moment, in the order of OutputMoment.
struct Armed {
    std::function<void()> action;
    bool once = false;
};
Armed armed[5];  // one for each OutputMoment

Armed& armedAt(OutputMoment moment) {
    return armed[static_cast<int>(moment)];
}

// The moment is a template parameter so that each one gets a function of its own, with an address
// that fits the hooks' argumentless signature.
template <OutputMoment moment>
void runArmed() {
    Armed& slot = armedAt(moment);
    if (!slot.action) {
        return;
    }
    if (slot.once) {
        // The slot is emptied before the call, so an action that reaches the same moment again
        // does not run a second time. The function taken out lives until its call ends.
        std::exchange(slot.action, nullptr)();
    } else {
        slot.action();
    }
}

// Each moment's setter and the function that runs what is armed there, in the order of
// OutputMoment.
using Setter = void (*)(void (*)());
constexpr Setter kSetters[] = {
    &platform::testing::setAfterPendingCreated, &platform::testing::setAfterPrivateFolderMade,
    &platform::testing::setAfterInputJudged,    &platform::testing::setBeforeTakingName,
    &platform::testing::setAfterTakingName,
};
constexpr void (*kRunners[])() = {
    &runArmed<OutputMoment::afterPendingCreated>, &runArmed<OutputMoment::afterPrivateFolderMade>,
    &runArmed<OutputMoment::afterInputJudged>,    &runArmed<OutputMoment::beforeTakingName>,
    &runArmed<OutputMoment::afterTakingName>,
};

// The enum's value is the index into both tables: afterInputJudged is 2, so kSetters[2] installs
// kRunners[2]. Reordering one of the three lists alone would arm the wrong moment.
void setHook(OutputMoment moment, bool armedNow) {
    const auto at = static_cast<std::size_t>(moment);
    kSetters[at](armedNow ? kRunners[at] : nullptr);
}

const char* fixedLetters = nullptr;
int fixedAttempts = 0;

// With two attempts, the first two calls return the fixed letters and the third returns null.
const char* lettersWhileFixed() {
    if (fixedAttempts > 0) {
        --fixedAttempts;
        return fixedLetters;
    }
    return nullptr;
}

}  // namespace

HookAt::HookAt(OutputMoment moment, std::function<void()> action, Runs runs) : moment_(moment) {
    // The slot is filled before the hook is installed; the destructor goes the other way round.
    armedAt(moment) = Armed{std::move(action), runs == Runs::once};
    setHook(moment, true);
}

HookAt::~HookAt() {
    setHook(moment_, false);
    armedAt(moment_) = Armed{};
}

FixedPendingLetters::FixedPendingLetters(const char* letters, int attempts) {
    // The pointer is kept, not the text, so the letters must outlive the guard.
    fixedLetters = letters;
    fixedAttempts = attempts;
    platform::testing::setPendingLetters(&lettersWhileFixed);
}

FixedPendingLetters::~FixedPendingLetters() {
    platform::testing::setPendingLetters(nullptr);
    fixedAttempts = 0;
    fixedLetters = nullptr;
}

}  // namespace test_support
