#include "platform/console_encoding.h"
#include "platform/windows/code_pages.h"

#include <windows.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// These run with LC_ALL=ru_RU.UTF-8, which gives Wine the code pages of a Russian
// Windows: ANSI 1251, OEM 866.
class WindowsConsoleEncodingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 1251u) << "run with the Russian code pages (LC_ALL=ru_RU.UTF-8)";
        ASSERT_EQ(GetOEMCP(), 866u) << "run with the Russian code pages (LC_ALL=ru_RU.UTF-8)";
    }
};

std::string bytesFrom(unsigned first, unsigned last) {
    std::string bytes;
    for (unsigned c = first; c <= last; ++c) {
        bytes += static_cast<char>(c);
    }
    return bytes;
}

TEST_F(WindowsConsoleEncodingTest, CyrillicLettersMapToCodePage866) {
    // А..Я, а..п and р..я are three runs in both code pages; Ё and ё stand apart.
    EXPECT_EQ(platform::toConsoleEncoding(bytesFrom(0xC0, 0xDF)), bytesFrom(0x80, 0x9F));
    EXPECT_EQ(platform::toConsoleEncoding(bytesFrom(0xE0, 0xEF)), bytesFrom(0xA0, 0xAF));
    EXPECT_EQ(platform::toConsoleEncoding(bytesFrom(0xF0, 0xFF)), bytesFrom(0xE0, 0xEF));
    EXPECT_EQ(platform::toConsoleEncoding("\xA8\xB8"), "\xF0\xF1");
}

TEST_F(WindowsConsoleEncodingTest, AsciiAndLineEndsPassUnchanged) {
    const std::string ascii = "\t\n\r" + bytesFrom(0x20, 0x7E);
    EXPECT_EQ(platform::toConsoleEncoding(ascii), ascii);
    EXPECT_EQ(platform::toConsoleEncoding(""), "");
}

TEST_F(WindowsConsoleEncodingTest, AMessageWithAFileNameKeepsItsLength) {
    // "Файл: " followed by a name typed in the console.
    const std::string message = "\xD4\xE0\xE9\xEB: data.bin";
    const std::string shown = platform::toConsoleEncoding(message);
    EXPECT_EQ(shown, "\x94\xA0\xA9\xAB: data.bin");
    EXPECT_EQ(shown.size(), message.size());
}

struct CodePageCase {
    unsigned codePage;
    std::string text;  // " 1. Ключ\n", "Ёё" and "y/n" in that code page
};

TEST(Windows1251ToCodePage, RightInEveryConsoleCodePage) {
    // The conversion does not depend on the system's code pages: a console switched to
    // UTF-8, or an English one, shows the same letters or "?" for those it lacks.
    const std::string windows1251 = " 1. \xca\xeb\xfe\xf7\n\xa8\xb8 y/n";
    const CodePageCase cases[] = {
        {866, " 1. \x8a\xab\xee\xe7\n\xf0\xf1 y/n"},
        {65001, " 1. \xd0\x9a\xd0\xbb\xd1\x8e\xd1\x87\n\xd0\x81\xd1\x91 y/n"},
        {437, " 1. ????\n?? y/n"},
        {1252, " 1. ????\n?? y/n"},
        {20866, " 1. \xeb\xcc\xc0\xde\n\xb3\xa3 y/n"},  // KOI8-R
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::windows1251ToCodePage(windows1251, c.codePage), c.text) << c.codePage;
    }
    EXPECT_EQ(platform::windows1251ToCodePage("", 65001), "");
}

struct CharacterCase {
    unsigned codePage;
    std::string bytes;
    std::size_t length;
    bool control;
};

TEST(CharacterInCodePage, ControlsAreThoseOfTheConsolesCodePage) {
    // 0x9B is a letter in 866 and KOI8-R and a sign in 1252, but the one-byte escape (a
    // C1 control) in ISO-8859-1, and its UTF-8 form is one in 65001.
    const CharacterCase cases[] = {
        {866, "\x1b", 1, true},    {866, "\x9b", 1, false},      {866, "\x7f", 1, true},
        {20866, "\x9b", 1, false}, {1252, "\x9b", 1, false},     {28591, "\x9b", 1, true},
        {28591, "\xe9", 1, false}, {65001, "\xc2\x9b", 2, true}, {65001, "\xd0\x96", 2, false},
        {65001, "\x9b", 1, true},
    };
    for (const CharacterCase& c : cases) {
        const platform::ConsoleCharacter character =
            platform::characterInCodePage(c.bytes, c.codePage);
        EXPECT_EQ(character.length, c.length) << c.codePage << " " << c.bytes;
        EXPECT_EQ(character.control, c.control) << c.codePage << " " << c.bytes;
    }
}

}  // namespace
