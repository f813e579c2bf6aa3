/*
 * Reports a finding and aborts, and makes raw input bytes printable for its text.
 */
#include "findings.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void finding(std::string_view heading, const std::string& what, const std::string& context) {
    std::fprintf(stderr, "\n== %.*s: %s\n%s", static_cast<int>(heading.size()), heading.data(),
                 what.c_str(), context.c_str());
    std::abort();
}

std::string escapedForReport(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is escaped too, as \x5c, so input that spells out \x00 as four characters
        // can't pass for a real zero byte.
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            text += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        }
    }
    return text;
}

}  // namespace fuzz
