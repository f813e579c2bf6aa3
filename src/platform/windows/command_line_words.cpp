#include "platform/command_line_words.h"

#include <windows.h>

// After windows.h, which it builds on.
#include <shellapi.h>

namespace platform {

namespace {

// The code page names typed on the console arrive in (see wide_names.h).
UINT typedNameCodePage() {
    const UINT console = GetConsoleCP();
    return console != 0 ? console : GetOEMCP();
}

std::string typedFromWide(const wchar_t* wide, UINT codePage) {
    // UTF-8 has every character and takes no replacement.
    const char* replacement = codePage == CP_UTF8 ? nullptr : "?";
    const int length = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, replacement, nullptr);
    if (length <= 1) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide, -1, text.data(), length, replacement, nullptr);
    text.pop_back();  // the terminating zero
    return text;
}

}  // namespace

std::vector<std::string> commandLineWords(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    const UINT codePage = typedNameCodePage();
    std::vector<std::string> words;
    for (int i = 1; i < count; ++i) {
        words.push_back(typedFromWide(wide[i], codePage));
    }
    LocalFree(wide);
    return words;
}

}  // namespace platform
