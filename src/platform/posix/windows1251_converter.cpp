/*
 * Works out once what each of the 256 Windows-1251 bytes becomes in the target encoding, then
 * converts text by lookup alone, without iconv. Both factories fill table_ first and call
 * fillSlots last, since the slots are copied from it. convert uses the slots when every entry fits
 * in one, and the strings otherwise.
 */
#include "platform/posix/windows1251_converter.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>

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
        // iconv moved outAt past what it wrote, so the entry runs from out to outAt: for UTF-8,
        // byte 0xC0 gives the two bytes D0 90.
        converter.table_[byte] = converted ? std::string(out, outAt) : std::string("?");
    }
    iconv_close(descriptor);
    converter.fillSlots();
    return converter;
}

Windows1251Converter Windows1251Converter::asciiOnly() {
    Windows1251Converter converter;
    for (unsigned byte = 0; byte < 256; ++byte) {
        converter.table_[byte] = byte < 0x80 ? std::string(1, static_cast<char>(byte)) : "?";
    }
    converter.fillSlots();
    return converter;
}

void Windows1251Converter::fillSlots() {
    slotsHoldAll_ = true;
    for (std::size_t byte = 0; byte < table_.size(); ++byte) {
        const std::string& converted = table_[byte];
        slotsHoldAll_ = slotsHoldAll_ && converted.size() <= kSlotBytes;
        // Cutting the length keeps the copy inside the slot; slotsHoldAll_ is then false, and
        // convert reads table_ instead.
        lengths_[byte] = static_cast<unsigned char>(std::min(converted.size(), kSlotBytes));
        std::copy_n(converted.begin(), lengths_[byte], slots_[byte].begin());
    }
}

std::string Windows1251Converter::convert(std::string_view windows1251) const {
    if (!slotsHoldAll_) {
        std::string text;
        for (const char c : windows1251) {
            text += table_[static_cast<unsigned char>(c)];
        }
        return text;
    }
    // Room for a whole slot after the last character; cut to the real length at the end.
    std::string text(windows1251.size() * kSlotBytes, '\0');
    char* at = text.data();
    for (const char c : windows1251) {
        const auto byte = static_cast<unsigned char>(c);
        // The copy is a whole slot whatever the length, and the next one overwrites the surplus:
        // after lengths 1 and 2, the writes began at 0 and 1 and the text ends at 3.
        std::memcpy(at, slots_[byte].data(), kSlotBytes);
        at += lengths_[byte];
    }
    text.resize(static_cast<std::size_t>(at - text.data()));
    return text;
}

}  // namespace platform
