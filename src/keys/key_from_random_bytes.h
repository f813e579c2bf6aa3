// How a key is made of random bytes, apart from where the bytes come from, so that the
// rule can be checked with a source the test controls.
#pragma once

#include <optional>
#include <span>

#include "cipher/idea.h"

namespace keys {

// Fills the span with random bytes; false when it cannot.
using RandomSource = bool (*)(std::span<unsigned char> bytes);

// Sixteen key bytes taken in order from what `source` gives, every 255 dropped; nullopt
// when the source fails.
std::optional<idea::Key> keyFromRandomBytes(RandomSource source);

}  // namespace keys
