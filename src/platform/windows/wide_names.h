// Names on Windows. A name the user typed arrives in the console's input code page (866 on
// a Russian system, 437 or 850 elsewhere), which is neither the ANSI code page the "A"
// functions assume nor anything the file system stores; a name read from a pipe or a file
// with no console attached comes in the ANSI code page (1251, 1252). Either is converted to
// UTF-16 and every file function is called in its wide ("W") form. Names the system hands back (a
// final path) are kept in UTF-8 in the platform's own structures, which holds any character.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A typed name in UTF-16, from the console's input code page (the same rule when standard
// input is not a console: the code page of the console the program is attached to, else,
// with no console at all, the ANSI code page).
std::wstring wideFromTyped(std::string_view typed);

// Between UTF-16 and the UTF-8 of the platform's structures.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

}  // namespace platform
