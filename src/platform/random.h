// The operating system's cryptographically secure random source.
#pragma once

#include <cstddef>
#include <span>

namespace platform {

// Fills `bytes` from the system's secure random source. False when the source failed;
// the contents of `bytes` are then unspecified and must not be used.
bool secureRandomBytes(std::span<unsigned char> bytes);

}  // namespace platform
