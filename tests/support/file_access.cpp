#include "file_access.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>

#include <cstdio>
#endif

namespace test_support {

#ifdef _WIN32

std::string currentUserSid() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return "<no token>";
    }
    BYTE user[512];
    DWORD size = 0;
    const bool known = GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    CloseHandle(token);
    LPSTR sid = nullptr;
    if (!known || !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid)) {
        return "<no user>";
    }
    const std::string text = sid;
    LocalFree(sid);
    return text;
}

std::string accessOf(const std::filesystem::path& path) {
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
        return "<unknown>";
    }
    LPSTR text = nullptr;
    std::string result = "<unknown>";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        result = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return result;
}

bool isOwnerOnly(const std::string& access) {
    const std::string user = currentUserSid();
    if (access.rfind("D:", 0) != 0) {
        return false;
    }
    bool userHasAll = false;
    for (auto open = access.find('('); open != std::string::npos;
         open = access.find('(', open + 1)) {
        const std::string entry = access.substr(open + 1, access.find(')', open) - open - 1);
        const std::string trustee = entry.substr(entry.find_last_of(';') + 1);
        if (entry.rfind("A;", 0) != 0 || (trustee != user && trustee != "SY")) {
            return false;
        }
        userHasAll = userHasAll || (trustee == user && entry.find(";FA;") != std::string::npos);
    }
    return userHasAll;
}

#else

std::string accessOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "<unknown>";
    }
    char digits[8];
    std::snprintf(digits, sizeof digits, "%o", static_cast<unsigned>(status.st_mode & 07777));
    return digits;
}

bool isOwnerOnly(const std::string& access) {
    return access == "600";
}

#endif

}  // namespace test_support
