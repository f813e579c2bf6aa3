// The file services on Windows. Typed names are converted from the console's input code
// page to UTF-16 and handed to the wide ("W") functions (see wide_names.h).
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "platform/windows/error_numbers.h"
#include "platform/windows/wide_names.h"

namespace platform {

ReadOpening openForReading(const std::string& name) {
    // One open, which follows links to the file they name, and the handle it gives is the
    // one checked and read: no name is looked up again. Without FILE_SHARE_DELETE no one
    // can rename or remove the file while it is open, so it stays the file checked; others
    // may still read and write it, as on any system.
    const HANDLE file =
        CreateFileW(wideFromTyped(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Whatever kept the name from being looked up, it leads to no file.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME || error == ERROR_FILENAME_EXCED_RANGE) {
            return {nullptr, {Step::missing, ENOENT}};
        }
        return {nullptr, {Step::open, windows::errorNumberOf(error)}};
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        return {nullptr, {Step::find, EISDIR}};
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
        return {nullptr, {Step::open, EMFILE}};
    }
    std::FILE* stream = _fdopen(descriptor, "rb");
    if (stream == nullptr) {
        const int error = errno;
        _close(descriptor);
        return {nullptr, {Step::open, error}};
    }
    return {stream};
}

FileExposure exposureOf(std::FILE*) {
    // Not judged on Windows: who may write a file is its access list's business, which the
    // program does not read for a key file.
    return FileExposure::privateToUser;
}

std::uint64_t fileSize(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    LARGE_INTEGER size;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        return 0;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace platform
