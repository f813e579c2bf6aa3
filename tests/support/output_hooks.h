// For the tests: functions run at the narrowest moments of an output's life
// (platform/output_test_hook.h), where a test acts as a signal or another process would.
// Null (the default) for none. Test programs link these in place of the program's moments,
// which do nothing.
#pragma once

#include <functional>

#include "platform/output_test_hook.h"

namespace platform::testing {

// The moment a pending output has been created, while interrupts are held (a test raises
// one there, to see that it removes the file).
void setAfterPendingCreated(void (*hook)());

// The instant after a pending output's private folder was made, before it is opened and
// checked (a test exchanges it there with another folder, as a neighbour could).
void setAfterPrivateFolderMade(void (*hook)());

// The instant after an input or key file was judged by the walk, before it is opened (a
// test puts another file at the name there, to see that the file judged is the one read).
void setAfterInputJudged(void (*hook)());

// The instant before a complete pending output takes the name's place (a test changes what
// the name holds there, to see that the check is made then and not only earlier).
void setBeforeTakingName(void (*hook)());

// The instant after the pending output was moved to the name (a test changes the name
// there, to see that success is said only when the name holds the file written).
void setAfterTakingName(void (*hook)());

// The letters that make a pending name unpredictable (POSIX): a test returns fixed ones, to
// plant something at the name a job will try; null from the hook, or no hook, for random
// ones.
void setPendingLetters(const char* (*hook)());

}  // namespace platform::testing

namespace test_support {

// The moments above, for HookAt.
enum class OutputMoment {
    afterPendingCreated,
    afterPrivateFolderMade,
    afterInputJudged,
    beforeTakingName,
    afterTakingName,
};

// `action` run at `moment` while the guard lives (every time the moment comes, or only the
// first), and no hook there once it is gone, however the test ends: a test's action, which
// holds its own scene, never runs in the next test.
class HookAt {
  public:
    enum class Runs { everyTime, once };
    HookAt(OutputMoment moment, std::function<void()> action, Runs runs = Runs::everyTime);
    ~HookAt();
    HookAt(const HookAt&) = delete;
    HookAt& operator=(const HookAt&) = delete;

  private:
    OutputMoment moment_;
};

// The letters of the next `attempts` pending names fixed to `letters` (random ones after
// them) while the guard lives, so that a test can plant something at the name a job will
// try first.
class FixedPendingLetters {
  public:
    FixedPendingLetters(const char* letters, int attempts);
    ~FixedPendingLetters();
    FixedPendingLetters(const FixedPendingLetters&) = delete;
    FixedPendingLetters& operator=(const FixedPendingLetters&) = delete;
};

}  // namespace test_support
