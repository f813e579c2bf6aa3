#include "platform/windows/interrupt_removal.h"

#include <mutex>

#include "platform/output_test_hook.h"
#include "platform/windows/output_internals.h"

namespace platform {

namespace windows {

namespace {

// The pending file the handler removes. The lock is held while the file is made, so the
// handler, which takes it first, either finds the file recorded or runs before it exists.
std::mutex guard;
std::wstring pendingPath;  // a final path: any length
FileIdentity pendingIdentity;
bool installed = false;  // touched only by the thread that makes outputs

BOOL WINAPI onConsoleEvent(DWORD) {
    const std::lock_guard lock(guard);
    if (pendingPath.empty()) {
        return FALSE;  // nothing of ours: the next handler, in the end the system's
    }
    removeIfStill(pendingPath, pendingIdentity);
    // Ends the process where it stands, with the status an unhandled Ctrl-C gives, without
    // running exit code on the main thread, which may be in the middle of a write.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

}  // namespace

HANDLE createRemovedOnInterrupt(const std::wstring& path, DWORD access, DWORD share,
                                SECURITY_ATTRIBUTES* security, FileIdentity& identity) {
    // Installed outside the lock: the system holds a lock of its own while it runs the
    // handlers, and installing takes that one too.
    if (!installed) {
        installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    }
    const std::lock_guard lock(guard);
    const HANDLE file = CreateFileW(path.c_str(), access, share, security, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return file;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        DeleteFileW(path.c_str());
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    identity = identityOf(information);
    pendingPath = path;
    pendingIdentity = identity;
    // A test stands here for an interrupt that comes the moment the file exists.
    testing::runAfterPendingCreated();
    return file;
}

void endRemovalOnInterrupt() {
    {
        const std::lock_guard lock(guard);
        pendingPath.clear();
    }
    if (installed) {
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        installed = false;
    }
}

}  // namespace windows

}  // namespace platform
