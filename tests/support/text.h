// Small helpers over the texts that tests read back (a dialogue's output, a child's
// standard error), shared by every test program.
#pragma once

#include <cstddef>
#include <string_view>

namespace test_support {

// How often `part` occurs in `text`, overlapping occurrences included; 0 for an empty part.
std::size_t occurrences(std::string_view text, std::string_view part);

}  // namespace test_support
