// Easy mistakes the command line says on standard error, one line each, while the job goes
// on: standard input read from the terminal. And the key file's name in the option's own
// word (-kFILE), which is no mistake at all. A table of command lines, each with its exit
// status, its exact standard error and the file it writes. (A key file of another length
// than 16 bytes and an input to decrypt that is no whole number of blocks are failures:
// EverydayUse.)
#include <gtest/gtest.h>

#include "child_process.h"
#include "cipher/idea.h"
#include "scratch.h"
#include "test_key.h"

namespace {

using test_support::Bytes;
using test_support::Input;
using test_support::readFile;
using test_support::RunOptions;
using test_support::runProgram;
using test_support::RunResult;
using test_support::writeFile;

using test_support::kKey;

// What a case starts from: a key file and inputs of whole and of part blocks.
struct Fixture {
    test_support::ScratchFolder folder;
    Bytes odd = test_support::patternBytes(21, 3);
    Bytes whole = test_support::patternBytes(24, 4);

    Fixture() {
        writeFile(folder / "my.key", Bytes(kKey.begin(), kKey.end()));
        writeFile(folder / "odd", odd);
        writeFile(folder / "whole", whole);
    }
};

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes encrypted(const Bytes& plain) {
    return test_support::transformByBlocks(plain, idea::encryptionTable(kKey));
}

Bytes decrypted(const Bytes& cipher) {
    return test_support::transformByBlocks(cipher, idea::decryptionTable(kKey));
}

struct Case {
    const char* what;
    std::vector<std::string> words;
    RunOptions options;
    std::string errors;                 // the whole of standard error
    Bytes (*expected)(const Fixture&);  // what "out" must hold
};

const std::string kTyped = "typed text\n";

TEST(Warnings, EachMistakeIsOneLineAndTheJobGoesOn) {
    const std::string fromTerminal =
        "ideacrypt: Standard input is the terminal: reading until the end of input (Ctrl-D)\n";
    const std::vector<Case> cases = {
        {"a key file of exactly 16 bytes",
         {"encrypt", "-k", "my.key", "whole", "out"},
         {},
         "",
         [](const Fixture& f) { return encrypted(f.whole); }},
        {"decrypting whole blocks",
         {"decrypt", "-k", "my.key", "whole", "out"},
         {},
         "",
         [](const Fixture& f) { return decrypted(f.whole); }},
        {"encrypting part blocks is what encryption is for",
         {"encrypt", "-k", "my.key", "odd", "out"},
         {},
         "",
         [](const Fixture& f) { return encrypted(f.odd); }},
        {"standard input on a terminal",
         {"encrypt", "-k", "my.key", "-", "out"},
         {.input = Input::terminal(kTyped + "\x04")},
         fromTerminal,
         [](const Fixture&) { return encrypted(bytesOf(kTyped)); }},
        {"a terminal on standard input that is not read",
         {"encrypt", "-k", "my.key", "whole", "out"},
         {.input = Input::terminal("\x04")},
         "",
         [](const Fixture& f) { return encrypted(f.whole); }},
        {"-kFILE is -k FILE",
         {"encrypt", "-kmy.key", "whole", "out"},
         {},
         "",
         [](const Fixture& f) { return encrypted(f.whole); }},
        {"-kFILE after the names",
         {"encrypt", "whole", "out", "-kmy.key"},
         {},
         "",
         [](const Fixture& f) { return encrypted(f.whole); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fixture;
        const RunResult run = runProgram(fixture.folder.path(), c.words, c.options);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(readFile(fixture.folder / "out"), c.expected(fixture));
    }
}

}  // namespace
