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

// True when the console's encoding has the Cyrillic letters, so that Russian text shows as
// letters and not as "?": false for a plain ASCII locale (which the texts above still
// treat as UTF-8, the likelier guess for a terminal), a Western character set or code
// page, or a system that cannot convert the texts.
bool consoleShowsCyrillic();

}  // namespace platform
