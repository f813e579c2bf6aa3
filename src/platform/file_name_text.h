// File names in what the console shows.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A file name from the command line in the console's encoding. Names are held as the
// system hands them over: in the locale's encoding on POSIX systems, which the console
// already uses, and in the ANSI code page on Windows, whose console uses its own output
// code page.
std::string fileNameForConsole(std::string_view name);

}  // namespace platform
