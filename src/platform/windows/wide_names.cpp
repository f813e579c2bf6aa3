#include "platform/windows/wide_names.h"

#include <windows.h>

namespace platform {

namespace {

std::wstring wideFrom(UINT codePage, std::string_view bytes) {
    if (bytes.empty()) {
        return {};
    }
    const int size = static_cast<int>(bytes.size());
    const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
    return wide;
}

// A console's input code page where there is a console (standard input redirected
// included: what is typed at it comes in that code page). Without one, the names come from
// a file or a pipe, written by a Windows program or saved by an editor, and such text is in
// the ANSI code page, as the system's own narrow-name ("A") functions take it.
UINT typedNameCodePage() {
    const UINT console = GetConsoleCP();
    return console != 0 ? console : GetACP();
}

}  // namespace

std::wstring wideFromTyped(std::string_view typed) {
    return wideFrom(typedNameCodePage(), typed);
}

std::wstring wideFromUtf8(std::string_view utf8) {
    return wideFrom(CP_UTF8, utf8);
}

std::string utf8FromWide(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

}  // namespace platform
