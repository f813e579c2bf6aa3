#include "console/key_menu.h"

#include <array>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/messages.h"
#include "console/show_key.h"
#include "keys/key_file.h"

namespace console {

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

// "<message><name>\n" as one message; a name cut short ends in "...".
void reportKeyFile(Console& console, std::string_view message, const KeyFileName& file) {
    std::string text(message);
    text += file.name;
    if (file.tooLong) {
        text += "...";
    }
    text += "\n";
    writeMessage(console, text);
}

void typeKey(Console& console, idea::Key& key) {
    writeMessage(console, msg::kTypeKey);
    // The word goes straight into the key: a shorter word is followed by a zero byte and
    // the bytes after it keep their values; a longer word fills the key and its excess
    // is read and dropped.
    if (!readWord(console, std::span<char>(reinterpret_cast<char*>(key.data()), key.size()))) {
        return;
    }
    writeMessage(console, msg::kTypedKey);
    showKey(console, msg::kKeyLabel, key);
    writeRaw(console, "\n");
}

void generateAndSaveKey(Console& console, idea::Key& key, NameBuffer& nameBuffer,
                        const FileWork& work) {
    writeMessage(console, msg::kSaveKeyName);
    const auto file = readKeyFileName(console, nameBuffer);
    if (!file) {
        return;
    }
    // Seeded at every use, after the name has been read: two keys made within the same
    // second are equal.
    key = keys::generateKey(static_cast<std::uint32_t>(std::time(nullptr)));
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
