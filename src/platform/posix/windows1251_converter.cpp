#include "platform/posix/windows1251_converter.h"

#include <cstdint>

#include <iconv.h>

namespace platform {

namespace {

// The characters of bytes 0x80 to 0xBF (Unicode code points); 0x98 has none. From 0xC0 on,
// the code page holds А to я in order.
constexpr std::uint16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

std::string utf8Of(std::uint32_t codePoint) {
    std::string bytes;
    if (codePoint < 0x80) {
        bytes += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        bytes += static_cast<char>(0xC0 | codePoint >> 6);
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        bytes += static_cast<char>(0xE0 | codePoint >> 12);
        bytes += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
    return bytes;
}

}  // namespace

Windows1251Converter Windows1251Converter::toUtf8() {
    Windows1251Converter converter;
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        const std::uint32_t codePoint = byte < 0x80   ? byte
                                        : byte < 0xC0 ? kUpperHalf[byte - 0x80]
                                                      : 0x0410 + (byte - 0xC0);
        converter.table_[byte] = codePoint == 0 && byte != 0 ? "?" : utf8Of(codePoint);
    }
    return converter;
}

std::optional<Windows1251Converter> Windows1251Converter::to(const std::string& targetEncoding) {
    iconv_t descriptor = iconv_open(targetEncoding.c_str(), "WINDOWS-1251");
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    Windows1251Converter converter;
    for (unsigned byte = 0; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        char out[16];
        char* inAt = &in;
        char* outAt = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
        const std::size_t result = iconv(descriptor, &inAt, &inLeft, &outAt, &outLeft);
        // Finish any shift sequence the target may need after the character.
        const bool converted =
            result != static_cast<std::size_t>(-1) &&
            iconv(descriptor, nullptr, nullptr, &outAt, &outLeft) != static_cast<std::size_t>(-1);
        converter.table_[byte] = converted ? std::string(out, outAt) : std::string("?");
    }
    iconv_close(descriptor);
    return converter;
}

std::string Windows1251Converter::convert(std::string_view windows1251) const {
    std::string text;
    text.reserve(windows1251.size() * 2);
    for (const char c : windows1251) {
        text += table_[static_cast<unsigned char>(c)];
    }
    return text;
}

}  // namespace platform
