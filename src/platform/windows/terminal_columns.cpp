#include "platform/terminal_columns.h"

#include <io.h>
#include <windows.h>

namespace platform {

int terminalColumns(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleScreenBufferInfo(handle, &info)) {
        return 0;
    }
    // The window's width, not the buffer's: the buffer may be far wider than what shows.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace platform
