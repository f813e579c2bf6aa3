#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cipher/idea.h"
#include "console/file_work.h"
#include "console/main_loop.h"
#include "keys/key_file.h"
#include "terminal/command_line_texts.h"
#include "terminal/language.h"
#include "terminal/messages.h"

namespace {

// Key files the dialogue asked to save in this process, in order; nothing reaches a disk.
struct SavedKey {
    std::string name;
    idea::Key key;
};
std::vector<SavedKey> saved;

platform::Status recordKeySaving(platform::OutputFile& file, const idea::Key& key) {
    saved.push_back({file.name(), key});
    return {};
}

std::string runRecorded(const std::string& input) {
    saved.clear();
    std::istringstream in(input);
    std::ostringstream out;
    terminal::Console console{in, out};
    console::FileWork work;
    work.saveKeyFile = &recordKeySaving;
    console::runMainLoop(console, work);
    return out.str();
}

TEST(KeyMenu, KeysGeneratedInTheSameSecondDiffer) {
    // Three keys within a few microseconds: a generator seeded from the clock gives the
    // same key three times.
    runRecorded("1 2 first.key 1 2 second.key 1 2 third.key 4");
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_NE(saved[0].key, saved[1].key);
    EXPECT_NE(saved[1].key, saved[2].key);
    EXPECT_NE(saved[0].key, saved[2].key);
    for (const auto& file : saved) {
        for (const auto byte : file.key) {
            EXPECT_NE(byte, 255) << file.name;
        }
    }
}

std::optional<idea::Key> failingSource() {
    return std::nullopt;
}

TEST(KeyMenu, WithoutARandomSourceNoKeyIsMadeAndTheFailureIsSaid) {
    saved.clear();
    std::istringstream in("1 1 keep 1 2 new.key 2 in out n 4");
    std::ostringstream out;
    terminal::Console console{in, out};
    console::FileWork work;
    work.saveKeyFile = &recordKeySaving;
    work.randomKey = &failingSource;
    console::runMainLoop(console, work);
    const std::string shown = out.str();

    EXPECT_TRUE(saved.empty()) << "no key file may be written";
    const std::string failure = terminal::toConsole(terminal::msg::kNoRandomSource);
    const std::string generated = terminal::toConsole(terminal::msg::kGeneratedKey);
    EXPECT_NE(shown.find(failure), std::string::npos);
    EXPECT_EQ(shown.find(generated), std::string::npos);
    // The typed key is still the key: the job dialogue shows it.
    EXPECT_NE(shown.find("keep\nhex: 6b 65 65 70 0 0 0 0 0 0 0 0 0 0 0 0 ", shown.find(failure)),
              std::string::npos);
}

// The dialogue reaches key files through the FileWork it is given and nothing else: a
// key loaded through it is the key the next job uses, and a key file to be saved is found
// through it under the name typed.
std::vector<std::string> loadedNames;
std::vector<std::string> foundNames;

keys::KeyFileLoad loadFixedKey(const std::string& name, idea::Key& key) {
    loadedNames.push_back(name);
    key = idea::Key{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
                    0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0xff};
    return {};
}

platform::OutputFile recordFinding(const std::string& name) {
    foundNames.push_back(name);
    return keys::findKeyFile(name);
}

TEST(KeyMenu, KeyFilesAreFoundAndLoadedThroughTheFileWork) {
    saved.clear();
    loadedNames.clear();
    foundNames.clear();
    // Names that exist nowhere: only the FileWork's functions can make anything of them.
    std::istringstream in("1 3 nowhere/loaded.key 1 2 nowhere/saved.key 4");
    std::ostringstream out;
    terminal::Console console{in, out};
    console::FileWork work;
    work.loadKeyFile = &loadFixedKey;
    work.findKeyFile = &recordFinding;
    work.saveKeyFile = &recordKeySaving;
    console::runMainLoop(console, work);

    EXPECT_EQ(loadedNames, std::vector<std::string>{"nowhere/loaded.key"});
    EXPECT_NE(out.str().find("hex: 10 20 30 40 50 60 70 80 90 a0 b0 c0 d0 e0 f0 ff "),
              std::string::npos)
        << out.str();
    EXPECT_EQ(foundNames, std::vector<std::string>{"nowhere/saved.key"});
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "nowhere/saved.key");
}

}  // namespace

namespace {

// The dialogue loads a key file that others may have written, as the command line does, and
// says so beside the dialogue, on its warnings stream, in its language: the dialogue's own
// texts stay as they are. (Windows judges no key file by its mode bits.)
#ifndef _WIN32
TEST(KeyMenu, AKeyFileOthersMayWriteIsWarnedAboutBesideTheDialogue) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ideacrypt-menu-" + std::to_string(::getpid()));
    std::filesystem::create_directory(folder);
    const std::string name = (folder / "k.key").string();
    struct Case {
        mode_t mode;
        bool warned;
    };
    std::string privateShown;
    for (const Case& c : {Case{0600, false}, Case{0620, true}, Case{0602, true}}) {
        SCOPED_TRACE(c.mode);
        std::ofstream(name, std::ios::binary | std::ios::trunc) << "0123456789abcdef";
        ASSERT_EQ(::chmod(name.c_str(), c.mode), 0);
        std::istringstream in("1 3 " + name + " 4");
        std::ostringstream out;
        std::ostringstream warnings;
        terminal::Console console{in, out, terminal::convertedMessages(), warnings};
        console::runMainLoop(console, console::FileWork{});
        const std::string expected =
            c.warned ? "ideacrypt: " +
                           terminal::inLanguage(terminal::msg::command_line::kKeyFileOthersMayWrite,
                                                terminal::Language::russian) +
                           name + "\n"
                     : std::string();
        EXPECT_EQ(warnings.str(), expected);
        if (c.mode == 0600) {
            privateShown = out.str();
        }
        EXPECT_EQ(out.str(), privateShown);
    }
    // A file of the user's own in a folder others may write: they may have moved it there.
    std::filesystem::permissions(folder, std::filesystem::perms::all,
                                 std::filesystem::perm_options::replace);
    ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
    std::istringstream in("1 3 " + name + " 4");
    std::ostringstream out;
    std::ostringstream warnings;
    terminal::Console console{in, out, terminal::convertedMessages(), warnings};
    console::runMainLoop(console, console::FileWork{});
    EXPECT_EQ(warnings.str(),
              "ideacrypt: " +
                  terminal::inLanguage(terminal::msg::command_line::kKeyFilePlacedByOthers,
                                       terminal::Language::russian) +
                  name + "\n");
    EXPECT_EQ(out.str(), privateShown);
    std::filesystem::remove_all(folder);
}
#endif

}  // namespace
