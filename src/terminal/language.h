// The language the command line speaks: Russian to a user who reads it, English to everyone
// else. Decided once at start-up and passed to whatever writes the command line's texts;
// the dialogue always speaks Russian.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "terminal/windows1251.h"

namespace terminal {

enum class Language { english, russian };

// The command line's language for this user (see platform/user_language.h). The system's
// reasons (platform::systemText) come in the same language from then on.
Language settleLanguage();

// English text: plain ASCII, which every console shows as it is. Any other byte is a
// compile error.
struct AsciiText {
    std::string_view text;

    template <std::size_t N>
    consteval AsciiText(const char (&ascii)[N]) : text(ascii, N - 1) {
        for (const char c : text) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                throw std::logic_error("an English text must be ASCII");
            }
        }
    }
};

// One of the command line's texts in both its languages.
struct Bilingual {
    AsciiText english;
    Windows1251Text russian;
};

// The text in `language`, in the console's encoding.
std::string inLanguage(const Bilingual& text, Language language);

}  // namespace terminal
