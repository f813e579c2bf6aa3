#include "cli/report.h"

#include <cstring>

#include "terminal/console.h"
#include "terminal/messages.h"

namespace cli {

namespace {

constexpr std::string_view kProgramPrefix = "ideacrypt: ";

std::string inputShown(const jobs::FileJob& job) {
    return job.inputIsStandardInput ? terminal::toConsole(terminal::msg::kStandardInput)
                                    : shownName(job.inputName);
}

std::string outputShown(const jobs::FileJob& job) {
    return job.outputIsStandardOutput ? terminal::toConsole(terminal::msg::kStandardOutput)
                                      : shownName(job.outputName);
}

std::string_view usageMessage(UsageProblem problem) {
    switch (problem) {
        case UsageProblem::unknownCommand:
            return terminal::msg::kUnknownCommand;
        case UsageProblem::unknownOption:
            return terminal::msg::kUnknownOption;
        case UsageProblem::unexpectedArgument:
            return terminal::msg::kUnexpectedArgument;
        case UsageProblem::missingValue:
            return terminal::msg::kMissingValue;
        case UsageProblem::repeatedOption:
            return terminal::msg::kRepeatedOption;
        case UsageProblem::optionNotForCommand:
            return terminal::msg::kOptionNotForCommand;
        case UsageProblem::missingKeyFile:
            return terminal::msg::kMissingKeyFile;
        case UsageProblem::keyIsStream:
            return terminal::msg::kKeyIsStream;
        case UsageProblem::wrongNameCount:
            return terminal::msg::kNamesGiven;
    }
    return terminal::msg::kUnknownCommand;
}

}  // namespace

std::string failureLine(std::string_view message, std::string_view name, std::string_view reason) {
    std::string line(kProgramPrefix);
    line += terminal::toConsole(message);
    line += name;
    if (!reason.empty()) {
        line += " (";
        line += reason;
        line += ")";
    }
    line += "\n";
    return line;
}

std::string shownName(const std::string& name) {
    // As the dialogue shows a typed name: as it is (it is in the console's encoding), with
    // control bytes as "?", so that a name cannot send escape sequences to the terminal.
    return terminal::printable(name);
}

std::string systemReason(int error) {
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

std::string jobFailureLine(const jobs::FileJob& job, const jobs::JobResult& result) {
    const std::string reason = systemReason(result.error);
    switch (result.outcome) {
        case jobs::Outcome::done:
            return {};
        case jobs::Outcome::inputMissing:
            return failureLine(terminal::msg::kInputNotFound, inputShown(job), reason);
        case jobs::Outcome::inputUnreadable:
            return failureLine(terminal::msg::kInputNotRead, inputShown(job), reason);
        case jobs::Outcome::outputNotWritten:
            return failureLine(result.outputFailure == jobs::OutputFailure::foreignLink
                                   ? terminal::msg::kOutputForeignLink
                                   : terminal::msg::kOutputNotWritten,
                               outputShown(job), reason);
        case jobs::Outcome::declined:
            // The command line declines only for want of --force.
            return failureLine(terminal::msg::kOutputExistsNoForce, outputShown(job));
        case jobs::Outcome::interrupted:
            return failureLine(terminal::msg::kInterrupted, outputShown(job));
    }
    return failureLine(terminal::msg::kInterrupted, outputShown(job));
}

std::string usageLine(const UsageError& error) {
    std::string detail = shownName(error.detail);
    if (error.problem == UsageProblem::wrongNameCount) {
        detail = std::to_string(error.namesGiven) +
                 terminal::toConsole(terminal::msg::kNamesNeeded) +
                 std::to_string(error.namesNeeded);
    }
    std::string line = failureLine(usageMessage(error.problem), detail);
    line.insert(line.size() - 1, terminal::toConsole(terminal::msg::kHelpHint));
    return line;
}

}  // namespace cli
