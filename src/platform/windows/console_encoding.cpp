#include "platform/console_encoding.h"

#include <windows.h>

#include <string>

#include "platform/windows/code_pages.h"

namespace platform {

namespace {

// The program's texts are Windows-1251 whatever the system's own ANSI code page is.
constexpr UINT kTextCodePage = 1251;

std::wstring toUtf16(std::string_view windows1251) {
    const int size = static_cast<int>(windows1251.size());
    const int units = MultiByteToWideChar(kTextCodePage, 0, windows1251.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) {
        MultiByteToWideChar(kTextCodePage, 0, windows1251.data(), size, wide.data(), units);
    }
    return wide;
}

// The code page the console shows its output in: the one the user set (chcp), UTF-8
// included; without a console, the system's OEM code page, which a console would start in.
UINT consoleCodePage() {
    const UINT codePage = GetConsoleOutputCP();
    return codePage != 0 ? codePage : GetOEMCP();
}

std::string fromUtf16(const std::wstring& wide, UINT codePage) {
    const int units = static_cast<int>(wide.size());
    // UTF-8 takes neither flags nor a replacement character: it has every character. In
    // any other code page a character it lacks becomes "?", not a look-alike letter.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* replacement = utf8 ? nullptr : "?";
    int bytes =
        WideCharToMultiByte(codePage, flags, wide.data(), units, nullptr, 0, replacement, nullptr);
    if (bytes <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), units, text.data(), bytes, replacement,
                        nullptr);
    return text;
}

}  // namespace

std::string windows1251ToCodePage(std::string_view windows1251, unsigned codePage) {
    if (windows1251.empty()) {
        return {};
    }
    std::string text = fromUtf16(toUtf16(windows1251), codePage);
    // A code page that takes no replacement character (a few stateful ones): the texts'
    // ASCII parts still come through.
    if (text.empty()) {
        for (const char c : windows1251) {
            text += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        }
    }
    return text;
}

// From Windows-1251 to the console's output code page through UTF-16: right on a
// Russian, English or any other Windows, and in a console switched to UTF-8.
std::string toConsoleEncoding(std::string_view windows1251) {
    return windows1251ToCodePage(windows1251, consoleCodePage());
}

bool consoleEncodingComplete() {
    return true;
}

bool consoleShowsCyrillic() {
    // "Яя" (Windows-1251 DF FF): a code page without them has no Russian alphabet.
    return toConsoleEncoding("\xDF\xFF").find('?') == std::string::npos;
}

ConsoleCharacter characterInCodePage(std::string_view bytes, unsigned codePage) {
    if (codePage == CP_UTF8) {
        return utf8CharacterAt(bytes);
    }
    const auto lead = static_cast<unsigned char>(bytes.front());
    const int length = IsDBCSLeadByteEx(codePage, lead) && bytes.size() >= 2 ? 2 : 1;
    wchar_t wide[2] = {};
    const int units =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, wide, 2);
    if (units <= 0) {
        return {1, lead >= 0x80 && lead <= 0x9F};
    }
    // The OEM code pages (866, 437, 850) and most ANSI ones have letters and signs at 0x80
    // to 0x9F; one that maps a byte there to U+0080..U+009F (ISO-8859-1) passes on a C1
    // control.
    const wchar_t first = wide[0];
    const bool control = first < 0x20 || (first >= 0x7F && first <= 0x9F);
    return {static_cast<std::size_t>(length), control};
}

ConsoleCharacter consoleCharacterAt(std::string_view bytes) {
    return characterInCodePage(bytes, consoleCodePage());
}

}  // namespace platform
