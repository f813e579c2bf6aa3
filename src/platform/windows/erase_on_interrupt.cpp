#include "platform/erase_on_interrupt.h"

#include <atomic>
#include <string>

#include <io.h>
#include <windows.h>

namespace platform {

namespace {

// The console's echo of Ctrl-C after the line: "^C".
constexpr int kEchoColumns = 2;

std::atomic<HANDLE> erasedHandle{INVALID_HANDLE_VALUE};
std::atomic<int> erasedColumns{0};
bool installed = false;

// Runs on a thread of its own; the handlers installed later run first, so this one runs
// before the one that removes a pending output, which was installed before the line began.
BOOL WINAPI eraseThenPassOn(DWORD) {
    const int columns = erasedColumns.load();
    const HANDLE handle = erasedHandle.load();
    if (columns > 0 && handle != INVALID_HANDLE_VALUE) {
        const std::string blank = "\r" + std::string(columns + kEchoColumns, ' ') + "\r";
        DWORD written = 0;
        WriteFile(handle, blank.data(), static_cast<DWORD>(blank.size()), &written, nullptr);
    }
    return FALSE;  // the next handler, in the end the system's
}

}  // namespace

void eraseOnInterrupt(std::FILE* stream, int columns) {
    erasedHandle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    erasedColumns = columns;
    if (!installed) {
        installed = SetConsoleCtrlHandler(eraseThenPassOn, TRUE) != 0;
    }
}

void endEraseOnInterrupt() {
    erasedColumns = 0;
    if (installed) {
        SetConsoleCtrlHandler(eraseThenPassOn, FALSE);
        installed = false;
    }
}

}  // namespace platform
