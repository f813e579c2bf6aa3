// The key the tests use where any key will do: one place to read it, so that a test whose
// own key matters (its bytes are the point of the case) stands out by having one.
#pragma once

#include "cipher/idea.h"

namespace test_support {

inline const idea::Key kKey{0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00,
                            0x95, 0x2c, 0x49, 0x10, 0x48, 0x81, 0xff, 0x48};

}  // namespace test_support
