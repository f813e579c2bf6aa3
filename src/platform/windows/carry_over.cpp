#include "platform/windows/carry_over.h"

#include <aclapi.h>

#include <cerrno>
#include <vector>

#include "platform/windows/error_numbers.h"
#include "platform/windows/output_internals.h"

namespace platform::windows {

namespace {

// What Windows keeps per file besides its access list: a hidden or system file stays one.
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

Status keepAttributes(HANDLE to, DWORD kept) {
    if (kept == 0) {
        return {};
    }
    FILE_BASIC_INFO basic{};  // times of zero are left as they are
    if (!GetFileInformationByHandleEx(to, FileBasicInfo, &basic, sizeof basic)) {
        return failureOf(Step::carryOver, GetLastError());
    }
    basic.FileAttributes = (basic.FileAttributes & ~FILE_ATTRIBUTE_NORMAL) | kept;
    if (!SetFileInformationByHandle(to, FileBasicInfo, &basic, sizeof basic)) {
        return failureOf(Step::carryOver, GetLastError());
    }
    return {};
}

// The replaced file's access list and attributes, read through a handle that is checked
// to reach the file found.
Status takeOverFrom(const OutputPlace& place, HANDLE to) {
    const HANDLE old = CreateFileW(
        pathOf(place).c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (old == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? Failure{Step::changed, EEXIST}
                                             : failureOf(Step::carryOver, error);
    }
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(old, &information) ||
        identityOf(information) != place.identity) {
        CloseHandle(old);
        return Failure{Step::changed, EEXIST};
    }
    DWORD size = 0;
    GetKernelObjectSecurity(old, DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<BYTE> descriptor(size);
    const bool copied =
        size != 0 &&
        GetKernelObjectSecurity(old, DACL_SECURITY_INFORMATION, descriptor.data(), size, &size) &&
        SetKernelObjectSecurity(to, DACL_SECURITY_INFORMATION, descriptor.data());
    const DWORD error = GetLastError();
    CloseHandle(old);
    if (!copied) {
        return failureOf(Step::carryOver, error);
    }
    return keepAttributes(to, information.dwFileAttributes & kKeptAttributes);
}

// A new output: the owner-only list gives way to what the folder hands down.
Status inheritFromFolder(HANDLE to) {
    ACL empty;
    if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) {
        return failureOf(Step::carryOver, GetLastError());
    }
    const DWORD error = SetSecurityInfo(
        to, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, &empty, nullptr);
    if (error != ERROR_SUCCESS) {
        return failureOf(Step::carryOver, error);
    }
    return {};
}

}  // namespace

Status giveAccessRules(const OutputPlace& place, HANDLE to, OutputAccess access) {
    if (access == OutputAccess::ownerOnly) {
        return {};
    }
    return place.kind == OutputKind::file ? takeOverFrom(place, to) : inheritFromFolder(to);
}

}  // namespace platform::windows
