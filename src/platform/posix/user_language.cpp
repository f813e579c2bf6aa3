#include "platform/user_language.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/console_encoding.h"

namespace platform {

namespace {

// The locale name that decides the language of messages, in the order the C library
// reads the variables; empty ones are skipped as it skips them, and with none set it is
// the C locale.
std::string_view messagesLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

// gettext leaves the C locale's texts as they are (POSIX is its other name), LANGUAGE
// included.
bool isCLocale(std::string_view name) {
    return name == "C" || name == "POSIX";
}

// LANGUAGE as gettext reads it: a list of languages split by ':', the first one that has
// the texts wins. English is the command line's own text, Russian its one translation;
// a list that names neither gets the untranslated texts, English.
bool russianFirstIn(std::string_view languages) {
    while (!languages.empty()) {
        const std::size_t end = languages.find(':');
        const std::string_view language = languages.substr(0, end);
        if (language.starts_with("ru")) {
            return true;
        }
        if (language.starts_with("en")) {
            return false;
        }
        languages = end == std::string_view::npos ? std::string_view() : languages.substr(end + 1);
    }
    return false;
}

bool languageIsRussian() {
    const std::string_view locale = messagesLocaleName();
    if (isCLocale(locale)) {
        return false;
    }
    const char* languages = std::getenv("LANGUAGE");
    if (languages != nullptr && *languages != '\0') {
        return russianFirstIn(languages);
    }
    return locale.starts_with("ru");
}

}  // namespace

bool userReadsRussian() {
    return languageIsRussian() && consoleShowsCyrillic();
}

void systemTextsInLanguage(bool russian) {
    // English needs nothing: the program's locale for messages stays C, whose texts are
    // the untranslated English ones, and the C library ignores LANGUAGE under it.
    if (!russian) {
        return;
    }
    // LANGUAGE, which the C library reads on every translation, is made to say Russian
    // alone: the user's list may name a language the command line does not speak
    // (LANGUAGE=uk:ru) and the C library does. The character set of LC_CTYPE is the one
    // the translations are converted to. A locale for messages that cannot be loaded (not
    // installed) gives way to C.UTF-8, which is not C and so lets LANGUAGE decide.
    ::setenv("LANGUAGE", "ru", 1);
    std::setlocale(LC_CTYPE, "");
    if (std::setlocale(LC_MESSAGES, "") == nullptr) {
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    }
}

std::string systemText(int error) {
    return std::strerror(error);
}

}  // namespace platform
