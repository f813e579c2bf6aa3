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
        } else if (word == "-k" || word == "--key" || word.starts_with("--key=")) {
            const std::string option = word.starts_with("--key=") ? "--key" : word;
            if (!takesKeyFile(*command)) {
                return usageError(UsageProblem::optionNotForCommand, option);
            }
            if (arguments.keyFile) {
                return usageError(UsageProblem::repeatedOption, option);
            }
            if (word.starts_with("--key=")) {
                arguments.keyFile = word.substr(6);
            } else if (at + 1 < words.size()) {
                arguments.keyFile = words[++at];
            } else {
                return usageError(UsageProblem::missingValue, option);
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
