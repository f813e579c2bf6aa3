#include "platform/console_encoding.h"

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

}  // namespace
