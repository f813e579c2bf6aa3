// What the console needs to show the program's Windows-1251 texts. One implementation
// per operating system: Windows converts to the console's OEM code page, other systems
// to the encoding of the user's locale.
#pragma once

#include <cstddef>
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

// The character at the front of some bytes, as the console's encoding reads them.
struct ConsoleCharacter {
    std::size_t length = 1;  // its bytes; a byte that begins no character is one on its own
    // A control character of that encoding (C0, DEL, C1 and the like): a terminal may act
    // on it rather than show it. A byte that begins no character counts as one when it lies
    // in 0x80 to 0x9F, where a terminal that reads bytes takes C1 controls.
    bool control = false;
};

// `bytes` must not be empty.
ConsoleCharacter consoleCharacterAt(std::string_view bytes);

// The same in UTF-8, whatever the console's encoding: what a console set to UTF-8 uses,
// and what a locale of plain ASCII is taken to be (see above).
ConsoleCharacter utf8CharacterAt(std::string_view bytes);

}  // namespace platform
