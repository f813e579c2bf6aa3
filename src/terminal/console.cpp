#include "terminal/console.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <istream>
#include <ostream>
#include <unordered_map>

#include "platform/console_encoding.h"
#include "terminal/messages.h"

namespace terminal {

namespace {

bool isWhitespace(int c) {
    return c == ' ' || (c >= 9 && c <= 13);
}

// Skips whitespace; false when the input has ended.
bool skipWhitespace(Console& console) {
    console.out.flush();
    std::streambuf* input = console.in.rdbuf();
    for (;;) {
        const int c = input->sgetc();
        if (c == std::char_traits<char>::eof()) {
            console.in.setstate(std::ios::eofbit | std::ios::failbit);
            return false;
        }
        if (!isWhitespace(c)) {
            return true;
        }
        input->sbumpc();
    }
}

// Reads the word at the input, handing each byte to `take`; returns its length.
template <typename Take>
std::size_t readWordBytes(Console& console, Take take) {
    std::streambuf* input = console.in.rdbuf();
    std::size_t length = 0;
    for (;;) {
        const int c = input->sgetc();
        if (c == std::char_traits<char>::eof()) {
            console.in.setstate(std::ios::eofbit);
            return length;
        }
        if (isWhitespace(c) || c == 0) {
            return length;
        }
        take(length++, static_cast<char>(c));
        input->sbumpc();
    }
}

// Ready for a read: the input has not ended, and any whitespace before the next item has
// been skipped. Marks the stream failed otherwise, which is what inputEnded reports.
bool readyToRead(Console& console) {
    if (!console.in.good()) {
        console.in.setstate(std::ios::failbit);
        return false;
    }
    return skipWhitespace(console);
}

}  // namespace

// Found by where the text lies: the table's texts are constants, each at an address of its
// own for the whole run, so no other text can be taken for one of them.
class ConvertedMessages {
  public:
    ConvertedMessages() {
        for (const std::span<const Windows1251Text> texts : msg::kDialogue) {
            for (const Windows1251Text& text : texts) {
                byAddress_.emplace(&text, toConsole(text));
            }
        }
    }

    // Null for a text that is not one of the table's.
    const std::string* find(const Windows1251Text& message) const {
        const auto found = byAddress_.find(&message);
        return found != byAddress_.end() ? &found->second : nullptr;
    }

  private:
    std::unordered_map<const Windows1251Text*, std::string> byAddress_;
};

const ConvertedMessages& convertedMessages() {
    static const ConvertedMessages converted;
    return converted;
}

std::string toConsole(std::string_view windows1251) {
    // Said once, on standard error, so that the dialogue itself stays as it is.
    static const bool warned = [] {
        if (!platform::consoleEncodingComplete()) {
            writeLines(std::cerr, msg::kNoTextConversion.view());
        }
        return true;
    }();
    static_cast<void>(warned);
    return platform::toConsoleEncoding(windows1251);
}

bool writeLines(std::ostream& stream, std::string_view lines) {
    stream.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    return static_cast<bool>(stream.flush());
}

void writeMessage(Console& console, const Windows1251Text& message) {
    if (const std::string* converted = console.messages.find(message)) {
        writeRaw(console, *converted);
    } else {
        writeRaw(console, toConsole(message));
    }
}

void warnBesideDialogue(Console& console, const Bilingual& text, std::string_view name) {
    std::string line = "ideacrypt: ";
    line += inLanguage(text, Language::russian);
    line += printable(name);
    line += "\n";
    writeLines(console.warnings, line);
}

std::string printable(std::string_view bytes) {
    std::string shown;
    shown.reserve(bytes.size());
    while (!bytes.empty()) {
        const platform::ConsoleCharacter character = platform::consoleCharacterAt(bytes);
        const std::string_view taken = bytes.substr(0, character.length);
        if (character.control) {
            shown += '?';
        } else {
            shown += taken;
        }
        bytes.remove_prefix(taken.size());
    }
    return shown;
}

void writeMessageWithName(Console& console, const Windows1251Text& message, std::string_view name) {
    writeMessage(console, message);
    writeRaw(console, printable(name));
}

void writeRaw(Console& console, std::string_view bytes) {
    console.out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void writeNumber(Console& console, unsigned value) {
    console.out << value;
}

void switchToHex(Console& console) {
    console.out << std::hex;
}

void writeSubkey(Console& console, std::uint16_t subkey) {
    char text[8];
    const int length = std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(subkey));
    console.out.write(text, length);
}

bool readChoice(Console& console, char& choice) {
    if (!readyToRead(console)) {
        return false;
    }
    choice = static_cast<char>(console.in.rdbuf()->sbumpc());
    return true;
}

std::optional<std::size_t> readWord(Console& console, std::string& word, std::size_t longest) {
    if (!readyToRead(console)) {
        return std::nullopt;
    }
    std::string read;
    const std::size_t length = readWordBytes(console, [&read, longest](std::size_t at, char c) {
        if (at < longest) {
            read += c;
        }
    });
    word = std::move(read);
    return length;
}

std::optional<std::size_t> readWord(Console& console, std::span<char> buffer) {
    if (!readyToRead(console)) {
        return std::nullopt;
    }
    const std::size_t length = readWordBytes(console, [buffer](std::size_t at, char c) {
        if (at < buffer.size()) {
            buffer[at] = c;
        }
    });
    if (length < buffer.size()) {
        buffer[length] = '\0';
    }
    return length;
}

bool inputEnded(const Console& console) {
    return console.in.fail();
}

}  // namespace terminal
