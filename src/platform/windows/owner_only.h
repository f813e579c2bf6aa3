// A security descriptor that admits the user running the program alone: a protected access
// list (nothing inherited from the folder) with one entry, full access for the user. What
// a pending file is made with, and what a key file keeps.
#pragma once

#include <windows.h>

#include <vector>

namespace platform::windows {

class OwnerOnly {
  public:
    // False (with the last error set) when the user's account cannot be read.
    bool build();

    SECURITY_ATTRIBUTES* attributes();

  private:
    std::vector<BYTE> user_;
    std::vector<BYTE> list_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace platform::windows
