// Test folders whatever the length of the names inside (std::filesystem stops at 260 units
// here for some of this): their entries, a file's bytes, and removing them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace windows_tests {

// The names in `folder`, sorted.
std::vector<std::string> entriesOf(const std::filesystem::path& folder);

// The bytes of `file`, or "<missing>".
std::string contentsOf(const std::filesystem::path& file);

// Removes `folder` with everything in it.
void removeTree(const std::filesystem::path& folder);

}  // namespace windows_tests
