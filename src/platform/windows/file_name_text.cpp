#include "platform/file_name_text.h"

#include <windows.h>

namespace platform {

namespace {

std::wstring fromCodePage(std::string_view text, UINT codePage) {
    const int size = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    if (units > 0) {
        MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), units);
    }
    return wide;
}

std::string toCodePage(const std::wstring& wide, UINT codePage) {
    const int units = static_cast<int>(wide.size());
    // As the program's texts: a character the console's code page lacks becomes "?".
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* replacement = utf8 ? nullptr : "?";
    const int bytes =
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

std::string fileNameForConsole(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    // The arguments come in the ANSI code page; the console shows its output code page (or,
    // without a console, the OEM one it would start in).
    const UINT consoleCodePage = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
    const std::string shown = toCodePage(fromCodePage(name, CP_ACP), consoleCodePage);
    return shown.empty() ? std::string(name) : shown;
}

}  // namespace platform
