/*
 * Plays scripted input through the main loop on string streams and checks the text that comes out.
 * Most tests go through one helper that builds a fresh console for the run and returns what was
 * shown; the leftover test builds its own, because it needs the warnings on a separate stream and
 * real files on disk. Expected texts are converted with the same function the console uses, so the
 * comparisons hold whatever the encoding.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "console/main_loop.h"
#include "terminal/command_line_texts.h"
#include "terminal/console.h"
#include "terminal/messages.h"
#include "text.h"

namespace {

using test_support::occurrences;

// The whole dialogue in process, as a fuzzer or another front end drives it.
std::string run(const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    terminal::Console console{in, out};
    console::runMainLoop(console);
    return out.str();
}

TEST(Dialogue, EachRunStartsWithTheZeroKey) {
    const std::string first = run("1 1 abc 2 in out n 4");
    // Twice: once when the key is typed, once when the job dialogue shows the key in use. The
    // second run types no key and so shows its key once.
    EXPECT_EQ(occurrences(first, "abc\nhex: 61 62 63 0 0 0 0 0 0 0 0 0 0 0 0 0 "), 2u);
    // Nothing carries over from one run to the next.
    const std::string second = run("2 in out n 4");
    EXPECT_EQ(occurrences(second, "\nhex: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "), 1u);
    EXPECT_EQ(occurrences(second, "abc"), 0u);
}

#ifndef _WIN32
TEST(Dialogue, AStoppedJobsLeftoverIsRemovedWithOneLineBesideTheDialogue) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("ideacrypt-leftover-" + std::to_string(::getpid()));
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    std::filesystem::create_directory(folder);
    std::ofstream(folder / "in", std::ios::binary) << "sixteen bytes!!!";
    const std::filesystem::path leftover = folder / ".out.ideacrypt-Qw3rT5.tmp";
    std::filesystem::create_directory(leftover);
    // Replacing the mode makes it exactly 0700, whatever the umask left at creation.
    std::filesystem::permissions(leftover, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::ofstream(leftover / "out", std::ios::binary) << "partial";
    const std::string out = (folder / "out").string();

    // "out" does not exist yet, so one "y" is enough and "4" is read as the menu choice.
    std::istringstream in("2 " + (folder / "in").string() + " " + out + " y 4");
    std::ostringstream shown;
    std::ostringstream warnings;
    terminal::Console console{in, shown, terminal::convertedMessages(), warnings};
    console::runMainLoop(console);
    EXPECT_EQ(warnings.str(),
              "ideacrypt: " +
                  terminal::inLanguage(terminal::msg::command_line::kLeftoverRemoved,
                                       terminal::Language::russian) +
                  out + "\n");
    // These are EXPECTs, so a failed check still reaches the removal of the folder below.
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(out));
    std::filesystem::remove_all(folder);
}
#endif

TEST(Dialogue, EndsAtTheEndOfInputWhateverThePrompt) {
    // The output ends with the prompt at which the input ran out: nothing follows it.
    struct Case {
        std::string input;
        std::string_view lastPrompt;
    };
    const Case cases[] = {
        {"", terminal::msg::kEnterItem},       {"1", terminal::msg::kKeyMenu[3]},
        {"1 1", terminal::msg::kTypeKey},      {"1 1 abc", terminal::msg::kEnterItem},
        {"1 2", terminal::msg::kSaveKeyName},  {"1 3", terminal::msg::kLoadKeyName},
        {"2", terminal::msg::kEnterInputName}, {"3 a", terminal::msg::kEnterOutputName},
        {"2 a b", terminal::msg::kContinue},
    };
    for (const auto& c : cases) {
        // Trailing blanks are no answer: with them the run must stop at the same prompt as
        // without.
        for (const std::string& tail : {std::string(), std::string(" \n\t")}) {
            const std::string output = run(c.input + tail);
            const std::string prompt = terminal::toConsole(c.lastPrompt);
            // Stops here on shorter output, where the subtraction below would wrap round and
            // substr would throw.
            ASSERT_GE(output.size(), prompt.size());
            EXPECT_EQ(output.substr(output.size() - prompt.size()), prompt) << c.input;
        }
    }
}

TEST(Dialogue, AFileNameInAMessageIsShownAsTyped) {
    // "нетфайла.bin" typed in UTF-8: the message is converted for the console, the name
    // comes back byte for byte, not read a second time as Windows-1251.
    const std::string name = "\xd0\xbd\xd0\xb5\xd1\x82\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb\xd0\xb0.bin";
    const std::string output = run("2 " + name + " out.bin y 4");
    EXPECT_EQ(occurrences(output, terminal::toConsole(terminal::msg::kInputNotFound) + name + "\n"),
              1u);
}

TEST(Dialogue, ANameLongerThanAnyFileNameIsReportedAndNoJobRuns) {
    // Far over every system's limit; the dialogue goes back to the main menu at once.
    const std::string name(100000, 'n');
    // The "4" only ends the run if the refused name leads back to the main menu; otherwise it
    // would be taken as the output name.
    const std::string output = run("2 " + name + " 4");
    // The report shows the first 255 bytes of the name, then "...".
    const std::string report =
        terminal::toConsole(terminal::msg::kNameTooLong) + std::string(255, 'n') + "...\n";
    EXPECT_EQ(occurrences(output, report), 1u);
    EXPECT_EQ(occurrences(output, terminal::toConsole(terminal::msg::kEnterOutputName)), 0u);
    EXPECT_EQ(occurrences(output, terminal::toConsole(terminal::msg::kInputNotFound)), 0u);
}

TEST(Dialogue, ChoiceFourEndsTheRun) {
    const std::string once = run("4");
    EXPECT_EQ(run("4 1 1 abc"), once);
    // A choice is one character and needs no blank after it: "x" is no choice and just brings the
    // menu again, then "4" ends the run, so the output is that of "4" twice.
    EXPECT_EQ(run("x4"), once + once);
}

}  // namespace
