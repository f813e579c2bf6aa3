// A name or a key file cannot send a control character to the terminal in any locale:
// what the locale's character set reads as a control (C0, DEL, and C1 such as U+009B, the
// one-character escape) is shown as "?", and what is a letter there stays as it is.
// The program runs as a child under each locale, compiled by make-locales (the CTest
// fixture cli.locales) and reached through LOCPATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

struct ControlCase {
    const char* name;
    const char* locale;
    std::string typed;  // part of a name, and the start of a key file's text
    std::string shown;  // what the terminal gets of it
};

void PrintTo(const ControlCase& c, std::ostream* out) {
    *out << c.name;
}

class ControlCharacters : public testing::TestWithParam<ControlCase> {
  protected:
    void SetUp() override {
        const std::string locale = GetParam().locale;
        if (locale != "C" && !fs::exists(fs::path(IDEACRYPT_TEST_LOCALES) / locale / "LC_CTYPE")) {
            GTEST_SKIP() << "the locale " << locale << " is not compiled in "
                         << IDEACRYPT_TEST_LOCALES;
        }
        options_.locale = {std::string("LC_ALL=") + locale,
                           std::string("LOCPATH=") + IDEACRYPT_TEST_LOCALES};
    }

    test_support::ScratchFolder folder_;
    test_support::RunOptions options_;
};

TEST_P(ControlCharacters, InAFileNameOnTheCommandLine) {
    const ControlCase& c = GetParam();
    const std::string key = "k" + c.typed + "[31m.key";
    const test_support::RunResult run =
        test_support::runProgram(folder_.path(), {"encrypt", "-k", key, "in", "out"}, options_);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find(": k" + c.shown + "[31m.key ("), std::string::npos) << run.errors;
    if (c.typed != c.shown) {
        EXPECT_EQ(run.errors.find(c.typed), std::string::npos) << run.errors;
    }
}

TEST_P(ControlCharacters, InAKeyFilesTextInTheDialogue) {
    const ControlCase& c = GetParam();
    std::string key = c.typed + "[31m";
    key.resize(16, 'x');
    std::ofstream(folder_ / "k.key", std::ios::binary) << key;
    options_.input = "1\n3\nk.key\n4\n";
    const test_support::RunResult run = test_support::runProgram(folder_.path(), {}, options_);
    EXPECT_EQ(run.status, 0);
    std::string shown = c.shown + "[31m";
    shown.resize(shown.size() + (16 - (c.typed.size() + 4)), 'x');
    EXPECT_NE(run.output.find(shown + "\nhex: "), std::string::npos) << run.output;
    if (c.typed != c.shown) {
        EXPECT_EQ(run.output.find(c.typed), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ControlCharacters,
    testing::Values(ControlCase{"Utf8Csi", "C.UTF-8", "\xc2\x9b", "?"},
                    ControlCase{"Utf8OperatingSystemCommand", "en_US.UTF-8", "\xc2\x9d", "?"},
                    ControlCase{"Utf8Escape", "C.UTF-8", "\x1b", "?"},
                    ControlCase{"Utf8Letters", "ru_RU.UTF-8", "\xd0\xb6\xc2\xa0",
                                "\xd0\xb6\xc2\xa0"},
                    ControlCase{"Utf8LoneC1Byte", "C.UTF-8", "\x9b", "?"},
                    // A locale of plain ASCII is taken to mean a UTF-8 terminal.
                    ControlCase{"AsciiTakenAsUtf8", "C", "\xc2\x9b", "?"},
                    ControlCase{"Latin1Csi", "en_US.ISO-8859-1", "\x9b", "?"},
                    ControlCase{"Latin1Letter", "en_US.ISO-8859-1", "\xe9", "\xe9"},
                    // 0x9B is a letter of these character sets.
                    ControlCase{"Koi8rLetter", "ru_RU.KOI8-R", "\x9b", "\x9b"},
                    ControlCase{"Cp1251Letter", "ru_RU.CP1251", "\x9b", "\x9b"}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

}  // namespace
