#include "platform/posix/windows1251_converter.h"

#include <iconv.h>

namespace platform {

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

Windows1251Converter Windows1251Converter::asciiOnly() {
    Windows1251Converter converter;
    for (unsigned byte = 0; byte < 256; ++byte) {
        converter.table_[byte] = byte < 0x80 ? std::string(1, static_cast<char>(byte)) : "?";
    }
    return converter;
}

// Every message the program shows passes through here, a menu many times over: the length
// is counted first and the bytes copied into a string allocated once, without a call to
// append per character.
std::string Windows1251Converter::convert(std::string_view windows1251) const {
    std::size_t length = 0;
    for (const char c : windows1251) {
        length += table_[static_cast<unsigned char>(c)].size();
    }
    std::string text(length, '\0');
    char* at = text.data();
    for (const char c : windows1251) {
        for (const char byte : table_[static_cast<unsigned char>(c)]) {
            *at++ = byte;
        }
    }
    return text;
}

}  // namespace platform
