#include "platform/user_language.h"

#include <windows.h>

#include "platform/console_encoding.h"

namespace platform {

bool userReadsRussian() {
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_RUSSIAN && consoleShowsCyrillic();
}

void systemTextsInUserLocale() {
    // The C runtime's texts for error numbers are English in every locale, and its locale
    // would change how it converts names: it stays as it is.
}

}  // namespace platform
