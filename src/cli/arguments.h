// The command line's words, taken apart: which command, its key file, --force and the
// file names. Nothing here touches a file.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cli {

enum class Command { help, version, encrypt, decrypt, genkey };

struct Arguments {
    Command command = Command::help;
    std::optional<std::string> keyFile{};  // -k / --key
    bool force = false;                    // -f / --force
    // The input, then the output (named by -o / --output or not); "-" is a standard stream.
    // A file command given fewer names is a filter: the missing input is standard input,
    // the missing output standard output.
    std::vector<std::string> names{};
    // "-o -": standard output asked for by name, which may then be a terminal.
    bool outputAskedOfTerminal = false;
};

enum class UsageProblem {
    unknownCommand,       // detail: the word
    unknownOption,        // detail: the option
    ambiguousOption,      // detail: the option, a beginning of several long names
    optionTakesNoValue,   // detail: the option, given "=value"
    unexpectedArgument,   // detail: the first word too many after --help or --version
    missingValue,         // detail: the option
    repeatedOption,       // detail: the option
    optionNotForCommand,  // detail: the option
    missingKeyFile,
    keyIsStream,                   // "-" where genkey's key file is named
    keyAndInputFromStandardInput,  // "-k -" with "-" as the input
    wrongNameCount,                // namesGiven, namesNeeded (genkey: its one name)
    tooManyNames,                  // namesGiven, namesNeeded: the most a file command takes
    outputNamedTwice,              // detail: the second name, where -o named the output already
};

struct UsageError {
    UsageProblem problem = UsageProblem::unknownCommand;
    std::string detail{};
    std::size_t namesGiven = 0;
    std::size_t namesNeeded = 0;
};

struct ParsedArguments {
    Arguments arguments;
    std::optional<UsageError> error;  // when set, `arguments` is not to be used
};

// The words after the program's name (at least one: with none, the program is the dialogue).
// The options are read as getopt_long reads them: before, between or after the names,
// short ones bundled ("-fk KEY"), long ones abbreviated to any unique beginning ("--forc");
// "--" ends them, and "-" alone is a name. encrypt and decrypt take up to two names, as a
// filter does: with none they read standard input and write standard output, with one
// they read that file and write standard output.
ParsedArguments parseArguments(std::span<const std::string> words);

}  // namespace cli
