/*
 * Reads back who may use a file, whether a typed name leads to something other than a folder, and
 * what a folder holds, with separate code for Windows and POSIX around a shared listing.
 * isOwnerOnly never looks at a file: it parses the text accessOf gave, so the two must change
 * together within each branch. A failed read travels as the text "<unknown>", which isOwnerOnly
 * answers with false.
 */
#include "file_access.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
// After windows.h.
#include <aclapi.h>
#include <sddl.h>

#include "platform/windows/wide_names.h"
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
    // Receives the TOKEN_USER and, behind it in the same block, the identifier its Sid pointer
    // leads to, so it must outlive the conversion below.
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
    // Points into the descriptor, so freeing the descriptor releases both.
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

// Asks for no access rights (0), which is enough to query attributes, so a file the user may not
// read still counts. Backup semantics let a folder open too; the attribute check then rules it
// out.
bool isExistingFile(const std::string& typedName) {
    // Opened, not asked for its attributes, which would describe a symbolic link itself.
    const HANDLE file = CreateFileW(platform::wideFromTyped(typedName).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return known && (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One foreign or non-allow entry fails the whole list, and a list with no entries fails as well,
// since the user must be seen to hold full access (FA). The system account (SY) is tolerated but
// does not count as the user.
bool isOwnerOnly(const std::string& access) {
    const std::string user = currentUserSid();
    if (access.rfind("D:", 0) != 0) {
        return false;
    }
    bool userHasAll = false;
    for (auto open = access.find('('); open != std::string::npos;
         open = access.find('(', open + 1)) {
        // For "D:(A;;FA;;;SY)", open is 2 and the bracket closes at 13, so the entry is the 10
        // characters "A;;FA;;;SY" and the trustee "SY".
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

bool isExistingFile(const std::string& typedName) {
    struct stat status {};
    return ::stat(typedName.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

std::string accessOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return "<unknown>";
    }
    char digits[8];
    // The mask keeps the set-id and sticky bits, so mode 04600 gives "4600" and is not owner-only.
    // The longest text, "7777", fits with its terminator.
    std::snprintf(digits, sizeof digits, "%o", static_cast<unsigned>(status.st_mode & 07777));
    return digits;
}

bool isOwnerOnly(const std::string& access) {
    return access == "600";
}

#endif

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no specified order; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test_support
