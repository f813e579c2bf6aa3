#include "platform/user_language.h"

#include <clocale>
#include <cstdlib>
#include <string_view>

#include "platform/console_encoding.h"

namespace platform {

namespace {

// The locale name that decides the language of messages, in the order the C library
// reads the variables; empty ones are skipped as it skips them.
std::string_view messagesLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

}  // namespace

bool userReadsRussian() {
    return messagesLocaleName().starts_with("ru") && consoleShowsCyrillic();
}

void systemTextsInUserLocale() {
    // The character set of LC_CTYPE is the one the translations are converted to.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
}

}  // namespace platform
