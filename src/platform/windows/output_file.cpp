// Output files on Windows. The pending file is created owner-only (a protected access list
// that admits the user alone); a replacement takes the replaced file's access list before
// it moves in place, a new output the one its folder hands down, as a file made there
// directly would. Links are followed to the file they finally reach, as the system does.
#include "platform/output_steps.h"

#include <aclapi.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "platform/windows/wide_names.h"

namespace platform {

// Defined with the console's interrupt handling (files.cpp).
void removeOnInterrupt(const std::string& pendingPath);

namespace {

// How a commit ended, before it becomes a Status.
enum class CommitResult { kDone, kTargetChanged, kFailed };

void discardPending(PendingOutput& pending);

}  // namespace

DirectoryHandle::~DirectoryHandle() {
    if (value_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(value_));
    }
}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        if (value_ != -1) {
            CloseHandle(reinterpret_cast<HANDLE>(value_));
        }
        value_ = other.value_;
        other.value_ = -1;
    }
    return *this;
}

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int errnoFrom(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_CANT_RESOLVE_FILENAME:
            return ELOOP;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

bool isSeparator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

std::wstring directoryPartOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) {
        // "C:name" lies in the current directory of drive C.
        return path.size() >= 2 && path[1] == L':' ? path.substr(0, 2) + L"." : L".";
    }
    // Keep the separator of a root ("\", "C:\") so that it stays a root.
    const bool root = slash == 0 || (slash == 2 && path[1] == L':') ||
                      (slash > 0 && isSeparator(path[slash - 1]));
    return path.substr(0, root ? slash + 1 : slash);
}

std::wstring lastPartOf(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    std::wstring last = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (slash == std::wstring::npos && path.size() >= 2 && path[1] == L':') {
        last = path.substr(2);
    }
    return last;
}

std::wstring joined(const std::wstring& directory, const std::wstring& entry) {
    return !directory.empty() && isSeparator(directory.back()) ? directory + entry
                                                               : directory + L"\\" + entry;
}

std::wstring pathOf(const OutputPlace& place) {
    return joined(wideFromUtf8(place.directoryName), wideFromUtf8(place.entry));
}

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information) {
    return FileIdentity{
        information.dwVolumeSerialNumber,
        (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
}

// What `path` holds now, without following a link there.
std::optional<BY_HANDLE_FILE_INFORMATION> informationAt(const std::wstring& path,
                                                        DWORD access = 0) {
    const HANDLE file =
        CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (!known) {
        return std::nullopt;
    }
    return information;
}

// Opened with read access and without sharing deletion, so that the directory cannot be
// renamed or removed while the output is written in it.
HANDLE openDirectory(const std::wstring& name) {
    return CreateFileW(name.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

OutputPlace unreachable(int error) {
    OutputPlace place;
    place.kind = OutputKind::kUnreachable;
    place.error = error;
    return place;
}

// Fills in the directory of a place that is to be written.
bool openPlaceDirectory(OutputPlace& place, const std::wstring& directory,
                        const std::wstring& entry) {
    const HANDLE handle = openDirectory(directory);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    place.directory = DirectoryHandle(reinterpret_cast<std::intptr_t>(handle));
    place.directoryName = utf8FromWide(directory);
    place.entry = utf8FromWide(entry);
    return true;
}

// The path of the file an open handle reaches, links and junctions resolved.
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

}  // namespace

OutputPlace findOutputPlace(const std::string& name) {
    const std::wstring wide = wideFromTyped(name);
    if (wide.empty()) {
        return unreachable(ENOENT);
    }
    const HANDLE file = CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            return unreachable(errnoFrom(error));
        }
        OutputPlace place;
        place.kind = OutputKind::kNew;
        if (!openPlaceDirectory(place, directoryPartOf(wide), lastPartOf(wide))) {
            return unreachable(errnoFrom(GetLastError()));
        }
        return place;
    }
    OutputPlace place;
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileType(file) != FILE_TYPE_DISK) {
        // NUL, CON, COM1, a named pipe: opened again by the typed name to be written.
        place.kind = OutputKind::kDevice;
        place.entry = utf8FromWide(wide);
    } else if (!GetFileInformationByHandle(file, &information)) {
        place = unreachable(errnoFrom(GetLastError()));
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        place.kind = OutputKind::kDirectory;
        place.error = EISDIR;
    } else {
        place.kind = OutputKind::kFile;
        place.identity = identityOf(information);
        // An open for writing fails on a read-only file, whoever asks; so does this.
        place.writable = (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
        // The replacement goes to the file the name finally reaches, so a link survives it.
        const std::wstring target = finalPathOf(file);
        if (target.empty() ||
            !openPlaceDirectory(place, directoryPartOf(target), lastPartOf(target))) {
            place = unreachable(errnoFrom(GetLastError()));
        }
    }
    CloseHandle(file);
    return place;
}

// --- Writing the pending output -----------------------------------------------------------

namespace {

// A security descriptor that admits the user running the program alone: a protected access
// list (nothing inherited from the folder) with one entry, full access for the user.
class OwnerOnly {
  public:
    bool build() {
        HANDLE token;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return false;
        }
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        user_.resize(size);
        const bool known =
            size != 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
        CloseHandle(token);
        if (!known) {
            return false;
        }
        const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
        list_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
        auto* list = reinterpret_cast<ACL*>(list_.data());
        return InitializeAcl(list, static_cast<DWORD>(list_.size()), ACL_REVISION) &&
               AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
               InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
               SetSecurityDescriptorDacl(&descriptor_, TRUE, list, FALSE) &&
               SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }

    SECURITY_ATTRIBUTES* attributes() {
        attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, &descriptor_, FALSE};
        return &attributes_;
    }

  private:
    std::vector<BYTE> user_;
    std::vector<BYTE> list_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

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

HANDLE handleOf(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

bool createPending(const OutputPlace& place, PendingOutput& pending) {
    if (place.kind != OutputKind::kNew && place.kind != OutputKind::kFile) {
        errno = EINVAL;
        return false;
    }
    OwnerOnly ownerOnly;
    if (!ownerOnly.build()) {
        errno = EACCES;
        return false;
    }
    // The target's name with a suffix saying whose it is, in the target's directory.
    // CREATE_NEW makes the file only if nothing (file, directory or link) has that name,
    // so an existing file is never opened; a taken name moves on to the next number.
    // The name part is shortened so that the whole stays within the 255-unit limit of one
    // file name.
    constexpr std::size_t kMaxNamePart = 200;
    std::wstring base = wideFromUtf8(place.entry);
    if (base.size() > kMaxNamePart) {
        base.resize(kMaxNamePart);
    }
    static unsigned counter = 0;
    const std::wstring stem = base + L".ideacrypt-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    const std::wstring directory = wideFromUtf8(place.directoryName);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring entry = stem + std::to_wstring(counter++) + L".tmp";
        const std::wstring path = joined(directory, entry);
        // No other process may open it while it is written; deletion is shared so that
        // the console handler can remove it even while it is open.
        const HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE | READ_CONTROL | WRITE_DAC, FILE_SHARE_DELETE,
                        ownerOnly.attributes(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            errno = errnoFrom(error);
            return false;
        }
        BY_HANDLE_FILE_INFORMATION information;
        const bool known = GetFileInformationByHandle(file, &information) != 0;
        std::FILE* stream = known ? streamFor(file) : nullptr;
        if (stream == nullptr) {
            if (!known) {
                CloseHandle(file);
            }
            DeleteFileW(path.c_str());
            errno = EIO;
            return false;
        }
        pending =
            PendingOutput{stream, utf8FromWide(entry), utf8FromWide(path), identityOf(information)};
        return true;
    }
    errno = EEXIST;
    return false;
}

std::FILE* openDevice(const OutputPlace& place) {
    if (place.kind != OutputKind::kDevice) {
        errno = EINVAL;
        return nullptr;
    }
    const HANDLE file = CreateFileW(wideFromUtf8(place.entry).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        errno = errnoFrom(GetLastError());
        return nullptr;
    }
    // A file on a disk put there meanwhile would be overwritten in place.
    if (GetFileType(file) == FILE_TYPE_DISK) {
        CloseHandle(file);
        errno = EEXIST;
        return nullptr;
    }
    return streamFor(file);
}

// --- Committing ------------------------------------------------------------------------------

namespace {

// What Windows keeps per file besides its access list: a hidden or system file stays one.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The replaced file's access list onto the pending file, as it is (inherited entries and
// protection included).
CommitResult takeAccessOf(const OutputPlace& place, HANDLE to, DWORD& keptAttributes) {
    const HANDLE old =
        CreateFileW(pathOf(place).c_str(), READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (old == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? CommitResult::kTargetChanged
                                                      : CommitResult::kFailed;
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(old, &information) ||
        identityOf(information) != place.identity) {
        CloseHandle(old);
        return CommitResult::kTargetChanged;
    }
    keptAttributes = information.dwFileAttributes & kKeptAttributes;
    DWORD size = 0;
    GetKernelObjectSecurity(old, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<BYTE> descriptor(size);
    const bool copied =
        size != 0 &&
        GetKernelObjectSecurity(old, DACL_SECURITY_INFORMATION, descriptor.data(), size, &size) &&
        SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION, descriptor.data());
    CloseHandle(old);
    return copied ? CommitResult::kDone : CommitResult::kFailed;
}

// A new output: the owner-only list gives way to what the folder hands down.
CommitResult inheritFromFolder(HANDLE to) {
    ACL empty;
    if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) {
        return CommitResult::kFailed;
    }
    return SetSecurityInfo(to, SE_FILE_OBJECT,
                           DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                           nullptr, nullptr, &empty, nullptr) == ERROR_SUCCESS
               ? CommitResult::kDone
               : CommitResult::kFailed;
}

CommitResult setAccess(const OutputPlace& place, HANDLE to, OutputAccess access,
                       DWORD& keptAttributes) {
    if (access == OutputAccess::kOwnerOnly) {
        return CommitResult::kDone;
    }
    return place.kind == OutputKind::kFile ? takeAccessOf(place, to, keptAttributes)
                                           : inheritFromFolder(to);
}

CommitResult move(const OutputPlace& place, const PendingOutput& pending) {
    const std::wstring target = pathOf(place);
    DWORD flags = MOVEFILE_WRITE_THROUGH;  // returns once the move is on the disk
    if (place.kind == OutputKind::kFile) {
        const auto now = informationAt(target);
        if (!now || identityOf(*now) != place.identity) {
            return CommitResult::kTargetChanged;
        }
        flags |= MOVEFILE_REPLACE_EXISTING;
    }
    if (MoveFileExW(wideFromUtf8(pending.path).c_str(), target.c_str(), flags)) {
        return CommitResult::kDone;
    }
    const DWORD error = GetLastError();
    errno = errnoFrom(error);
    // Without the replace flag, an existing name refuses the move: it appeared meanwhile.
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS
               ? CommitResult::kTargetChanged
               : CommitResult::kFailed;
}

}  // namespace

CommitResult commitPending(PendingOutput& pending, const OutputPlace& place, OutputAccess access) {
    const HANDLE handle = handleOf(pending.stream);
    DWORD keptAttributes = 0;
    CommitResult result = std::fflush(pending.stream) == 0
                              ? setAccess(place, handle, access, keptAttributes)
                              : CommitResult::kFailed;
    // Before the move: a power cut after it must find the data, not an empty file.
    if (result == CommitResult::kDone && !FlushFileBuffers(handle)) {
        errno = errnoFrom(GetLastError());
        result = CommitResult::kFailed;
    }
    const bool closed = std::fclose(pending.stream) == 0;
    pending.stream = nullptr;
    if (result == CommitResult::kDone && !closed) {
        result = CommitResult::kFailed;
    }
    if (result == CommitResult::kDone && keptAttributes != 0 &&
        !SetFileAttributesW(wideFromUtf8(pending.path).c_str(), keptAttributes)) {
        result = CommitResult::kFailed;
    }
    if (result == CommitResult::kDone) {
        result = move(place, pending);
    }
    if (result != CommitResult::kDone) {
        const int error = errno;
        discardPending(pending);
        errno = error;
        return result;
    }
    pending.entry.clear();
    pending.path.clear();
    return CommitResult::kDone;
}

namespace {

void discardPending(PendingOutput& pending) {
    if (pending.stream != nullptr) {
        std::fclose(pending.stream);
        pending.stream = nullptr;
    }
    if (!pending.path.empty()) {
        const std::wstring path = wideFromUtf8(pending.path);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
        pending.entry.clear();
        pending.path.clear();
    }
}

}  // namespace

// --- The steps, as output_steps.h has them ------------------------------------------------

Status createPendingOutput(const OutputPlace& place, PendingOutput& pending) {
    // Removal on interrupt goes by the pending file's path here: the console's handler runs
    // on a thread of its own and deletes a file that is still open (FILE_SHARE_DELETE).
    if (!createPending(place, pending)) {
        return Failure{OutputStep::kOpen, errno};
    }
    removeOnInterrupt(pending.path);
    return {};
}

Status openDeviceOutput(const OutputPlace& place, std::FILE*& stream) {
    stream = openDevice(place);
    if (stream == nullptr) {
        return Failure{errno == EEXIST ? OutputStep::kChanged : OutputStep::kOpen, errno};
    }
    return {};
}

Status commitPendingOutput(PendingOutput& pending, const OutputPlace& place, OutputAccess access) {
    errno = 0;
    const CommitResult result = commitPending(pending, place, access);
    const int error = errno != 0 ? errno : EIO;
    removeOnInterrupt({});
    switch (result) {
        case CommitResult::kDone:
            return {};
        case CommitResult::kTargetChanged:
            return Failure{OutputStep::kChanged, EEXIST};
        case CommitResult::kFailed:
            break;
    }
    return Failure{OutputStep::kReplace, error};
}

void discardPendingOutput(PendingOutput& pending, const OutputPlace&) {
    discardPending(pending);
    removeOnInterrupt({});
}

}  // namespace platform
