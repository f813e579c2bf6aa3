#include "cli/arguments.h"

#include <string_view>
#include <utility>

namespace cli {

namespace {

constexpr std::string_view kStandardStream = "-";

// An option as getopt_long knows it: its letter, its long name, and whether a value
// follows it.
struct OptionRule {
    char letter;
    std::string_view name;
    bool takesValue;
};

// Options of the file commands.
constexpr OptionRule kJobOptions[] = {
    {'h', "help", false},
    {'f', "force", false},
    {'k', "key", true},
    {'o', "output", true},
};

// Options that stand where a command would.
constexpr OptionRule kProgramOptions[] = {
    {'h', "help", false},
    {'\0', "version", false},
};

std::optional<Command> commandNamed(std::string_view word) {
    if (word == "encrypt") {
        return Command::encrypt;
    }
    if (word == "decrypt") {
        return Command::decrypt;
    }
    if (word == "genkey") {
        return Command::genkey;
    }
    return std::nullopt;
}

ParsedArguments usageError(UsageProblem problem, std::string detail = {}) {
    return ParsedArguments{{}, UsageError{problem, std::move(detail)}};
}

bool isOption(std::string_view word) {
    return word.size() > 1 && word.front() == '-';
}

bool isLongOption(std::string_view word) {
    return word.size() > 2 && word.starts_with("--");
}

// The long option a name stands for, as getopt_long finds it: the option of exactly
// that name, else the one option it begins. A name that begins several (the empty name
// of "--=x" begins them all) is ambiguous.
struct LongMatch {
    const OptionRule* rule = nullptr;
    bool ambiguous = false;
};

LongMatch longOptionNamed(std::span<const OptionRule> options, std::string_view name) {
    LongMatch match;
    for (const OptionRule& rule : options) {
        if (rule.name == name) {
            return LongMatch{&rule, false};
        }
        if (rule.name.starts_with(name)) {
            match.ambiguous = match.rule != nullptr;
            match.rule = match.rule ? match.rule : &rule;
        }
    }
    return match;
}

const OptionRule* optionLettered(std::span<const OptionRule> options, char letter) {
    for (const OptionRule& rule : options) {
        if (rule.letter != '\0' && rule.letter == letter) {
            return &rule;
        }
    }
    return nullptr;
}

// One option read from the words: which one, its name as a report shows it ("-k", or
// the long name whole however it was abbreviated) and its value.
struct FoundOption {
    const OptionRule* rule = nullptr;
    std::string shownName{};
    std::string value{};
};

// Where the words are read: `at` is the word being read; an option that takes its
// value from the next word moves it on.
struct WordReader {
    std::span<const std::string> words;
    std::size_t at = 0;

    std::optional<std::string> nextWord() {
        if (at + 1 >= words.size()) {
            return std::nullopt;
        }
        return words[++at];
    }
};

// "--name", "--name=value" or "--name value", the name whole or a unique beginning of it.
std::optional<UsageError> readLongOption(std::span<const OptionRule> options, WordReader& reader,
                                         std::vector<FoundOption>& found) {
    const std::string& word = reader.words[reader.at];
    const std::string_view written = std::string_view(word).substr(2);
    const std::size_t equals = written.find('=');
    const LongMatch match = longOptionNamed(options, written.substr(0, equals));
    if (match.ambiguous) {
        return UsageError{UsageProblem::ambiguousOption, word};
    }
    if (match.rule == nullptr) {
        return UsageError{UsageProblem::unknownOption, word};
    }
    FoundOption option{match.rule, "--" + std::string(match.rule->name)};
    if (equals != std::string_view::npos) {
        if (!match.rule->takesValue) {
            return UsageError{UsageProblem::optionTakesNoValue, option.shownName};
        }
        option.value = std::string(written.substr(equals + 1));
    } else if (match.rule->takesValue) {
        const auto value = reader.nextWord();
        if (!value) {
            return UsageError{UsageProblem::missingValue, option.shownName};
        }
        option.value = *value;
    }
    found.push_back(std::move(option));
    return std::nullopt;
}

// "-f", "-fk FILE", "-fkFILE": letters bundled in one word, the first that takes a value
// taking the rest of the word, or the next word when the rest is empty.
std::optional<UsageError> readShortOptions(std::span<const OptionRule> options, WordReader& reader,
                                           std::vector<FoundOption>& found) {
    const std::string& word = reader.words[reader.at];
    for (std::size_t letterAt = 1; letterAt < word.size(); ++letterAt) {
        const char letter = word[letterAt];
        const OptionRule* rule = optionLettered(options, letter);
        FoundOption option{rule, std::string{'-', letter}};
        if (rule == nullptr) {
            return UsageError{UsageProblem::unknownOption, option.shownName};
        }
        if (rule->takesValue) {
            if (letterAt + 1 < word.size()) {
                option.value = word.substr(letterAt + 1);
            } else if (const auto value = reader.nextWord()) {
                option.value = *value;
            } else {
                return UsageError{UsageProblem::missingValue, option.shownName};
            }
            found.push_back(std::move(option));
            return std::nullopt;
        }
        found.push_back(std::move(option));
    }
    return std::nullopt;
}

// The names a command takes: genkey exactly one, a file command at most two.
std::size_t namesTaken(Command command) {
    return command == Command::genkey ? 1 : 2;
}

bool takesKeyFile(Command command) {
    return command == Command::encrypt || command == Command::decrypt;
}

// A file's name given by an option (-k, -o): only to encrypt or decrypt, and only once.
std::optional<UsageError> setFileOption(Command command, std::optional<std::string>& file,
                                        const FoundOption& option) {
    if (!takesKeyFile(command)) {
        return UsageError{UsageProblem::optionNotForCommand, option.shownName};
    }
    if (file) {
        return UsageError{UsageProblem::repeatedOption, option.shownName};
    }
    file = option.value;
    return std::nullopt;
}

// The arguments as the words are read: the output that -o names stays apart from the
// names until they are all read, and then goes last among them.
struct WordsRead {
    Arguments arguments;
    std::optional<std::string> outputFile{};  // -o / --output
};

// One option's effect on the arguments so far; an option given twice or one the command
// has no use for is an error.
std::optional<UsageError> applyOption(WordsRead& read, const FoundOption& option) {
    Arguments& arguments = read.arguments;
    switch (option.rule->letter) {
        case 'h':
            // Asking for help is never wrong, whatever else was typed.
            read = WordsRead{Arguments{Command::help}};
            return std::nullopt;
        case 'f':
            arguments.force = true;
            return std::nullopt;
        case 'k':
            return setFileOption(arguments.command, arguments.keyFile, option);
        case 'o':
            return setFileOption(arguments.command, read.outputFile, option);
        default:
            break;
    }
    return UsageError{UsageProblem::unknownOption, option.shownName};
}

// What a complete set of words for a command must hold, before a filter's missing
// names are filled in.
std::optional<UsageError> checkComplete(const WordsRead& read) {
    const Arguments& arguments = read.arguments;
    if (arguments.command == Command::genkey) {
        if (arguments.names.size() != namesTaken(arguments.command)) {
            return UsageError{UsageProblem::wrongNameCount, {}, arguments.names.size(), 1};
        }
        if (arguments.names.front() == kStandardStream) {
            return UsageError{UsageProblem::keyIsStream, arguments.names.front()};
        }
        return std::nullopt;
    }
    if (!arguments.keyFile) {
        return UsageError{UsageProblem::missingKeyFile};
    }
    // -o names the output, so one name is left: the input.
    const std::size_t most = namesTaken(arguments.command) - (read.outputFile ? 1 : 0);
    if (read.outputFile && arguments.names.size() == most + 1) {
        return UsageError{UsageProblem::outputNamedTwice, arguments.names.back()};
    }
    if (arguments.names.size() > most) {
        return UsageError{UsageProblem::tooManyNames, {}, arguments.names.size(), most};
    }
    return std::nullopt;
}

// A file command's names made whole: the input, then the output, standard streams where
// none was named, as a filter reads and writes.
void fillFilterNames(WordsRead& read) {
    Arguments& arguments = read.arguments;
    if (arguments.names.empty()) {
        arguments.names.emplace_back(kStandardStream);
    }
    if (read.outputFile) {
        arguments.outputAskedOfTerminal = read.outputFile == kStandardStream;
        arguments.names.push_back(std::move(*read.outputFile));
    } else if (arguments.names.size() == 1) {
        arguments.names.emplace_back(kStandardStream);
    }
}

// Standard input gives the key ("-k -") or the data, not both.
std::optional<UsageError> checkStandardInput(const Arguments& arguments) {
    if (arguments.keyFile == kStandardStream && arguments.names.front() == kStandardStream) {
        return UsageError{UsageProblem::keyAndInputFromStandardInput};
    }
    return std::nullopt;
}

// The first word: a command, or --help or --version (a long name may be abbreviated).
ParsedArguments readFirstWord(std::span<const std::string> words) {
    const std::string& word = words.front();
    if (const auto command = commandNamed(word)) {
        return ParsedArguments{Arguments{*command}, std::nullopt};
    }
    if (!isOption(word)) {
        return usageError(UsageProblem::unknownCommand, word);
    }
    if (word == "-h") {
        return ParsedArguments{Arguments{Command::help}, std::nullopt};
    }
    if (!isLongOption(word)) {
        return usageError(UsageProblem::unknownOption, word);
    }
    WordReader reader{words.first(1)};
    std::vector<FoundOption> found;
    if (auto error = readLongOption(kProgramOptions, reader, found)) {
        return ParsedArguments{{}, std::move(error)};
    }
    const Command command = found.front().rule->letter == 'h' ? Command::help : Command::version;
    return ParsedArguments{Arguments{command}, std::nullopt};
}

}  // namespace

ParsedArguments parseArguments(std::span<const std::string> words) {
    if (words.empty()) {
        return usageError(UsageProblem::unknownCommand);
    }
    ParsedArguments first = readFirstWord(words);
    if (first.error) {
        return first;
    }
    if (first.arguments.command == Command::help || first.arguments.command == Command::version) {
        if (words.size() > 1) {
            return usageError(UsageProblem::unexpectedArgument, words[1]);
        }
        return first;
    }
    WordsRead read{std::move(first.arguments)};
    Arguments& arguments = read.arguments;

    // As getopt_long reads them: options anywhere among the names, "--" ends them, "-"
    // alone is a name.
    WordReader reader{words};
    bool optionsEnded = false;
    for (reader.at = 1; reader.at < words.size(); ++reader.at) {
        const std::string& word = words[reader.at];
        if (optionsEnded || !isOption(word)) {
            arguments.names.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::vector<FoundOption> found;
        auto error = isLongOption(word) ? readLongOption(kJobOptions, reader, found)
                                        : readShortOptions(kJobOptions, reader, found);
        for (const FoundOption& option : found) {
            if (auto applied = applyOption(read, option)) {
                return ParsedArguments{{}, std::move(applied)};
            }
            if (arguments.command == Command::help) {
                return ParsedArguments{std::move(arguments), std::nullopt};
            }
        }
        if (error) {
            return ParsedArguments{{}, std::move(error)};
        }
    }
    if (auto error = checkComplete(read)) {
        return ParsedArguments{{}, std::move(error)};
    }
    if (takesKeyFile(arguments.command)) {
        fillFilterNames(read);
        if (auto error = checkStandardInput(arguments)) {
            return ParsedArguments{{}, std::move(error)};
        }
    }
    return ParsedArguments{std::move(arguments), std::nullopt};
}

}  // namespace cli
