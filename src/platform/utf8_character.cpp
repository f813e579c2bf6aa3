// UTF-8 read one character at a time, the same on every system: a console switched to
// UTF-8 (Windows' code page 65001), a UTF-8 locale, or a locale of plain ASCII, whose
// terminal is far more often UTF-8 than anything else.
#include "platform/console_encoding.h"

namespace platform {

namespace {

bool isC0OrDelete(unsigned codePoint) {
    return codePoint < 0x20 || codePoint == 0x7F;
}

bool isC1(unsigned codePoint) {
    return codePoint >= 0x80 && codePoint <= 0x9F;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0u) == 0x80u;
}

ConsoleCharacter noCharacter(unsigned char byte) {
    return {1, isC1(byte)};
}

}  // namespace

ConsoleCharacter utf8CharacterAt(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes.front());
    if (lead < 0x80) {
        return {1, isC0OrDelete(lead)};
    }
    // The lead byte gives the length and the smallest code point that length may carry:
    // a longer form of a smaller one (C0 9B for U+001B) is no character, only a disguise.
    std::size_t length = 0;
    unsigned codePoint = 0;
    unsigned smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07u, smallest = 0x10000;
    } else {
        return noCharacter(lead);
    }
    if (bytes.size() < length) {
        return noCharacter(lead);
    }
    for (std::size_t at = 1; at < length; ++at) {
        const auto next = static_cast<unsigned char>(bytes[at]);
        if (!isContinuation(next)) {
            return noCharacter(lead);
        }
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return noCharacter(lead);
    }
    return {length, isC1(codePoint)};
}

}  // namespace platform
