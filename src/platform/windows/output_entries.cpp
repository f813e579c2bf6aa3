// Entries of the place's folder, reached by their final paths.
#include "platform/windows/output_internals.h"

#include "platform/windows/pending_output.h"
#include "platform/windows/wide_names.h"

namespace platform::windows {

std::wstring joined(const std::wstring& folder, const std::wstring& entry) {
    // The empty test must come first, since back() on an empty string is undefined. "C:\" and "a"
    // give "C:\a"; "C:\out" and "a" give "C:\out\a".
    return !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')
               ? folder + entry
               : folder + L"\\" + entry;
}

std::wstring pathOf(const OutputPlace& place) {
    return joined(wideFromUtf8(place.directoryName), wideFromUtf8(place.entry));
}

std::wstring pathOf(const PendingOutput& pending) {
    return wideFromUtf8(pending.path);
}

std::optional<FileIdentity> identityAt(const std::wstring& path) {
    // Backup semantics let a directory be opened too, and the reparse flag identifies a link
    // itself rather than the file it leads to.
    const HANDLE file =
        CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    // Every failure to open ends here, not just a missing name, so an empty result does not prove
    // that the name is free.
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    return identityOf(information);
}

bool removeIfStill(const std::wstring& path, const FileIdentity& identity) {
    // Shared in every way: the pending file may still be open for writing (it shares
    // deletion for this), and then goes when that handle closes too.
    const HANDLE file = CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    FILE_DISPOSITION_INFO disposition{TRUE};
    // The identity is compared and the deletion requested through the same handle, so a file that
    // takes the name in between is not the one deleted. The && order matters: a file with another
    // identity is never marked.
    const bool removed = GetFileInformationByHandle(file, &information) != 0 &&
                         identityOf(information) == identity &&
                         SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                    sizeof disposition) != 0;
    // The mark takes effect once the last handle to the file closes.
    CloseHandle(file);
    return removed;
}

}  // namespace platform::windows
