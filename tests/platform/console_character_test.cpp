// UTF-8 read one character at a time, as the console's encoding does where it is UTF-8:
// the length of each character, and which are controls a terminal could act on.
#include "platform/console_encoding.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct Utf8Case {
    const char* what;
    // A std::string rather than a pointer, so that the zero byte case can hold a byte that would
    // end a C string.
    std::string bytes;
    // Counts the first character alone: "\x1b[31m" has five bytes but expects 1.
    std::size_t length;
    bool control;
};

TEST(Utf8CharacterAt, TellsTheLengthAndTheControlsOfEachForm) {
    // Malformed forms expect length 1, and a lone 9b is still a control. The pair c2 9b decodes to
    // (2 << 6) | 0x1b = 0x9b, a C1 control; e0 82 9b spells the same value in three bytes, so it
    // is overlong. The literal "\xc2" "a" is split because the hex escape would otherwise take the
    // a as another digit.
    const Utf8Case cases[] = {
        {"a letter", "a", 1, false},
        {"escape", "\x1b[31m", 1, true},
        {"delete", "\x7f", 1, true},
        {"the zero byte", std::string(1, '\0'), 1, true},
        {"U+0080, the first C1 control", "\xc2\x80", 2, true},
        {"U+009B, the one-character escape", "\xc2\x9b[31m", 2, true},
        {"U+009D, the operating system command", "\xc2\x9d", 2, true},
        {"U+009F, the last C1 control", "\xc2\x9f", 2, true},
        {"U+00A0, no-break space", "\xc2\xa0", 2, false},
        {"Cyrillic zhe", "\xd0\xb6", 2, false},
        {"a three-byte character", "\xe2\x82\xac", 3, false},
        {"a four-byte character", "\xf0\x9f\x94\x91", 4, false},
        {"a lone continuation byte in the C1 range", "\x9b[31m", 1, true},
        {"a lone continuation byte past it", "\xa0", 1, false},
        {"a lead byte cut short", "\xc2", 1, false},
        {"a lead byte before no continuation",
         "\xc2"
         "a",
         1, false},
        {"an overlong escape", "\xc0\x9b", 1, false},
        {"an overlong U+009B", "\xe0\x82\x9b", 1, false},
        {"a surrogate", "\xed\xa0\x80", 1, false},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 1, false},
    };
    for (const Utf8Case& c : cases) {
        const platform::ConsoleCharacter character = platform::utf8CharacterAt(c.bytes);
        // These checks are not fatal, so one failing row does not hide the rows after it.
        EXPECT_EQ(character.length, c.length) << c.what;
        EXPECT_EQ(character.control, c.control) << c.what;
    }
}

}  // namespace
