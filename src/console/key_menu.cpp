#include "console/key_menu.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/show_key.h"
#include "keys/key_file.h"
#include "platform/files.h"
#include "secure/wipe.h"
#include "terminal/messages.h"

namespace console {

using terminal::Console;
namespace msg = terminal::msg;

namespace {

// A key-file name is read into 256 bytes: at most 255 name bytes and a zero byte.
constexpr std::size_t kNameCapacity = 256;
using NameBuffer = std::array<char, kNameCapacity>;

// A key-file name as read. `tooLong` when the word had more bytes than the buffer holds
// as a name (255); such a name is never used to open a file.
struct KeyFileName {
    std::string name;  // as held: the whole name, or its first 255 bytes when too long
    bool tooLong = false;
};

// nullopt at the end of the input.
std::optional<KeyFileName> readKeyFileName(Console& console, NameBuffer& buffer) {
    const auto length = readWord(console, std::span<char>(buffer));
    if (!length) {
        return std::nullopt;
    }
    if (*length >= kNameCapacity) {
        return KeyFileName{std::string(buffer.data(), kNameCapacity - 1), true};
    }
    return KeyFileName{std::string(buffer.data(), *length), false};
}

// "<message><name>\n": the message converted, the name as typed; a name cut short ends
// in "...".
void reportKeyFile(Console& console, std::string_view message, const KeyFileName& file) {
    writeMessageWithName(console, message, file.name);
    writeRaw(console, file.tooLong ? "...\n" : "\n");
}

void typeKey(Console& console, idea::Key& key) {
    writeMessage(console, msg::kTypeKey);
    // The word is read into a zeroed key: a shorter word is followed by zero bytes to the
    // end, so nothing of an earlier key survives in the new one; a longer word fills the
    // key and its excess is read and dropped.
    idea::Key typed{};
    const secure::WipeOnExit wipeTyped(typed);
    if (!readWord(console, std::span<char>(reinterpret_cast<char*>(typed.data()), typed.size()))) {
        return;
    }
    key = typed;
    writeMessage(console, msg::kTypedKey);
    showKey(console, msg::kKeyLabel, key);
    writeRaw(console, "\n");
}

// Before a key file replaces an existing file (an older key file, perhaps the only copy
// of a key that files were encrypted with), the same question as before a job replaces
// its output. True to go on.
bool mayReplaceKeyFile(Console& console, const KeyFileName& file) {
    if (file.tooLong || !platform::isExistingFile(file.name)) {
        return true;
    }
    writeMessageWithName(console, msg::kOutputExists, file.name);
    writeRaw(console, "\n");
    writeMessage(console, msg::kOverwrite);
    char answer = 0;
    return readChoice(console, answer) && answer == 'y';
}

void generateAndSaveKey(Console& console, idea::Key& key, NameBuffer& nameBuffer,
                        const FileWork& work) {
    writeMessage(console, msg::kSaveKeyName);
    const auto file = readKeyFileName(console, nameBuffer);
    if (!file || !mayReplaceKeyFile(console, *file)) {
        return;
    }
    auto generated = work.randomKey();
    if (!generated) {
        // Without the system's random source there is no key worth making: the current key
        // stays and nothing is written.
        writeMessage(console, msg::kNoRandomSource);
        return;
    }
    key = *generated;
    secure::wipe(*generated);
    writeMessage(console, msg::kGeneratedKey);
    showKey(console, msg::kGeneratedKeyLabel, key);
    // The key is in use from now on, saved or not, so a failure must be said: the user
    // would otherwise encrypt with a key that exists nowhere else.
    const bool saved = !file->tooLong && work.saveKeyFile(file->name, key);
    writeRaw(console, "\n");
    if (!saved) {
        reportKeyFile(console, msg::kKeyNotSaved, *file);
    }
}

void loadKey(Console& console, idea::Key& key, NameBuffer& nameBuffer) {
    writeMessage(console, msg::kLoadKeyName);
    const auto file = readKeyFileName(console, nameBuffer);
    if (!file) {
        return;
    }
    if (file->tooLong || !keys::loadKeyFile(file->name, key)) {
        reportKeyFile(console, msg::kKeyNotLoaded, *file);
        return;
    }
    showKey(console, msg::kLoadedKeyLabel, key);
    writeRaw(console, "\n");
}

}  // namespace

void runKeyMenu(Console& console, idea::Key& key, const FileWork& work) {
    for (const auto& line : msg::kKeyMenu) {
        writeMessage(console, line);
    }
    char choice = 0;
    if (!readChoice(console, choice)) {
        return;
    }
    NameBuffer saveName{};
    NameBuffer loadName{};
    switch (choice) {
        case '1':
            typeKey(console, key);
            break;
        case '2':
            generateAndSaveKey(console, key, saveName, work);
            break;
        case '3':
            loadKey(console, key, loadName);
            break;
        default:
            break;
    }
}

}  // namespace console
