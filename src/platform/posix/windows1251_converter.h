#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Windows-1251 to another encoding, byte by byte. Windows-1251 is a single-byte code page,
// so the whole conversion is a table of 256 entries, filled once: by iconv, or for UTF-8
// also from the code page's own table, for systems whose iconv lacks Windows-1251.
class Windows1251Converter {
  public:
    // nullopt when iconv does not know the target encoding.
    static std::optional<Windows1251Converter> to(const std::string& targetEncoding);

    // To UTF-8 without iconv: the same bytes as iconv's conversion.
    static Windows1251Converter toUtf8();

    // A character with no equivalent in the target becomes "?".
    std::string convert(std::string_view windows1251) const;

  private:
    std::array<std::string, 256> table_;
};

}  // namespace platform
