// The program's messages are held in Windows-1251, the code page they were written for.
// Sources are UTF-8, so each message is written in plain Cyrillic and converted to its
// Windows-1251 bytes at compile time; a character outside Windows-1251's Cyrillic and
// ASCII range is a compile error.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace terminal {

struct Windows1251Text {
    // Room for the longest message; a longer one does not compile.
    static constexpr std::size_t kCapacity = 128;

    std::array<char, kCapacity> bytes{};
    std::size_t size = 0;

    template <std::size_t N>
    consteval Windows1251Text(const char (&utf8)[N]) {
        for (std::size_t i = 0; i + 1 < N;) {
            if (size == kCapacity) {
                throw std::logic_error("message longer than Windows1251Text::kCapacity");
            }
            const auto lead = static_cast<unsigned char>(utf8[i]);
            if (lead < 0x80) {
                bytes[size++] = static_cast<char>(lead);
                i += 1;
                continue;
            }
            if ((lead & 0xE0) != 0xC0 || i + 2 >= N) {
                throw std::logic_error("only ASCII and two-byte UTF-8 sequences are expected");
            }
            const auto trail = static_cast<unsigned char>(utf8[i + 1]);
            const unsigned codePoint = (lead & 0x1Fu) << 6 | (trail & 0x3Fu);
            bytes[size++] = static_cast<char>(toWindows1251(codePoint));
            i += 2;
        }
    }

    constexpr operator std::string_view() const { return {bytes.data(), size}; }
    constexpr std::string_view view() const { return *this; }

  private:
    static consteval unsigned toWindows1251(unsigned codePoint) {
        if (codePoint >= 0x410 && codePoint <= 0x44F) {
            return 0xC0 + (codePoint - 0x410);  // А..я
        }
        if (codePoint == 0x401) {
            return 0xA8;  // Ё
        }
        if (codePoint == 0x451) {
            return 0xB8;  // ё
        }
        throw std::logic_error("character outside the Cyrillic range of Windows-1251");
    }
};

}  // namespace terminal
