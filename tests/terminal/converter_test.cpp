/*
 * Checks the texts the program shows, first as they are held in Windows-1251 and then as converted
 * for a console. The expected bytes are written out as escapes, so the results do not depend on
 * the encoding of this source or of the machine's terminal. Characters that a target lacks and an
 * unknown target are covered at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/posix/windows1251_converter.h"
#include "terminal/messages.h"

namespace {

using terminal::Windows1251Text;

// EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A refused
// encoding fails the test and gives an empty string.
std::string convert(const char* target, std::string_view windows1251) {
    const auto converter = platform::Windows1251Converter::to(target);
    EXPECT_TRUE(converter.has_value()) << target;
    return converter ? converter->convert(windows1251) : std::string();
}

TEST(Messages, BannerAndMenuHaveTheirWindows1251Lengths) {
    const std::size_t lengths[] = {36, 77, 79, 79, 79, 78, 1, 9, 16, 17, 11};
    // ASSERT ends the test here on a different count, so the loop never indexes past either array.
    ASSERT_EQ(std::size(terminal::msg::kBanner), std::size(lengths));
    for (std::size_t i = 0; i < std::size(lengths); ++i) {
        EXPECT_EQ(terminal::msg::kBanner[i].size, lengths[i]) << "banner line " << i + 1;
    }
}

TEST(Messages, AreHeldInWindows1251) {
    // "Ключ" is CA EB FE F7 in Windows-1251; Ё and ё sit apart from the other letters.
    constexpr Windows1251Text key = " 1. Ключ\n";
    EXPECT_EQ(key.view(), "\x20\x31\x2e\x20\xca\xeb\xfe\xf7\x0a");
    constexpr Windows1251Text yo = "АЯаяЁё";
    // The ends of both alphabets are checked: А to Я is C0 to DF and а to я is E0 to FF, while Ё
    // is A8 and ё is B8.
    EXPECT_EQ(yo.view(), "\xc0\xdf\xe0\xff\xa8\xb8");
}

struct Target {
    const char* encoding;
    std::string menu;  // the four menu lines and the prompt, converted
};

TEST(Converter, MenuInUtf8AndSingleByteConsoleEncodings) {
    std::string windows1251;
    // Indexes 7 to 10 are the menu lines, of 9, 16, 17 and 11 bytes; the last has two line ends.
    for (std::size_t i = 7; i < 11; ++i) {
        windows1251 += terminal::msg::kBanner[i].view();
    }
    windows1251 += terminal::msg::kEnterItem.view();

    // Each Cyrillic letter takes two bytes in UTF-8 and one in the others: К is D0 9A, then EB in
    // KOI8-R and 8A in CP866.
    const Target targets[] = {
        {"UTF-8",
         " 1. \xd0\x9a\xd0\xbb\xd1\x8e\xd1\x87\n"
         " 2. \xd0\x97\xd0\xb0\xd1\x88\xd0\xb8\xd1\x84\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb0\xd1\x82"
         "\xd1\x8c\n"
         " 3. \xd0\xa0\xd0\xb0\xd1\x81\xd1\x88\xd0\xb8\xd1\x84\xd1\x80\xd0\xbe\xd0\xb2\xd0\xb0"
         "\xd1\x82\xd1\x8c\n"
         " 4. \xd0\x92\xd1\x8b\xd0\xb9\xd1\x82\xd0\xb8\n\n"
         "\xd0\x92\xd0\xb2\xd0\xb5\xd0\xb4\xd0\xb8\xd1\x82\xd0\xb5 \xd0\xbd\xd0\xbe\xd0\xbc\xd0"
         "\xb5\xd1\x80 \xd0\xbf\xd1\x83\xd0\xbd\xd0\xba\xd1\x82\xd0\xb0: "},
        {"KOI8-R",
         " 1. \xeb\xcc\xc0\xde\n"
         " 2. \xfa\xc1\xdb\xc9\xc6\xd2\xcf\xd7\xc1\xd4\xd8\n"
         " 3. \xf2\xc1\xd3\xdb\xc9\xc6\xd2\xcf\xd7\xc1\xd4\xd8\n"
         " 4. \xf7\xd9\xca\xd4\xc9\n\n"
         "\xf7\xd7\xc5\xc4\xc9\xd4\xc5 \xce\xcf\xcd\xc5\xd2 \xd0\xd5\xce\xcb\xd4\xc1: "},
        {"CP866",
         " 1. \x8a\xab\xee\xe7\n"
         " 2. \x87\xa0\xe8\xa8\xe4\xe0\xae\xa2\xa0\xe2\xec\n"
         " 3. \x90\xa0\xe1\xe8\xa8\xe4\xe0\xae\xa2\xa0\xe2\xec\n"
         " 4. \x82\xeb\xa9\xe2\xa8\n\n"
         "\x82\xa2\xa5\xa4\xa8\xe2\xa5 \xad\xae\xac\xa5\xe0 \xaf\xe3\xad\xaa\xe2\xa0: "},
    };
    for (const auto& t : targets) {
        EXPECT_EQ(convert(t.encoding, windows1251), t.menu) << t.encoding;
    }
}

// The first literal is split because a hex escape takes in all hex digits after it, and b is one.
TEST(Converter, ACharacterWithNoEquivalentBecomesAQuestionMark) {
    // 0x80 is the Serbian letter Ђ, which neither KOI8-R nor CP866 has; 0x98 is a byte
    // Windows-1251 leaves undefined, so no target has it.
    EXPECT_EQ(convert("KOI8-R",
                      "a\x80"
                      "b"),
              "a?b");
    // The 0x80 in the result is not the input byte passed through: it is CP866's А, converted from
    // C0.
    EXPECT_EQ(convert("CP866", "\x80\xc0"), "?\x80");
    EXPECT_EQ(convert("UTF-8", "\x98"), "?");
    // The same byte that became a question mark above has an equivalent here, U+0402.
    EXPECT_EQ(convert("UTF-8", "\x80"), "\xd0\x82");
}

TEST(Converter, UnknownEncodingIsRefused) {
    EXPECT_FALSE(platform::Windows1251Converter::to("NO-SUCH-ENCODING-42").has_value());
}

}  // namespace
