// The narrowest moments of an output's life, where a test acts as a signal or another
// process would: each system's output steps call these at those moments.
//
// The program links the versions that do nothing (no_output_test_hooks.cpp); the test
// programs link the ones a test sets (tests/support/output_hooks.h). The choice is made
// when each executable is linked, not by a switch inside the program, so that the program
// users run holds no way to set them (src/platform/CMakeLists.txt says how).
#pragma once

namespace platform::testing {

// The moment a pending output has been created, while interrupts are held.
void runAfterPendingCreated();

// The instant after a pending output's private folder was made, before it is opened and
// checked.
void runAfterPrivateFolderMade();

// The instant after an input or key file was judged by the walk, before it is opened.
void runAfterInputJudged();

// The instant before a complete pending output takes the name's place: its data and access
// rules are on the disk, and what the name holds is about to be checked.
void runBeforeTakingName();

// The instant after the pending output was moved to the name, before the job may say it
// is done.
void runAfterTakingName();

// The letters that make a pending name unpredictable, asked for once per attempt (POSIX):
// null for random ones, which is all the program ever asks for.
const char* pendingLetters();

}  // namespace platform::testing
