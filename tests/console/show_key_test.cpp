#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cipher/idea.h"
#include "console/show_key.h"
#include "terminal/console.h"

namespace {

using namespace std::string_literals;

// The labels here are ASCII, which every console encoding keeps as it is, so these tests
// hold whatever the locale.
struct KeyCase {
    idea::Key key;
    std::string shown;
};

TEST(ShowKey, TextUpToTheFirstZeroByteThenEveryByteInHexWithoutZeroFill) {
    const KeyCase cases[] = {
        {{}, "K: \nhex: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "},
        {{'a', 'b', 'c', 0, 5, 10, 15, 16, 255, 'x', 0, 0, 0, 0, 0, 7},
         "K: abc\nhex: 61 62 63 0 5 a f 10 ff 78 0 0 0 0 0 7 "},
        // Sixteen printable characters: all shown, as two-digit numbers.
        {{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'},
         "K: abcdefghijklmnop\nhex: 61 62 63 64 65 66 67 68 69 6a 6b 6c 6d 6e 6f 70 "},
        // Control bytes show as "?" in the text and as they are in hex; bytes past 0x9F
        // stay raw (which bytes from 0x80 on are controls depends on the console's
        // encoding: tests/cli/control_characters_test.cpp); a leading zero byte hides the
        // whole text.
        {{'\n', 7, 254, 0, 'q'}, "K: ??\xfe\nhex: a 7 fe 0 71 0 0 0 0 0 0 0 0 0 0 0 "},
        {{0x1b, '[', '2', 'J', 0x7f, 0x1f, 0x20, 0xa0, 0xff, 8, 'z', 1, 2, 3, 4, 5},
         "K: ?[2J?? \xa0\xff?z?????\nhex: 1b 5b 32 4a 7f 1f 20 a0 ff 8 7a 1 2 3 4 5 "},
        {{0, 'q', 'r'}, "K: \nhex: 0 71 72 0 0 0 0 0 0 0 0 0 0 0 0 0 "},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        std::istringstream in;
        terminal::Console console{in, out};
        console::showKey(console, "K: ", c.key);
        EXPECT_EQ(out.str(), c.shown);
    }
}

TEST(ShowKey, NumbersStayHexadecimalAfterwards) {
    std::ostringstream out;
    std::istringstream in;
    terminal::Console console{in, out};
    terminal::writeNumber(console, 10);
    terminal::writeRaw(console, "|");
    console::showKey(console, "", idea::Key{});
    terminal::writeRaw(console, "|");
    terminal::writeNumber(console, 10);
    terminal::writeRaw(console, "|");
    terminal::writeNumber(console, 255);
    terminal::writeRaw(console, "|");
    terminal::writeSubkey(console, 0xab);
    EXPECT_EQ(out.str(), "10|\nhex: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 |a|ff|0x00ab");
}

TEST(KeyText, IsAtMostSixteenBytes) {
    idea::Key key;
    key.fill('k');
    EXPECT_EQ(console::keyText(key), std::string(16, 'k'));
    key[15] = 0;
    EXPECT_EQ(console::keyText(key), std::string(15, 'k'));
    key[0] = 0;
    EXPECT_EQ(console::keyText(key), "");
}

}  // namespace
