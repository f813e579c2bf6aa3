// What the console needs to show the program's Windows-1251 texts. One implementation
// per operating system: Windows converts to the console's OEM code page, other systems
// to the encoding of the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text in the console's encoding. The conversion is set up on first use, once per run.
std::string toConsoleEncoding(std::string_view windows1251);

}  // namespace platform
