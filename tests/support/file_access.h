// Who may use a file, whether there is one, and what a folder holds, as the tests of both
// systems read it back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// Who may do what with a file, as text: the permission bits in octal on POSIX systems
// ("600"), the access list in the system's descriptor language (SDDL) on Windows;
// "<unknown>" when it cannot be read.
std::string accessOf(const std::filesystem::path& path);

// Whether accessOf shows a file only its owner may use: mode 0600, or an access list that
// grants nothing to anyone but the user and the system itself (Wine shows the list it
// derives from the Unix mode, which names the system account too; Windows shows the
// protected list of the user alone).
bool isOwnerOnly(const std::string& access);

// True when the name the user typed (in the console's encoding, as the program takes it)
// leads to something that is not a directory, symbolic links followed. A plain look, with
// none of the rule of whom to trust that the program applies to the names it opens.
bool isExistingFile(const std::string& typedName);

// The names `folder` holds, sorted: what a test compares before and after a step.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

#ifdef _WIN32
// The user running the test, as a security identifier in text ("S-1-5-21-...").
std::string currentUserSid();
#endif

}  // namespace test_support
