// Console traffic: every message goes through writeMessage (which converts it from
// Windows-1251 for the console), a file name or a key's text is shown as typed with its
// control characters as "?", every other item is written raw, and every read is a readChoice
// or a readWord. The streams are passed in, so the whole dialogue can run on
// string streams in tests and in process under a fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "terminal/language.h"
#include "terminal/windows1251.h"

namespace terminal {

// The dialogue's messages (msg::kDialogue) in the console's encoding.
class ConvertedMessages;

// Made by the first call, which converts every message and, where the system cannot
// convert them, says so on standard error; every later call returns the same table. The
// console's encoding is settled once per run, so one table serves every console.
const ConvertedMessages& convertedMessages();

struct Console {
    std::istream& in;
    std::ostream& out;
    // Set up with the console, so that the dialogue, which shows its menus again after every
    // choice, converts none of its messages while it runs.
    const ConvertedMessages& messages = convertedMessages();
    // Warnings beside the dialogue (standard error), so that the dialogue's own texts on
    // `out` stay as they are.
    std::ostream& warnings = std::cerr;
};

// Windows-1251 text in the console's encoding (see platform/console_encoding.h).
std::string toConsole(std::string_view windows1251);

// A fixed message, converted for the console: one of the dialogue's as the console's table
// holds it, any other text converted as it is written.
void writeMessage(Console& console, const Windows1251Text& message);

// Bytes the user typed or a file held (a name, a key's text), safe to show on a terminal:
// each character that the console's encoding reads as a control (C0, DEL, C1 such as
// U+009B, the one-byte escape; see platform::consoleCharacterAt) becomes one "?", so that
// no escape sequence, bell or backspace reaches the terminal. Everything else stays as it
// is.
std::string printable(std::string_view bytes);

// A fixed message followed by a file name: the message is converted, the name is shown as
// the user typed it (it is already in the console's encoding), through printable.
void writeMessageWithName(Console& console, const Windows1251Text& message, std::string_view name);

// Raw items: "hex: ", separators, numbers, and what printable made of a key's text. Never
// converted.
void writeRaw(Console& console, std::string_view bytes);
void writeNumber(Console& console, unsigned value);

// Whole lines that go out beside the dialogue, or instead of it (the command line's
// reports and warnings, its usage and version, the program's last words): written and
// flushed at once, so that each is out before the program does anything more, in the order
// said. Nothing is converted: they are already in the console's encoding. Returns false
// when the stream could not take them (a full disk, a closed pipe).
bool writeLines(std::ostream& stream, std::string_view lines);

// One line beside the dialogue, on its warnings stream, as the command line says it on
// standard error: "ideacrypt: ", the text in the dialogue's language, the name as typed
// (through printable).
void warnBesideDialogue(Console& console, const Bilingual& text, std::string_view name);

// From the first key display on, numbers are written in lowercase hexadecimal, with no
// prefix and no zero fill, for the rest of the run.
void switchToHex(Console& console);

// One subkey as "0x%04x".
void writeSubkey(Console& console, std::uint16_t subkey);

// The reads below flush the output first, so a prompt is visible while they wait.
// Whitespace is the space and the bytes 9 to 13. Each returns false (or nullopt) at the
// end of input, leaving its destination unchanged.

// Skips whitespace and takes one character; what follows it stays in the input.
bool readChoice(Console& console, char& choice);

// Skips whitespace and reads up to the next whitespace or zero byte, which stays in the
// input, keeping at most `longest` bytes of the word in `word`; the rest of the word is
// read and dropped, so that memory stays bounded whatever is typed. Returns the whole
// word's length: more than `longest` when it was cut.
std::optional<std::size_t> readWord(Console& console, std::string& word, std::size_t longest);

// The same into a fixed buffer: the word's first bytes are stored, followed by a zero
// byte when the word is shorter than the buffer; bytes past that zero are left as they
// were. A longer word is read whole and its excess dropped. Returns the whole word's length.
std::optional<std::size_t> readWord(Console& console, std::span<char> buffer);

// True once a read has failed because the input ended (or could not be read); every
// later read fails the same way, and the dialogue ends without another word.
bool inputEnded(const Console& console);

}  // namespace terminal
