// Windows only: the program's Windows-1251 texts in any Windows code page.
#pragma once

#include <string>
#include <string_view>

#include "platform/console_encoding.h"

namespace platform {

// The text in `codePage` (65001 is UTF-8). A character the code page lacks becomes "?".
std::string windows1251ToCodePage(std::string_view windows1251, unsigned codePage);

// The character at the front of `bytes` (not empty) as `codePage` reads it.
ConsoleCharacter characterInCodePage(std::string_view bytes, unsigned codePage);

}  // namespace platform
