// The command line as getopt users type it, run whole: each row a command line with what
// standard input holds, and the exit status, standard output, standard error and output
// file it must give.
#include <gtest/gtest.h>

#include <optional>

#include "child_process.h"
#include "cipher/idea.h"
#include "scratch.h"
#include "test_key.h"

namespace {

using test_support::Bytes;
using test_support::readFile;
using test_support::RunOptions;
using test_support::runProgram;
using test_support::RunResult;
using test_support::writeFile;
using Words = std::vector<std::string>;

using test_support::kKey;
// Two whole blocks, so that the output is exactly their encryption.
const std::string kPlain = "sixteen bytes!!\n";
const std::string kOld = "old contents\n";

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string keyText() {
    return std::string(kKey.begin(), kKey.end());
}

std::string encryptedPlain() {
    return text(test_support::transformByBlocks(Bytes(kPlain.begin(), kPlain.end()),
                                                idea::encryptionTable(kKey)));
}

// Standard input: empty, the key's bytes, one byte short of them, or the plain text.
enum class Input { none, key, shortKey, plain };

struct Row {
    Words words;
    Input input;
    int status;
    std::string output;  // standard output
    std::string errors;  // standard error
    // The file "out" afterwards (it is absent before), or nothing when it must not exist.
    std::optional<std::string> out;
    // The file "old" afterwards (it holds kOld before).
    std::string old = kOld;
};

const std::string kHint = " (usage: ideacrypt --help)\n";

TEST(OptionSyntax, EachCommandLineGivesItsStatusOutputErrorsAndFiles) {
    const std::string sealed = encryptedPlain();
    const std::vector<Row> rows = {
        // Bundled short options, the last taking the next word as its value.
        {{"encrypt", "-fk", "k.key", "in", "old"}, Input::none, 0, "", "", {}, sealed},
        {{"encrypt", "-fkk.key", "in", "old"}, Input::none, 0, "", "", {}, sealed},
        // A unique beginning of a long option stands for it.
        {{"encrypt", "--forc", "--ke", "k.key", "in", "old"}, Input::none, 0, "", "", {}, sealed},
        {{"encrypt", "--k=k.key", "in", "out"}, Input::none, 0, "", "", sealed},
        // Without --force, bundled or not, nothing is replaced.
        {{"encrypt", "-kk.key", "in", "old"},
         Input::none,
         1,
         "",
         "ideacrypt: The output file exists (to replace it: -f): old\n",
         {}},
        {{"encrypt", "-fx", "-k", "k.key", "in", "out"},
         Input::none,
         2,
         "",
         "ideacrypt: Unknown option: -x" + kHint,
         {}},
        {{"encrypt", "--forcex", "-k", "k.key", "in", "out"},
         Input::none,
         2,
         "",
         "ideacrypt: Unknown option: --forcex" + kHint,
         {}},
        // The empty name before "=" begins every long option.
        {{"encrypt", "--=k.key", "in", "out"},
         Input::none,
         2,
         "",
         "ideacrypt: Ambiguous option: --=k.key" + kHint,
         {}},
        {{"encrypt", "--force=yes", "-k", "k.key", "in", "out"},
         Input::none,
         2,
         "",
         "ideacrypt: The option takes no value: --force" + kHint,
         {}},
        {{"encrypt", "in", "out", "-fk"},
         Input::none,
         2,
         "",
         "ideacrypt: The option needs a value: -k" + kHint,
         {}},
        // -o names the output; the one name left is the input.
        {{"encrypt", "-k", "k.key", "-o", "out", "in"}, Input::none, 0, "", "", sealed},
        {{"encrypt", "-k", "k.key", "in", "--output=out"}, Input::none, 0, "", "", sealed},
        {{"encrypt", "-fk", "k.key", "in", "--out", "old"}, Input::none, 0, "", "", {}, sealed},
        {{"encrypt", "-k", "k.key", "-o-", "in"}, Input::none, 0, sealed, "", {}},
        {{"encrypt", "-k", "k.key", "-o", "out", "in", "old"},
         Input::none,
         2,
         "",
         "ideacrypt: The output is named by -o already, a name too many: old" + kHint,
         {}},
        // "-k -": the key's 16 bytes from standard input, the data from a file.
        {{"encrypt", "-k", "-", "in", "out"}, Input::key, 0, "", "", sealed},
        {{"encrypt", "-fk-", "in", "-"}, Input::key, 0, sealed, "", {}},
        {{"encrypt", "--key=-", "-o", "out", "in"}, Input::key, 0, "", "", sealed},
        {{"encrypt", "-k", "-", "in", "out"},
         Input::shortKey,
         1,
         "",
         "ideacrypt: Cannot read the key file: standard input (the file holds fewer than 16 "
         "bytes)\n",
         {}},
        // The data from standard input too: refused, nothing read.
        {{"encrypt", "-k", "-", "-", "out"},
         Input::key,
         2,
         "",
         "ideacrypt: Standard input cannot give both the key (-k -) and the input (-)" + kHint,
         {}},
        // "--" ends the options; "-" alone is a name.
        {{"encrypt", "-k", "k.key", "in", "--", "-f"}, Input::none, 0, "", "", {}},
        {{"encrypt", "-k", "k.key", "-", "out"}, Input::plain, 0, "", "", sealed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.words));
        test_support::ScratchFolder folder;
        writeFile(folder / "k.key", Bytes(kKey.begin(), kKey.end()));
        writeFile(folder / "in", Bytes(kPlain.begin(), kPlain.end()));
        writeFile(folder / "old", Bytes(kOld.begin(), kOld.end()));
        RunOptions options;
        options.input = row.input == Input::key        ? keyText()
                        : row.input == Input::shortKey ? keyText().substr(1)
                        : row.input == Input::plain    ? kPlain
                                                       : "";
        const RunResult run = runProgram(folder.path(), row.words, options);
        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.status, row.status);
        EXPECT_EQ(run.output, row.output);
        EXPECT_EQ(run.errors, row.errors);
        EXPECT_EQ(std::filesystem::exists(folder / "out"), row.out.has_value());
        if (row.out) {
            EXPECT_EQ(text(readFile(folder / "out")), *row.out);
        }
        EXPECT_EQ(text(readFile(folder / "old")), row.old);
    }
}

}  // namespace
