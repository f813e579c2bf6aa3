#include "folder_tree.h"

#include <windows.h>

#include <algorithm>

namespace windows_tests {

namespace {

// The form of a full path without the length limit.
std::wstring longForm(const std::filesystem::path& path) {
    // The prefix switches off the system's own path normalising, so a relative path must become
    // absolute first: C:\t then gives \\?\C:\t.
    const std::wstring full = std::filesystem::absolute(path).wstring();
    return full.rfind(L"\\\\?\\", 0) == 0 ? full : L"\\\\?\\" + full;
}

// Calls `visit` with each entry of `folder` but "." and "..".
template <typename Visit>
void forEachEntry(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..") {
            visit(name, entry.dwFileAttributes);
        }
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

void removeUnder(const std::wstring& folder) {
    forEachEntry(folder, [&](const std::wstring& name, DWORD attributes) {
        const std::wstring path = folder + L"\\" + name;
        // Read-only and hidden files made by a test go like any other.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // A link to a folder carries both attributes. Descending into it would delete the files of
        // its target, so it takes the other branch.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
            removeUnder(path);
        } else if (!DeleteFileW(path.c_str())) {
            RemoveDirectoryW(path.c_str());  // a link to a folder
        }
    });
    // Comes last because RemoveDirectoryW takes only an empty folder.
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    forEachEntry(longForm(folder), [&](const std::wstring& name, DWORD) {
        names.push_back(std::filesystem::path(name).string());
    });
    // The system promises no order, and callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string contentsOf(const std::filesystem::path& file) {
    const HANDLE handle =
        CreateFileW(longForm(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return "<missing>";
    }
    std::string bytes;
    char buffer[256];
    DWORD got = 0;
    // At the end of the file ReadFile succeeds with zero bytes, hence the second condition.
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(handle);
    return bytes;
}

void removeTree(const std::filesystem::path& folder) {
    removeUnder(longForm(folder));
}

}  // namespace windows_tests
