#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/console.h"
#include "terminal/messages.h"

namespace {

using namespace std::string_literals;

// A bound above every word the tests of plain word reading use: the reader keeps them whole.
constexpr std::size_t kRoomy = 1u << 20;

// Everything the input still holds.
std::string rest(std::istream& in) {
    in.clear();
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Session {
    explicit Session(std::string input) : in(std::move(input)) {}
    std::istringstream in;
    std::ostringstream out;
    terminal::Console console{in, out};
};

struct ChoiceCase {
    std::string input;
    char choice;
    std::string left;
};

TEST(ReadChoice, SkipsExactlyTheWhitespaceSetAndTakesOneCharacter) {
    const ChoiceCase cases[] = {
        {"x", 'x', ""},
        {" \t\n\v\f\rx", 'x', ""},  // space and bytes 9 to 13 are skipped
        {"12", '1', "2"},           // only one character is consumed
        {"  yes\n", 'y', "es\n"},
        {"\b", '\b', ""},        // byte 8 is not whitespace
        {"\x0e", '\x0e', ""},    // nor is byte 14
        {"\x1f!", '\x1f', "!"},  // nor 31
        {"\xa0", '\xa0', ""},    // nor a no-break space of any code page
        {"\0"
         "4"s,
         '\0', "4"},  // a zero byte is a character like any other
    };
    for (const auto& c : cases) {
        Session s(c.input);
        char choice = '?';
        ASSERT_TRUE(terminal::readChoice(s.console, choice)) << c.input;
        EXPECT_EQ(choice, c.choice) << c.input;
        EXPECT_FALSE(terminal::inputEnded(s.console));
        EXPECT_EQ(rest(s.in), c.left) << c.input;
    }
}

TEST(ReadChoice, EndOfInputLeavesTheChoiceAndEveryLaterReadFails) {
    for (const std::string input : {"", " ", "\n\r\n\t"}) {
        Session s(input);
        char choice = 'k';
        EXPECT_FALSE(terminal::readChoice(s.console, choice));
        EXPECT_EQ(choice, 'k');
        EXPECT_TRUE(terminal::inputEnded(s.console));
        EXPECT_FALSE(terminal::readChoice(s.console, choice));
        std::string word = "kept";
        EXPECT_FALSE(terminal::readWord(s.console, word, kRoomy).has_value());
        EXPECT_EQ(word, "kept");
    }
}

TEST(ReadWordText, StopsAtWhitespaceOrZeroByteWhichStaysInTheInput) {
    struct Case {
        std::string input, word, left;
    };
    const Case cases[] = {
        {"name.txt", "name.txt", ""},
        {"\n\t a.b c", "a.b", " c"},
        {"in\tout", "in", "\tout"},
        {"in\vout", "in", "\vout"},
        {"in\fout", "in", "\fout"},
        {"in\rout", "in", "\rout"},
        {"in\nout", "in", "\nout"},
        {"a\x0e\x1f\xff\b", "a\x0e\x1f\xff\b", ""},  // other control and high bytes belong to it
        {"ab\0cd"s, "ab", "\0cd"s},
        {"\0cd"s, "", "\0cd"s},  // a zero byte right away gives an empty word
        {"\xd0\xba\xd0\xbb.txt next", "\xd0\xba\xd0\xbb.txt", " next"},  // bytes as typed
    };
    for (const auto& c : cases) {
        Session s(c.input);
        std::string word = "old";
        ASSERT_TRUE(terminal::readWord(s.console, word, kRoomy).has_value()) << c.input;
        EXPECT_EQ(word, c.word) << c.input;
        EXPECT_EQ(rest(s.in), c.left) << c.input;
    }
}

TEST(ReadWordText, KeepsAWordUpToTheBoundWhole) {
    const std::string longName(100000, 'n');
    Session s(longName + " x");
    std::string word;
    ASSERT_TRUE(terminal::readWord(s.console, word, kRoomy).has_value());
    EXPECT_EQ(word, longName);
}

TEST(ReadWordText, WordEndingTheInputIsReadAndTheNextReadFails) {
    Session s("  last");
    std::string word;
    ASSERT_TRUE(terminal::readWord(s.console, word, kRoomy).has_value());
    EXPECT_EQ(word, "last");
    EXPECT_FALSE(terminal::inputEnded(s.console));  // that read worked
    char choice = 'k';
    EXPECT_FALSE(terminal::readChoice(s.console, choice));
    EXPECT_EQ(choice, 'k');
    EXPECT_TRUE(terminal::inputEnded(s.console));
}

TEST(ReadWordText, EndOfInputLeavesTheTextUnchanged) {
    Session s(" \n ");
    std::string word = "kept";
    EXPECT_FALSE(terminal::readWord(s.console, word, kRoomy).has_value());
    EXPECT_EQ(word, "kept");
    EXPECT_TRUE(terminal::inputEnded(s.console));
}

// A buffer of `capacity` bytes, all 'Z' before the read.
struct BufferCase {
    std::size_t capacity;
    std::string input;
    std::size_t length;  // what readWord returns: the whole word's length
    std::string buffer;  // the whole buffer afterwards
    std::string left;    // what stays in the input
};

TEST(ReadWordBuffer, StoresTheWordAndAZeroByteOnlyWhenThereIsRoom) {
    const std::string s16(16, 's');
    const std::string s255(255, 'n');
    const std::string s256(256, 'n');
    const std::string s300(300, 'n');
    const BufferCase cases[] = {
        // Shorter than the buffer: a zero byte follows, the rest is left as it was.
        {16, "abc\n", 3, "abc\0ZZZZZZZZZZZZ"s, "\n"},
        {16, " \t\vabc def", 3, "abc\0ZZZZZZZZZZZZ"s, " def"},
        // Exactly as long as the buffer: no zero byte.
        {16, s16 + "\n", 16, s16, "\n"},
        {16, s16, 16, s16, ""},
        // Longer: the first bytes are kept and the whole word is read.
        {16, "abcdefghijklmnopqrstu next", 21, "abcdefghijklmnop", " next"},
        // A zero byte ends the word and stays in the input.
        {16, "ab\0cd"s, 2, "ab\0ZZZZZZZZZZZZZ"s, "\0cd"s},
        {16, "\0"s, 0, "\0ZZZZZZZZZZZZZZZ"s, "\0"s},
        // Key-file names: 255 bytes still end with a zero byte, 256 do not.
        {256, s255 + " x", 255, s255 + "\0"s, " x"},
        {256, s256 + "\n", 256, s256, "\n"},
        {256, s300 + "\n4", 300, s256, "\n4"},
    };
    for (const auto& c : cases) {
        Session s(c.input);
        std::string buffer(c.capacity, 'Z');
        const auto length = terminal::readWord(s.console, std::span<char>(buffer));
        ASSERT_TRUE(length.has_value()) << c.input;
        EXPECT_EQ(*length, c.length) << c.input;
        EXPECT_EQ(buffer, c.buffer) << c.input;
        EXPECT_EQ(rest(s.in), c.left) << c.input;
    }
}

TEST(ReadWordBuffer, EndOfInputLeavesTheBufferUnchanged) {
    Session s("\r\n");
    std::array<char, 16> buffer;
    buffer.fill('Z');
    EXPECT_FALSE(terminal::readWord(s.console, std::span<char>(buffer)).has_value());
    EXPECT_EQ(std::string(buffer.data(), buffer.size()), std::string(16, 'Z'));
    EXPECT_TRUE(terminal::inputEnded(s.console));
}

// Output held back until the stream is flushed, like a terminal's buffered stdout.
class HeldOutput : public std::streambuf {
  public:
    std::string shown;
    std::string held;

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            held += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        held.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        shown += held;
        held.clear();
        return 0;
    }
};

struct BoundedWordCase {
    std::string input;
    std::size_t longest;
    std::string kept;
    std::size_t length;  // the whole word's
    std::string left;
};

TEST(ReadBoundedWord, KeepsAtMostTheLongestAndReadsTheWholeWord) {
    const BoundedWordCase cases[] = {
        {"  abc def", 3, "abc", 3, " def"},
        {"abcd\ndef", 3, "abc", 4, "\ndef"},
        {"abcdefghij", 3, "abc", 10, ""},
        {"ab\0cd"s, 3, "ab", 2, "\0cd"s},
        {"x", 0, "", 1, ""},
    };
    for (const auto& c : cases) {
        Session s(c.input);
        std::string word = "before";
        const auto length = terminal::readWord(s.console, word, c.longest);
        ASSERT_TRUE(length.has_value()) << c.input;
        EXPECT_EQ(*length, c.length) << c.input;
        EXPECT_EQ(word, c.kept) << c.input;
        EXPECT_EQ(rest(s.in), c.left) << c.input;
    }
    Session ended(" \n");
    std::string word = "before";
    EXPECT_FALSE(terminal::readWord(ended.console, word, 3).has_value());
    EXPECT_EQ(word, "before");
}

TEST(ReadBoundedWord, AHundredMebibyteWordTakesNoMoreThanTheLongest) {
    constexpr std::size_t kWord = 100u << 20;
    Session s(std::string(kWord, 'a') + " 4");
    std::string word;
    const auto length = terminal::readWord(s.console, word, 4095);
    ASSERT_TRUE(length.has_value());
    EXPECT_EQ(*length, kWord);
    EXPECT_EQ(word, std::string(4095, 'a'));
    // Growth by doubling may round the room up, but never towards the word's size.
    EXPECT_LE(word.capacity(), 2 * 4096u);
    EXPECT_EQ(rest(s.in), " 4");
}

TEST(Printable, ControlBytesBecomeQuestionMarksAndNothingElseChanges) {
    // The ASCII range reads the same in every console encoding; above it, what is a control
    // depends on the encoding (tests/platform, and the program under each locale in
    // tests/cli/control_characters_test.cpp).
    std::string every;
    for (int byte = 0; byte < 0x80; ++byte) {
        every += static_cast<char>(byte);
    }
    const std::string shown = terminal::printable(every);
    ASSERT_EQ(shown.size(), 0x80u);
    for (int byte = 0; byte < 0x80; ++byte) {
        const bool control = byte < 0x20 || byte == 0x7f;
        EXPECT_EQ(shown[byte], control ? '?' : static_cast<char>(byte)) << byte;
    }
}

TEST(WriteMessageWithName, ConvertsTheMessageAndShowsTheNameAsTyped) {
    // "Файл: " in Windows-1251, then a name typed in UTF-8 (and in KOI8-R) with an escape
    // byte: the message is converted, the name is left as typed but for the escape.
    static constexpr terminal::Windows1251Text message = "Файл: ";
    for (const std::string name :
         {"\xd0\xbd\xd0\xb5\xd1\x82\x1b[0m.bin", "\xce\xc5\xd4\x1b[0m.bin"}) {
        Session s("");
        terminal::writeMessageWithName(s.console, message, name);
        std::string expected = terminal::toConsole(message) + name;
        expected[expected.find('\x1b')] = '?';
        EXPECT_EQ(s.out.str(), expected);
    }
}

TEST(WriteMessage, ShowsEachOfTheDialoguesTextsAsItself) {
    // The dialogue's texts are written from the table converted when the console was set
    // up: each one, in any order, as its own bytes converted, never a neighbour's.
    std::vector<const terminal::Windows1251Text*> texts;
    for (const auto group : terminal::msg::kDialogue) {
        for (const auto& text : group) {
            texts.push_back(&text);
        }
    }
    ASSERT_GT(texts.size(), 30u);
    for (int pass = 0; pass < 2; ++pass) {
        Session s("");
        std::string expected;
        for (const terminal::Windows1251Text* text : texts) {
            terminal::writeMessage(s.console, *text);
            expected += terminal::toConsole(*text);
        }
        EXPECT_EQ(s.out.str(), expected) << pass;
        std::reverse(texts.begin(), texts.end());
    }
}

TEST(WriteMessage, ShowsEachTextAsItIsNowEvenWhereAnotherLayBefore) {
    // A text that is not one of the dialogue's is converted as it is written: a different
    // text at the same place, even of the same length, or the same text grown or cut, is
    // shown as itself.
    static constexpr terminal::Windows1251Text kTexts[] = {
        "Да y/n: ", "Не y/n: ", "Нет y/n: ", "Нет", "Нет y/n: Да"};
    std::optional<terminal::Windows1251Text> place;  // one address for each text in turn
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& text : kTexts) {
            place.emplace(text);
            Session s("");
            terminal::writeMessage(s.console, *place);
            EXPECT_EQ(s.out.str(), terminal::toConsole(text)) << pass;
        }
    }
}

TEST(Reads, ShowWhatWasWrittenBeforeWaiting) {
    std::istringstream in("1 name abc");
    HeldOutput buffer;
    std::ostream out(&buffer);
    terminal::Console c{in, out};

    terminal::writeRaw(c, "prompt: ");
    char choice;
    ASSERT_TRUE(terminal::readChoice(c, choice));
    EXPECT_EQ(buffer.shown, "prompt: ");

    terminal::writeRaw(c, "name: ");
    std::string name;
    ASSERT_TRUE(terminal::readWord(c, name, kRoomy).has_value());
    EXPECT_EQ(buffer.shown, "prompt: name: ");

    terminal::writeRaw(c, "key: ");
    std::array<char, 16> key{};
    ASSERT_TRUE(terminal::readWord(c, std::span<char>(key)));
    EXPECT_EQ(buffer.shown, "prompt: name: key: ");
    EXPECT_EQ(buffer.held, "");
}

}  // namespace
