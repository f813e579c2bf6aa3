// Keys drawn from the operating system's secure random source.
#pragma once

#include <optional>

#include "cipher/idea.h"

namespace keys {

// Sixteen bytes, each uniform over 0 to 254 (a key byte never takes the value 255), from
// the system's secure random source. nullopt when the source fails: no key is made then.
std::optional<idea::Key> randomKey();

}  // namespace keys
