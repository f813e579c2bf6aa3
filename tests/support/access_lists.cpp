/*
 * Packs access entries into the bytes an extended attribute holds, and reads an attribute back as
 * raw bytes for comparison.
 */
#include "access_lists.h"

#include <sys/xattr.h>

namespace test_support {

std::string accessList(const std::vector<AccessEntry>& entries) {
    std::string bytes;
    // Lowest byte first whatever the machine's own order: put(2, 4) appends 02 00 00 00.
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes += static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    put(2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(tag, 2);
        put(permissions, 2);
        put(id, 4);
    }
    return bytes;
}

std::optional<std::string> attribute(const std::filesystem::path& path, const char* name) {
    std::string value(4096, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size < 0) {
        return std::nullopt;
    }
    // Cut by the returned size, not at a zero byte, since zeros are part of the value.
    value.resize(static_cast<std::size_t>(size));
    return value;
}

}  // namespace test_support
