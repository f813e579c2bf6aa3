#include "platform/console_encoding.h"

#include <clocale>
#include <cwchar>
#include <cwctype>

#include <langinfo.h>

#include "platform/posix/windows1251_converter.h"

namespace platform {

namespace {

struct LocaleConverter {
    Windows1251Converter converter;
    bool complete = true;     // false: iconv could not convert from Windows-1251 at all
    bool plainAscii = false;  // the locale's own character set is ASCII
    bool readAsUtf8 = false;  // names are read as UTF-8: the locale's, or ASCII's stand-in
};

bool isPlainAscii(const std::string& codeset) {
    return codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset == "US-ASCII";
}

bool isUtf8(const std::string& codeset) {
    return codeset == "UTF-8" || codeset == "utf8";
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
                return {std::move(*forLocale), true, false, isUtf8(codeset)};
            }
        }
        if (auto toUtf8 = Windows1251Converter::to("UTF-8")) {
            return {std::move(*toUtf8), true, plainAscii, plainAscii || isUtf8(codeset)};
        }
        return {Windows1251Converter::asciiOnly(), false, plainAscii,
                plainAscii || isUtf8(codeset)};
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

ConsoleCharacter consoleCharacterAt(std::string_view bytes) {
    if (converterForLocale().readAsUtf8) {
        return utf8CharacterAt(bytes);
    }
    // Any other character set, as the C library reads it under the locale set above: the
    // ISO-8859 sets have C1 controls at 0x80 to 0x9F, KOI8-R and CP1251 letters there.
    std::mbstate_t state{};
    wchar_t character = 0;
    const std::size_t length = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
        return {1, lead >= 0x80 && lead <= 0x9F};
    }
    if (length == 0) {  // the zero byte
        return {1, true};
    }
    return {length, std::iswcntrl(static_cast<std::wint_t>(character)) != 0};
}

}  // namespace platform
