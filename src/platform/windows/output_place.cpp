// Finding where an output goes on Windows. Links are followed to the file they finally
// reach, as the system does, so a link at the name survives a replacement.
#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/output_steps.h"
#include "platform/windows/error_numbers.h"
#include "platform/windows/output_internals.h"
#include "platform/windows/wide_names.h"

namespace platform {

namespace {

using windows::errorNumberOf;
using windows::kShareAll;

// The full path of a typed name, as the system would resolve it (the working folder, the
// current folder of another drive, "." and ".."), in the form without the 260-unit limit
// when it is longer than that.
std::wstring fullPathOf(const std::wstring& typed) {
    const DWORD size = GetFullPathNameW(typed.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(typed.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        return {};
    }
    full.resize(length);
    if (full.size() < MAX_PATH || full.rfind(L"\\\\?\\", 0) == 0 ||
        full.rfind(L"\\\\.\\", 0) == 0) {
        return full;  // short, or already a name without the limit, or a device
    }
    if (full.rfind(L"\\\\", 0) == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);  // a share's
    }
    return L"\\\\?\\" + full;
}

// The folder part of a full path: a drive's root (C:\ and \\?\C:\) and a share's root
// (\\server\share\ and \\?\UNC\server\share\) keep their separator, without which they name the
// drive or the share itself.
std::wstring folderPartOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        return L".";
    }
    const std::wstring folder = path.substr(0, slash);
    const bool drive = !folder.empty() && folder.back() == L':';
    bool share = false;
    if (folder.rfind(L"\\\\", 0) == 0) {
        const std::wstring rest = folder.substr(folder.rfind(L"\\\\?\\UNC\\", 0) == 0 ? 8 : 2);
        share = std::count_if(rest.begin(), rest.end(),
                              [](wchar_t c) { return c == L'\\' || c == L'/'; }) <= 1;
    }
    return folder.empty() || drive || share ? path.substr(0, slash + 1) : folder;
}

std::wstring lastPartOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The path of the file or folder an open handle reaches, links and junctions resolved.
std::wstring finalPathOf(HANDLE file) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    path.resize(length < path.size() ? length : 0);
    return path;
}

OutputPlace unreachable(int error) {
    OutputPlace place;
    place.refusal = Failure{Step::place, error};
    return place;
}

// Opens the folder that is to hold `path` and names the place by it: read access without
// sharing deletion, so that the folder cannot be renamed or removed while the output is
// written in it. False with the last error set when it cannot be opened.
bool openPlaceFolder(OutputPlace& place, const std::wstring& path) {
    const HANDLE folder = CreateFileW(folderPartOf(path).c_str(), FILE_LIST_DIRECTORY,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    place.directory = SystemHandle(reinterpret_cast<std::intptr_t>(folder));
    // Wine gives no final path longer than 260 units; the full path opened, which the open
    // folder keeps from being renamed, reaches the same folder.
    const std::wstring finalName = finalPathOf(folder);
    place.directoryName = utf8FromWide(finalName.empty() ? folderPartOf(path) : finalName);
    place.entry = utf8FromWide(lastPartOf(path));
    return true;
}

// What an existing name holds, from a handle open on it (links followed).
OutputPlace placeOfExisting(HANDLE file, const std::wstring& full) {
    OutputPlace place;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        // NUL, CON, COM1, a named pipe: opened again by its name to be written.
        place.kind = OutputKind::device;
        place.entry = utf8FromWide(full);
        return place;
    }
    if (!GetFileInformationByHandle(file, &information)) {
        return unreachable(errorNumberOf(GetLastError()));
    }
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return unreachable(EISDIR);
    }
    place.kind = OutputKind::file;
    place.identity = windows::identityOf(information);
    // An open for writing fails on a read-only file, whoever asks; so does this.
    place.writable = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    // The replacement goes to the file the name finally reaches (by the name itself when
    // the system gives no final path, as Wine does for one longer than 260 units).
    const std::wstring target = finalPathOf(file);
    if (!openPlaceFolder(place, target.empty() ? full : target)) {
        return unreachable(errorNumberOf(GetLastError()));
    }
    return place;
}

}  // namespace

OutputPlace findOutputPlace(const std::string& name) {
    const std::wstring typed = wideFromTyped(name);
    if (typed.empty()) {
        return unreachable(ENOENT);
    }
    const std::wstring full = fullPathOf(typed);
    if (full.empty()) {
        return unreachable(errorNumberOf(GetLastError()));
    }
    const HANDLE file = CreateFileW(full.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        OutputPlace place = placeOfExisting(file, full);
        CloseHandle(file);
        return place;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) {
        return unreachable(errorNumberOf(error));
    }
    OutputPlace place;
    place.kind = OutputKind::newFile;
    if (!openPlaceFolder(place, full)) {
        return unreachable(errorNumberOf(GetLastError()));
    }
    return place;
}

FileSharing sharingOf(std::FILE*) {
    return {};  // a file's access is its access list's, which an output keeps as it is
}

}  // namespace platform
