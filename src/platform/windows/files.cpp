// The file services on Windows. Names are byte strings handed to the ANSI ("A") functions,
// as the C runtime's own fopen does, so every call here sees the same file for a name.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string_view>

namespace platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `name` for its attributes only, following links (and allowing directories).
HANDLE openForAttributes(const std::string& name) {
    return CreateFileA(name.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The attributes of what `name` finally refers to: GetFileAttributes describes a symbolic
// link itself, so a link is opened to reach its target. A dangling link has none.
std::optional<DWORD> attributesOf(const std::string& name) {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return attributes;
    }
    const HANDLE file = openForAttributes(name);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    return information.dwFileAttributes;
}

// A C stream over a handle just made for writing; closes the handle when that fails.
std::FILE* streamFor(HANDLE file) {
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_BINARY);
    if (descriptor == -1) {
        CloseHandle(file);
        return nullptr;
    }
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) {
        _close(descriptor);
    }
    return stream;
}

// A final path comes back as "\\?\C:\dir\file" or "\\?\UNC\server\share\file"; the plain
// forms work everywhere a typed name does.
void dropLongPathPrefix(std::string& path) {
    const std::string_view text = path;
    if (text.starts_with(R"(\\?\UNC\)")) {
        path.erase(2, 6);
    } else if (text.starts_with(R"(\\?\)")) {
        path.erase(0, 4);
    }
}

// The temporary file the console handler removes, and the lock it shares with the thread
// that registers it: Windows runs the handler on a thread of its own.
std::mutex interruptGuard;
std::string interruptTemporary;

BOOL WINAPI onConsoleEvent(DWORD) {
    const std::lock_guard lock(interruptGuard);
    if (!interruptTemporary.empty()) {
        // The job may still hold the file open (it shares deletion), so the name goes now
        // and the data when the process ends just below.
        DeleteFileA(interruptTemporary.c_str());
    }
    // Ends the process where it stands, with the status an unhandled Ctrl-C gives, without
    // running exit code on the main thread, which may be in the middle of a write.
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

}  // namespace

bool isExistingFile(const std::string& name) {
    const auto attributes = attributesOf(name);
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

FileKind fileKind(const std::string& name) {
    const auto attributes = attributesOf(name);
    if (!attributes) {
        return FileKind::kNone;
    }
    if ((*attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return FileKind::kDirectory;
    }
    // NUL, CON, COM1 and named pipes have attributes too; their handles tell them apart.
    const HANDLE file = openForAttributes(name);
    if (file == INVALID_HANDLE_VALUE) {
        return FileKind::kFile;
    }
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE ? FileKind::kDevice : FileKind::kFile;
}

std::uint64_t fileSize(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    LARGE_INTEGER size;
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        return 0;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::string replacementTarget(const std::string& name) {
    // The path of the file the name finally reaches: a symbolic link survives the
    // replacement, and the temporary file lies on the same volume as the file it replaces
    // even when a junction leads there. A name that reaches no file on a disk (nothing yet,
    // a directory, a device) is its own target.
    const HANDLE file = openForAttributes(name);
    if (file == INVALID_HANDLE_VALUE) {
        return name;
    }
    BY_HANDLE_FILE_INFORMATION information;
    std::string path(MAX_PATH, '\0');
    DWORD length = 0;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        length = GetFinalPathNameByHandleA(file, path.data(), MAX_PATH,
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    CloseHandle(file);
    // Beyond MAX_PATH only the long form works, which the ANSI functions do not all take.
    if (length == 0 || length >= MAX_PATH) {
        return name;
    }
    path.resize(length);
    dropLongPathPrefix(path);
    return path;
}

std::optional<TemporaryFile> createTemporaryBeside(const std::string& target) {
    // The target's name with a suffix saying whose it is, in the target's directory.
    // CREATE_NEW makes the file only if nothing (file, directory or link) has that name,
    // so an existing file is never opened; a taken name moves on to the next number.
    static unsigned counter = 0;
    const std::string stem = target + ".ideacrypt-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = stem + std::to_string(counter++) + ".tmp";
        // No other process may open it while it is written; deletion is shared so that
        // the console handler can remove it even while it is open.
        const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return std::nullopt;
        }
        std::FILE* stream = streamFor(file);
        if (stream == nullptr) {
            DeleteFileA(name.c_str());
            return std::nullopt;
        }
        return TemporaryFile{stream, std::move(name)};
    }
    return std::nullopt;
}

bool flushToDisk(std::FILE* stream) {
    // _commit is FlushFileBuffers on the stream's handle.
    return _commit(_fileno(stream)) == 0;
}

bool replaceFile(const std::string& temporary, const std::string& target) {
    // What Windows keeps per file besides its access control list: a hidden or system file
    // stays one. The new file's access control list is the one it inherited from the
    // directory, as the target's usually is.
    constexpr DWORD kKept =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (const auto attributes = attributesOf(target);
        attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && (*attributes & kKept) != 0) {
        if (!SetFileAttributesA(temporary.c_str(), *attributes & kKept)) {
            return false;
        }
    }
    // A rename within the directory: readers see the old file or the new one. Write-through
    // returns only once the rename is on the disk.
    return MoveFileExA(temporary.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::FILE* createPrivateFile(const std::string& name) {
    // No explicit protection: the file takes that of its directory, which in the user's
    // profile admits only the user, the administrators and the system.
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    return streamFor(file);
}

bool isTerminal(std::FILE* stream) {
    // A console, not merely a character device: _isatty is true for NUL as well.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void removeOnInterrupt(const std::string& temporaryName) {
    // The handler is installed only while there is something to remove, so otherwise the
    // system's own handling of Ctrl-C stays in force. It is installed and removed outside
    // the lock, which the handler may be holding while the system waits for it.
    static bool installed = false;
    if (temporaryName.empty() && installed) {
        SetConsoleCtrlHandler(onConsoleEvent, FALSE);
        installed = false;
    }
    {
        const std::lock_guard lock(interruptGuard);
        interruptTemporary = temporaryName;
    }
    if (!temporaryName.empty() && !installed) {
        installed = SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
    }
}

}  // namespace platform
