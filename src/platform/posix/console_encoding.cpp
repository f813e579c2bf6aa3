#include "platform/console_encoding.h"

#include <clocale>

#include <langinfo.h>

#include "platform/posix/windows1251_converter.h"

namespace platform {

namespace {

// The locale's character set, or UTF-8 when the locale is plain ASCII (the C/POSIX
// locale) or its character set is unknown to iconv: a terminal without a locale set is
// far more often UTF-8 than ASCII. The UTF-8 table needs no iconv, so that the program
// also speaks on a system whose iconv lacks Windows-1251 (no gconv modules installed).
const Windows1251Converter& converterForLocale() {
    static const Windows1251Converter converter = [] {
        std::setlocale(LC_CTYPE, "");
        const std::string codeset = nl_langinfo(CODESET);
        if (codeset != "ANSI_X3.4-1968" && codeset != "ASCII" && codeset != "US-ASCII") {
            if (auto forLocale = Windows1251Converter::to(codeset)) {
                return *forLocale;
            }
        }
        return Windows1251Converter::toUtf8();
    }();
    return converter;
}

}  // namespace

std::string toConsoleEncoding(std::string_view windows1251) {
    return converterForLocale().convert(windows1251);
}

}  // namespace platform
