// For tests only: a function called the moment a pending output has been created, while
// interrupts are held (a test raises one there, to see that it removes the file).
#pragma once

namespace platform::testing {

// Null (the default) for none.
void setAfterPendingCreated(void (*hook)());

}  // namespace platform::testing
