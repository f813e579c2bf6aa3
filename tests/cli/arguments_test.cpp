// The command line's words taken apart: what is accepted, and each usage error with the
// word it names.
#include <gtest/gtest.h>

#include "cli/arguments.h"

namespace {

using cli::Command;
using cli::UsageProblem;
using Words = std::vector<std::string>;

// One command line that must parse, and the result it must give. The words leave out the program's
// name, so the first is the command or a request for help or the version.
struct Accepted {
    Words words;
    Command command;
    // No value means that no key file applies, as for genkey, help and version; an empty string
    // means that an empty name was given, as in --key= with nothing after it.
    std::optional<std::string> keyFile;
    // Giving -f more than once is no error, unlike -k: -ff sets this just the same.
    bool force;
    // For encrypt and decrypt, the input and then the output, once -o and the standard-stream
    // defaults are worked in: -o b -k k a gives a and b, while a alone gives a and "-". Help drops
    // the names already read, so encrypt a --help expects none.
    Words names;
    // Set when -o itself names standard output. Both "-o -" and a plain "-" end up as the name
    // "-", so this flag is what tells them apart. It comes last with a default so that rows can
    // leave it out.
    bool outputAskedOfTerminal = false;
};

// Covers where options may stand and how a value is taken. An option that needs a value takes the
// next word whatever it looks like, so "-k --" makes "--" the key file; elsewhere "--" ends the
// options, and a -f or -k after it is a name. A bundle is read from the left until a letter takes
// the rest: -fkk is -f and then -k with the value k, while -kf is -k with the value f.
TEST(Arguments, AcceptsEachCommandWithOptionsAnywhere) {
    const std::vector<Accepted> cases = {
        {{"encrypt", "-k", "k", "a", "b"}, Command::encrypt, "k", false, {"a", "b"}},
        {{"decrypt", "a", "--key", "k", "b", "-f"}, Command::decrypt, "k", true, {"a", "b"}},
        {{"encrypt", "--key=k", "--force", "-", "-"}, Command::encrypt, "k", true, {"-", "-"}},
        {{"encrypt", "-k", "k", "--", "-f", "-k"}, Command::encrypt, "k", false, {"-f", "-k"}},
        {{"encrypt", "-k", "", "a", "b"}, Command::encrypt, "", false, {"a", "b"}},
        {{"decrypt", "-k", "--", "a", "b"}, Command::decrypt, "--", false, {"a", "b"}},
        // The file's name in the option's own word, as getopt takes it; whatever follows
        // "-k" is the name, a leading "-" included.
        {{"encrypt", "-kk", "a", "b"}, Command::encrypt, "k", false, {"a", "b"}},
        {{"decrypt", "a", "b", "-kmy key"}, Command::decrypt, "my key", false, {"a", "b"}},
        {{"encrypt", "-k-f", "a", "b"}, Command::encrypt, "-f", false, {"a", "b"}},
        {{"encrypt", "-k=k", "a", "b"}, Command::encrypt, "=k", false, {"a", "b"}},
        // Short options bundled in one word, the one that takes a value last, as getopt
        // reads them.
        {{"encrypt", "-fk", "k", "a", "b"}, Command::encrypt, "k", true, {"a", "b"}},
        {{"encrypt", "-fkk", "a", "b"}, Command::encrypt, "k", true, {"a", "b"}},
        {{"encrypt", "a", "-ff", "-kf", "b"}, Command::encrypt, "f", true, {"a", "b"}},
        // Long options abbreviated to any beginning that names one option.
        {{"encrypt", "--forc", "--k", "k", "a", "b"}, Command::encrypt, "k", true, {"a", "b"}},
        {{"decrypt", "--ke=k", "--f", "a", "b"}, Command::decrypt, "k", true, {"a", "b"}},
        {{"encrypt", "--key=", "a", "b"}, Command::encrypt, "", false, {"a", "b"}},
        {{"encrypt", "-k", "k", "a", "--he"}, Command::help, std::nullopt, false, {}},
        {{"encrypt", "-fh", "a"}, Command::help, std::nullopt, false, {}},
        {{"--he"}, Command::help, std::nullopt, false, {}},
        {{"--v"}, Command::version, std::nullopt, false, {}},
        // -o names the output, before or after the one name left, the input.
        {{"encrypt", "-o", "b", "-k", "k", "a"}, Command::encrypt, "k", false, {"a", "b"}},
        {{"decrypt", "-k", "k", "a", "--output=b"}, Command::decrypt, "k", false, {"a", "b"}},
        {{"encrypt", "-fkk", "--out", "-", "-"}, Command::encrypt, "k", true, {"-", "-"}, true},
        {{"encrypt", "-kk", "-ob", "--", "-a"}, Command::encrypt, "k", false, {"-a", "b"}},
        // "-k -": the key from standard input, while the data comes from elsewhere.
        {{"encrypt", "-k", "-", "a", "-"}, Command::encrypt, "-", false, {"a", "-"}},
        {{"decrypt", "-k-", "a", "b"}, Command::decrypt, "-", false, {"a", "b"}},
        // A filter: the names not given are the standard streams.
        {{"encrypt", "-k", "k"}, Command::encrypt, "k", false, {"-", "-"}},
        {{"decrypt", "-k", "k", "a"}, Command::decrypt, "k", false, {"a", "-"}},
        {{"encrypt", "-k", "k", "-o", "b"}, Command::encrypt, "k", false, {"-", "b"}},
        {{"decrypt", "-k", "k", "-"}, Command::decrypt, "k", false, {"-", "-"}},
        {{"encrypt", "-k-", "a"}, Command::encrypt, "-", false, {"a", "-"}},
        // "-o -" asks for standard output by name, a terminal included; "-" as a name does
        // not.
        {{"encrypt", "-k", "k", "-o", "-"}, Command::encrypt, "k", false, {"-", "-"}, true},
        {{"decrypt", "-kk", "a", "--output=-"}, Command::decrypt, "k", false, {"a", "-"}, true},
        {{"genkey", "new.key"}, Command::genkey, std::nullopt, false, {"new.key"}},
        {{"genkey", "--force", "new.key"}, Command::genkey, std::nullopt, true, {"new.key"}},
        {{"--help"}, Command::help, std::nullopt, false, {}},
        {{"-h"}, Command::help, std::nullopt, false, {}},
        {{"--version"}, Command::version, std::nullopt, false, {}},
        {{"encrypt", "a", "--help"}, Command::help, std::nullopt, false, {}},
    };
    for (const auto& c : cases) {
        // Names the row in each failure message, as all rows share the same checks.
        SCOPED_TRACE(testing::PrintToString(c.words));
        const auto parsed = cli::parseArguments(c.words);
        // The problem's number is read only when this check fails, which is when there is an error
        // to read. A failure ends the whole test, leaving later rows untried.
        ASSERT_FALSE(parsed.error) << static_cast<int>(parsed.error->problem);
        EXPECT_EQ(parsed.arguments.command, c.command);
        EXPECT_EQ(parsed.arguments.keyFile, c.keyFile);
        EXPECT_EQ(parsed.arguments.force, c.force);
        EXPECT_EQ(parsed.arguments.names, c.names);
        EXPECT_EQ(parsed.arguments.outputAskedOfTerminal, c.outputAskedOfTerminal);
    }
}

struct Rejected {
    Words words;
    UsageProblem problem;
    // The word at fault as it must be reported. A recognised long option appears by its full name
    // without its value: --versio=1 gives --version, and --ke gives --key. An unknown letter is
    // picked out of its bundle, -fx giving -x, while unknown or ambiguous long options come back
    // as typed.
    std::string detail;
    // Both counts are expected just for tooManyNames and wrongNameCount, and are 0 otherwise. An
    // -o lowers the need by one: three names after encrypt give 3 and 1 with it, 3 and 2 without.
    std::size_t namesGiven = 0;
    std::size_t namesNeeded = 0;
};

// The rows also settle which problem is reported and where words may stand. The command comes
// first, so -k ahead of encrypt is an unknown option, and --help refuses a word after it although
// encrypt a --help is accepted. A repeated option is named as it was spelt the second time:
// --key=j -kk reports -k. With -o, two names are outputNamedTwice, pointing at the second, but
// three are tooManyNames.
TEST(Arguments, RejectsEachUsageErrorNamingTheWordAtFault) {
    const std::vector<Rejected> cases = {
        {{"encrypt"}, UsageProblem::missingKeyFile, ""},
        {{"encrypt", "a", "b"}, UsageProblem::missingKeyFile, ""},
        {{"encrypt", "-k", "k", "a", "b", "c"}, UsageProblem::tooManyNames, "", 3, 2},
        {{"encrypt", "-x", "-k", "k", "a", "b"}, UsageProblem::unknownOption, "-x"},
        {{"encrypt", "-k", "k", "a", "b", "--forcex"}, UsageProblem::unknownOption, "--forcex"},
        {{"encrypt", "-fx", "-k", "k", "a", "b"}, UsageProblem::unknownOption, "-x"},
        {{"encrypt", "--force=yes", "-k", "k", "a", "b"},
         UsageProblem::optionTakesNoValue,
         "--force"},
        // The empty name begins every long option, as getopt_long finds too.
        {{"encrypt", "--=k", "a", "b"}, UsageProblem::ambiguousOption, "--=k"},
        {{"--=x"}, UsageProblem::ambiguousOption, "--=x"},
        {{"--versio=1"}, UsageProblem::optionTakesNoValue, "--version"},
        {{"encrypt", "-fk"}, UsageProblem::missingValue, "-k"},
        {{"encrypt", "a", "b", "--ke"}, UsageProblem::missingValue, "--key"},
        {{"encrypt", "-kk", "--ke", "j", "a", "b"}, UsageProblem::repeatedOption, "--key"},
        {{"genkey", "-fk", "k", "a"}, UsageProblem::optionNotForCommand, "-k"},
        {{"encrypt", "-kk", "--key", "j", "a", "b"}, UsageProblem::repeatedOption, "--key"},
        {{"encrypt", "--key=j", "-kk", "a", "b"}, UsageProblem::repeatedOption, "-k"},
        {{"genkey", "-kk", "a"}, UsageProblem::optionNotForCommand, "-k"},
        // Standard input gives the key or the data, not both.
        {{"encrypt", "-k-", "-", "b"}, UsageProblem::keyAndInputFromStandardInput, ""},
        {{"decrypt", "-k", "-", "-o", "b", "-"}, UsageProblem::keyAndInputFromStandardInput, ""},
        // The filter's input is standard input too.
        {{"encrypt", "-k", "-"}, UsageProblem::keyAndInputFromStandardInput, ""},
        {{"decrypt", "-k-", "-o", "b"}, UsageProblem::keyAndInputFromStandardInput, ""},
        {{"-kk", "encrypt", "a", "b"}, UsageProblem::unknownOption, "-kk"},
        {{"encrypt", "-k"}, UsageProblem::missingValue, "-k"},
        {{"encrypt", "a", "b", "--key"}, UsageProblem::missingValue, "--key"},
        {{"encrypt", "-k", "k", "--key=j", "a", "b"}, UsageProblem::repeatedOption, "--key"},
        {{"genkey", "-k", "k", "a"}, UsageProblem::optionNotForCommand, "-k"},
        {{"genkey"}, UsageProblem::wrongNameCount, "", 0, 1},
        {{"encrypt", "-k", "k", "-o", "b", "a", "c"}, UsageProblem::outputNamedTwice, "c"},
        {{"encrypt", "-k", "k", "-o", "b", "a", "c", "d"}, UsageProblem::tooManyNames, "", 3, 1},
        {{"encrypt", "-k", "k", "-ob", "--output", "c", "a"},
         UsageProblem::repeatedOption,
         "--output"},
        {{"genkey", "-o", "k"}, UsageProblem::optionNotForCommand, "-o"},
        {{"encrypt", "-k", "k", "a", "-o"}, UsageProblem::missingValue, "-o"},
        {{"genkey", "a", "b"}, UsageProblem::wrongNameCount, "", 2, 1},
        {{"genkey", "-"}, UsageProblem::keyIsStream, "-"},
        {{"frobnicate"}, UsageProblem::unknownCommand, "frobnicate"},
        {{"ENCRYPT"}, UsageProblem::unknownCommand, "ENCRYPT"},
        {{""}, UsageProblem::unknownCommand, ""},
        {{"--frobnicate"}, UsageProblem::unknownOption, "--frobnicate"},
        {{"-k", "k", "encrypt", "a", "b"}, UsageProblem::unknownOption, "-k"},
        {{"--version", "x"}, UsageProblem::unexpectedArgument, "x"},
        {{"--help", "encrypt"}, UsageProblem::unexpectedArgument, "encrypt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.words));
        const auto parsed = cli::parseArguments(c.words);
        ASSERT_TRUE(parsed.error);
        EXPECT_EQ(parsed.error->problem, c.problem);
        EXPECT_EQ(parsed.error->detail, c.detail);
        // Compared on every row, so problems that have nothing to do with counts must leave them
        // at 0.
        EXPECT_EQ(parsed.error->namesGiven, c.namesGiven);
        EXPECT_EQ(parsed.error->namesNeeded, c.namesNeeded);
    }
}

}  // namespace
