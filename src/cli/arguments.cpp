#include "cli/arguments.h"

#include <string_view>

namespace cli {

namespace {

constexpr std::string_view kStandardStream = "-";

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
    if (word == "-h" || word == "--help") {
        return Command::help;
    }
    if (word == "--version") {
        return Command::version;
    }
    return std::nullopt;
}

ParsedArguments usageError(UsageProblem problem, std::string detail = {}) {
    return ParsedArguments{{}, UsageError{problem, std::move(detail)}};
}

bool isOption(std::string_view word) {
    return word.size() > 1 && word.front() == '-';
}

// The key option as the user wrote it: its name, and the file's name when it came in the
// same word.
struct KeyOption {
    std::string name;
    std::optional<std::string> attachedValue;
};

// The key option in each of its forms: "-k FILE", "-kFILE", "--key FILE", "--key=FILE",
// as every option parser in the getopt tradition takes them.
std::optional<KeyOption> keyOptionOf(std::string_view word) {
    if (word == "-k" || word == "--key") {
        return KeyOption{std::string(word), std::nullopt};
    }
    if (word.starts_with("--key=")) {
        return KeyOption{"--key", std::string(word.substr(6))};
    }
    if (word.starts_with("-k")) {
        return KeyOption{"-k", std::string(word.substr(2))};
    }
    return std::nullopt;
}

// The names a command needs, and whether it reads a key file.
std::size_t namesNeeded(Command command) {
    return command == Command::genkey ? 1 : 2;
}

bool takesKeyFile(Command command) {
    return command == Command::encrypt || command == Command::decrypt;
}

// What a complete set of words for a file command must hold.
std::optional<UsageError> checkComplete(const Arguments& arguments) {
    if (takesKeyFile(arguments.command) && !arguments.keyFile) {
        return UsageError{UsageProblem::missingKeyFile};
    }
    if (arguments.keyFile == kStandardStream) {
        return UsageError{UsageProblem::keyIsStream, *arguments.keyFile};
    }
    const std::size_t needed = namesNeeded(arguments.command);
    if (arguments.names.size() != needed) {
        return UsageError{UsageProblem::wrongNameCount, {}, arguments.names.size(), needed};
    }
    if (arguments.command == Command::genkey && arguments.names.front() == kStandardStream) {
        return UsageError{UsageProblem::keyIsStream, arguments.names.front()};
    }
    return std::nullopt;
}

}  // namespace

ParsedArguments parseArguments(std::span<const std::string> words) {
    if (words.empty()) {
        return usageError(UsageProblem::unknownCommand);
    }
    const auto command = commandNamed(words.front());
    if (!command) {
        return usageError(
            isOption(words.front()) ? UsageProblem::unknownOption : UsageProblem::unknownCommand,
            words.front());
    }
    Arguments arguments;
    arguments.command = *command;
    if (*command == Command::help || *command == Command::version) {
        if (words.size() > 1) {
            return usageError(UsageProblem::unexpectedArgument, words[1]);
        }
        return ParsedArguments{arguments, std::nullopt};
    }

    bool optionsEnded = false;
    for (std::size_t at = 1; at < words.size(); ++at) {
        const std::string& word = words[at];
        if (optionsEnded || !isOption(word)) {
            arguments.names.push_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "-h" || word == "--help") {
            // Asking for help is never wrong, whatever else was typed.
            return ParsedArguments{Arguments{Command::help}, std::nullopt};
        } else if (word == "-f" || word == "--force") {
            arguments.force = true;
        } else if (const auto key = keyOptionOf(word)) {
            if (!takesKeyFile(*command)) {
                return usageError(UsageProblem::optionNotForCommand, key->name);
            }
            if (arguments.keyFile) {
                return usageError(UsageProblem::repeatedOption, key->name);
            }
            if (key->attachedValue) {
                arguments.keyFile = *key->attachedValue;
            } else if (at + 1 < words.size()) {
                arguments.keyFile = words[++at];
            } else {
                return usageError(UsageProblem::missingValue, key->name);
            }
        } else {
            return usageError(UsageProblem::unknownOption, word);
        }
    }
    if (auto error = checkComplete(arguments)) {
        return ParsedArguments{{}, std::move(error)};
    }
    return ParsedArguments{std::move(arguments), std::nullopt};
}

}  // namespace cli
