#include "console/key_menu.h"

#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/replace_question.h"
#include "console/show_key.h"
#include "secure/wipe.h"
#include "terminal/key_file_warning.h"
#include "terminal/messages.h"

namespace console {

using terminal::Console;
namespace msg = terminal::msg;

namespace {

// The key menu's own rule, not the system's limit on names (platform/file_name_limit.h):
// a key-file name typed there keeps at most 255 bytes, and a longer word is read whole,
// opens nothing and is shown by those 255 bytes.
constexpr std::size_t kKeyMenuNameBytes = 255;

// A key-file name as read. `tooLong` when the word had more bytes than the key menu keeps;
// such a name is never used to open a file.
struct KeyFileName {
    std::string name;  // as held: the whole name, or its first kKeyMenuNameBytes when too long
    bool tooLong = false;
};

// nullopt at the end of the input.
std::optional<KeyFileName> readKeyFileName(Console& console) {
    std::string name;
    const auto length = readWord(console, name, kKeyMenuNameBytes);
    if (!length) {
        return std::nullopt;
    }
    return KeyFileName{std::move(name), *length > kKeyMenuNameBytes};
}

// "<message><name>\n": the message converted, the name as typed; a name cut short ends
// in "...".
void reportKeyFile(Console& console, const terminal::Windows1251Text& message,
                   const KeyFileName& file) {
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
// its output, about the file found there. True to go on.
bool mayReplaceKeyFile(Console& console, const platform::OutputFile& file) {
    return !file.exists() || mayReplaceExistingFile(console, file.name(), QuestionPlace::ownLine);
}

void generateAndSaveKey(Console& console, idea::Key& key, const FileWork& work) {
    writeMessage(console, msg::kSaveKeyName);
    const auto file = readKeyFileName(console);
    if (!file) {
        return;
    }
    // Found once, before the question: what is saved replaces only what was asked about.
    std::optional<platform::OutputFile> keyFile;
    if (!file->tooLong) {
        keyFile.emplace(work.findKeyFile(file->name));
        if (!mayReplaceKeyFile(console, *keyFile)) {
            return;
        }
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
    const bool saved = keyFile && work.saveKeyFile(*keyFile, key).ok();
    writeRaw(console, "\n");
    if (!saved) {
        reportKeyFile(console, msg::kKeyNotSaved, *file);
    }
}

// A key file that others could have written or put at its name is loaded, as on the
// command line, with the same warning beside the dialogue.
void warnAboutKeyFile(Console& console, const std::string& name, platform::FileExposure exposure) {
    if (const terminal::Bilingual* warning = terminal::keyFileWarning(exposure)) {
        terminal::warnBesideDialogue(console, *warning, name);
    }
}

void loadKey(Console& console, idea::Key& key, const FileWork& work) {
    writeMessage(console, msg::kLoadKeyName);
    const auto file = readKeyFileName(console);
    if (!file) {
        return;
    }
    const keys::KeyFileLoad load =
        file->tooLong
            ? keys::KeyFileLoad{keys::KeyFileOutcome::failed, {platform::Step::find, ENAMETOOLONG}}
            : work.loadKeyFile(file->name, key);
    if (!load) {
        reportKeyFile(console, msg::kKeyNotLoaded, *file);
        return;
    }
    warnAboutKeyFile(console, file->name, load.exposure);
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
    switch (choice) {
        case '1':
            typeKey(console, key);
            break;
        case '2':
            generateAndSaveKey(console, key, work);
            break;
        case '3':
            loadKey(console, key, work);
            break;
        default:
            break;
    }
}

}  // namespace console
