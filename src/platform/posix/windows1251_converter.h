#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Windows-1251 to another encoding, byte by byte. Windows-1251 is a single-byte code page,
// so the whole conversion is a table of 256 entries, filled by iconv once.
class Windows1251Converter {
  public:
    // nullopt when iconv does not know the target encoding.
    static std::optional<Windows1251Converter> to(const std::string& targetEncoding);

    // When iconv cannot convert from Windows-1251 at all: ASCII stays as it is, every
    // other byte becomes "?". The texts stay readable in part, and nothing fails.
    static Windows1251Converter asciiOnly();

    // A character with no equivalent in the target becomes "?".
    std::string convert(std::string_view windows1251) const;

  private:
    std::array<std::string, 256> table_;
};

}  // namespace platform
