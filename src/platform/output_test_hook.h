// For tests only: functions called at the narrowest moments of an output's life, where a
// test acts as a signal or another process would. Null (the default) for none.
#pragma once

namespace platform::testing {

// The moment a pending output has been created, while interrupts are held (a test raises
// one there, to see that it removes the file).
void setAfterPendingCreated(void (*hook)());

// The instant before a complete pending output takes the name's place: its data and access
// rules are on the disk, and what the name holds is about to be checked (a test changes it
// there, to see that the check is made then and not only earlier).
void setBeforeTakingName(void (*hook)());

// Called by each system's output steps at those moments: runs the hook, if one is set.
void runAfterPendingCreated();
void runBeforeTakingName();

}  // namespace platform::testing
