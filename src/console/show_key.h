#pragma once

#include <string_view>

#include "cipher/idea.h"
#include "terminal/console.h"

namespace console {

// The key's text view: its bytes up to the first zero byte, at most all 16.
std::string_view keyText(const idea::Key& key);

// The label (a message), the key's text view with each control byte shown as "?" (see
// printable) and a line break, then "hex: " and the 16 bytes in hexadecimal, each followed
// by a space. Switches the output to hexadecimal for good. No line break at the end: the
// caller decides what follows.
void showKey(terminal::Console& console, const terminal::Windows1251Text& label,
             const idea::Key& key);

}  // namespace console
