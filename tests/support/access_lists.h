// POSIX access control lists as the kernel keeps them in extended attributes, for tests
// that set one (as the acl package's setfacl would) or read one back, without libacl.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace test_support {

// One entry: tag (ACL_USER_OBJ 0x01, ACL_USER 0x02, ACL_GROUP_OBJ 0x04, ACL_GROUP 0x08,
// ACL_MASK 0x10, ACL_OTHER 0x20), permissions (r 4, w 2, x 1) and the user or group id
// (0xffffffff for entries that name none).
using AccessEntry = std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>;

// The list in the form system.posix_acl_access and system.posix_acl_default take: version
// 2, then each entry little-endian; the entries must come sorted by tag and id.
std::string accessList(const std::vector<AccessEntry>& entries);

// The value of the extended attribute `name` of `path`; nothing when it has none.
std::optional<std::string> attribute(const std::filesystem::path& path, const char* name);

}  // namespace test_support
