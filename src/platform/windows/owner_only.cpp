/*
 * Turns the process token's user SID into an access list and a descriptor for creating files;
 * build() must succeed before attributes() is used, and the result points into this object, which
 * must outlive its use unmoved.
 */
#include "platform/windows/owner_only.h"

namespace platform::windows {

bool OwnerOnly::build() {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return false;
    }
    DWORD size = 0;
    // Expected to fail: it only reports the size needed, and size stays 0 if even that is
    // unavailable.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const bool known =
        size != 0 && GetTokenInformation(token, TokenUser, user_.data(), size, &size);
    // Read before CloseHandle, which may overwrite it.
    const DWORD error = GetLastError();
    CloseHandle(token);
    if (!known) {
        SetLastError(error);
        return false;
    }
    const PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    // ACCESS_ALLOWED_ACE already includes the SID's first four bytes, so a 28-byte SID gets 8 + 12
    // + 28 = 48 bytes where 44 suffice.
    list_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid));
    auto* list = reinterpret_cast<ACL*>(list_.data());
    return InitializeAcl(list, static_cast<DWORD>(list_.size()), ACL_REVISION) &&
           AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
           InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, list, FALSE) &&
           SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

SECURITY_ATTRIBUTES* OwnerOnly::attributes() {
    attributes_ = SECURITY_ATTRIBUTES{sizeof attributes_, &descriptor_, FALSE};
    return &attributes_;
}

}  // namespace platform::windows
