#include "terminal/console.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <istream>
#include <ostream>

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

// The fixed messages in the console's encoding, each converted once: the dialogue shows its
// menus again after every choice, and converting them anew each time was most of its work.
// Slots are found by where the text lies (the message table's texts stay put for the whole
// run) and hold a copy of the text they converted, so that any other text that lands in
// a slot is converted for itself and never shown as another's.
class ConvertedMessages {
  public:
    std::string_view inConsoleEncoding(std::string_view windows1251) {
        Slot& slot = slots_[slotOf(windows1251.data())];
        if (slot.source != windows1251.data() || slot.windows1251 != windows1251) {
            slot.source = windows1251.data();
            slot.windows1251.assign(windows1251);
            slot.converted = toConsole(windows1251);
        }
        return slot.converted;
    }

  private:
    static constexpr int kSlotBits = 6;

    // Fibonacci hashing: the table's texts lie a fixed stride apart, which a plain modulo
    // would fold onto a few slots.
    static std::size_t slotOf(const char* text) {
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(text));
        return static_cast<std::size_t>((address * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits));
    }

    struct Slot {
        const char* source = nullptr;
        std::string windows1251;
        std::string converted;
    };
    std::array<Slot, std::size_t{1} << kSlotBits> slots_;
};

}  // namespace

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

void writeMessage(Console& console, std::string_view windows1251) {
    thread_local ConvertedMessages converted;
    writeRaw(console, converted.inConsoleEncoding(windows1251));
}

std::string printable(std::string_view bytes) {
    std::string shown(bytes);
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            c = '?';
        }
    }
    return shown;
}

void writeMessageWithName(Console& console, std::string_view windows1251, std::string_view name) {
    writeMessage(console, windows1251);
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

bool readWord(Console& console, std::string& word) {
    if (!readyToRead(console)) {
        return false;
    }
    std::string read;
    readWordBytes(console, [&read](std::size_t, char c) { read += c; });
    word = std::move(read);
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
