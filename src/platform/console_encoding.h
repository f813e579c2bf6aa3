// What the console needs to show the program's Windows-1251 texts. One implementation
// per operating system: Windows converts to the console's OEM code page, other systems
// to the encoding of the user's locale.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text in the console's encoding. The conversion is set up on first use, once per run.
std::string toConsoleEncoding(std::string_view windows1251);

// False when the system cannot convert the texts at all (iconv without Windows-1251): they
// are then shown in part, the ASCII characters as they are and "?" for every other one.
bool consoleEncodingComplete();

}  // namespace platform
