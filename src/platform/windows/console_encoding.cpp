#include "platform/console_encoding.h"

#include <windows.h>

namespace platform {

// The Windows console shows its OEM code page (866 on a Russian system), while the texts
// are in the ANSI one (1251 there): CharToOemA maps one to the other byte for byte, in
// place. The program's texts and the names typed on the console hold no zero byte.
std::string toConsoleEncoding(std::string_view windows1251) {
    std::string text(windows1251);
    CharToOemA(text.c_str(), text.data());
    return text;
}

bool consoleEncodingComplete() {
    return true;
}

}  // namespace platform
