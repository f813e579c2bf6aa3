#include "platform/console_encoding.h"

#include <clocale>

#include <langinfo.h>

#include "platform/posix/windows1251_converter.h"

namespace platform {

namespace {

struct LocaleConverter {
    Windows1251Converter converter;
    bool complete = true;     // false: iconv could not convert from Windows-1251 at all
    bool plainAscii = false;  // the locale's own character set is ASCII
};

bool isPlainAscii(const std::string& codeset) {
    return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII";
}

// The locale's character set, or UTF-8 when the locale is plain ASCII (the C/POSIX
// locale) or its character set is unknown to iconv: a terminal without a locale set is
// far more often UTF-8 than ASCII. When iconv has no Windows-1251 (a system without its
// conversion modules), the texts' ASCII parts.
const LocaleConverter& converterForLocale() {
    static const LocaleConverter chosen = []() -> LocaleConverter {
        std::setlocale(LC_CTYPE, "");
        const std::string codeset = nl_langinfo(CODESET);
        const bool plainAscii = isPlainAscii(codeset);
        if (!plainAscii) {
            if (auto forLocale = Windows1251Converter::to(codeset)) {
                return {std::move(*forLocale)};
            }
        }
        if (auto toUtf8 = Windows1251Converter::to("UTF-8")) {
            return {std::move(*toUtf8), true, plainAscii};
        }
        return {Windows1251Converter::asciiOnly(), false, plainAscii};
    }();
    return chosen;
}

}  // namespace

std::string toConsoleEncoding(std::string_view windows1251) {
    return converterForLocale().converter.convert(windows1251);
}

bool consoleEncodingComplete() {
    return converterForLocale().complete;
}

bool consoleShowsCyrillic() {
    const LocaleConverter& chosen = converterForLocale();
    // "Яя" (Windows-1251 DF FF): a character set without them has no Russian alphabet.
    return !chosen.plainAscii &&
           chosen.converter.convert("\xDF\xFF").find('?') == std::string::npos;
}

}  // namespace platform
