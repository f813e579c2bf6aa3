#include "platform/user_language.h"

#include <windows.h>

#include <cstring>

#include "platform/console_encoding.h"

namespace platform {

bool userReadsRussian() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN && consoleShowsCyrillic();
}

void systemTextsInLanguage(bool) {
    // The C runtime's texts for error numbers are English in every locale, and its locale
    // would change how it converts names: it stays as it is.
}

std::string systemText(int error) {
    return std::strerror(error);
}

}  // namespace platform
