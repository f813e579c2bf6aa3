#pragma once

#include <array>
#include <cstddef>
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
    // The table again as fixed slots, so that converting copies 8 bytes per character and
    // advances by the length, with no call per character: every menu passes through here.
    static constexpr std::size_t kSlotBytes = 8;
    void fillSlots();

    std::array<std::string, 256> table_;
    std::array<std::array<char, kSlotBytes>, 256> slots_{};
    std::array<unsigned char, 256> lengths_{};
    bool slotsHoldAll_ = false;  // false when some character converts to more than 8 bytes
};

}  // namespace platform
