#include "cli/report.h"

#include <cerrno>
#include <cstring>

#include "console/console.h"
#include "console/messages.h"

namespace cli {

namespace {

constexpr std::string_view kProgramPrefix = "ideacrypt: ";

std::string inputShown(const jobs::FileJob& job) {
    return job.inputIsStandardInput ? console::toConsole(console::msg::kStandardInput)
                                    : shownName(job.inputName);
}

std::string outputShown(const jobs::FileJob& job) {
    return job.outputIsStandardOutput ? console::toConsole(console::msg::kStandardOutput)
                                      : shownName(job.outputName);
}

std::string_view usageMessage(UsageProblem problem) {
    switch (problem) {
        case UsageProblem::unknownCommand:
            return console::msg::kUnknownCommand;
        case UsageProblem::unknownOption:
            return console::msg::kUnknownOption;
        case UsageProblem::unexpectedArgument:
            return console::msg::kUnexpectedArgument;
        case UsageProblem::missingValue:
            return console::msg::kMissingValue;
        case UsageProblem::repeatedOption:
            return console::msg::kRepeatedOption;
        case UsageProblem::optionNotForCommand:
            return console::msg::kOptionNotForCommand;
        case UsageProblem::missingKeyFile:
            return console::msg::kMissingKeyFile;
        case UsageProblem::keyIsStream:
            return console::msg::kKeyIsStream;
        case UsageProblem::wrongNameCount:
            return console::msg::kNamesGiven;
    }
    return console::msg::kUnknownCommand;
}

}  // namespace

std::string failureLine(std::string_view message, std::string_view name, std::string_view reason) {
    std::string line(kProgramPrefix);
    line += console::toConsole(message);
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
    return console::printable(name);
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
            // "Not found" only when nothing is there; a folder, a folder that may not be
            // entered or a name too long is a name that could not be opened, for that reason.
            return failureLine(result.error == ENOENT || result.error == ENOTDIR
                                   ? console::msg::kInputNotFound
                                   : console::msg::kInputNotOpened,
                               inputShown(job), reason);
        case jobs::Outcome::inputNotOpened:
            return failureLine(console::msg::kInputNotOpened, inputShown(job), reason);
        case jobs::Outcome::inputUnreadable:
            return failureLine(console::msg::kInputNotRead, inputShown(job), reason);
        case jobs::Outcome::outputNotWritten:
            return failureLine(result.outputFailure == jobs::OutputFailure::foreignLink
                                   ? console::msg::kOutputForeignLink
                                   : console::msg::kOutputNotWritten,
                               outputShown(job), reason);
        case jobs::Outcome::declined:
            // The command line declines only for want of --force.
            return failureLine(console::msg::kOutputExistsNoForce, outputShown(job));
        case jobs::Outcome::interrupted:
            return failureLine(console::msg::kInterrupted, outputShown(job));
        case jobs::Outcome::outOfMemory:
            return failureLine(console::msg::kJobOutOfMemory, outputShown(job), reason);
    }
    return failureLine(console::msg::kInterrupted, outputShown(job));
}

std::string keyFileFailureLine(const std::string& name, const keys::KeyFileLoad& load) {
    switch (load.failure) {
        case keys::KeyLoadFailure::none:
            return {};
        case keys::KeyLoadFailure::notOpened:
            return failureLine(console::msg::kKeyFileNotOpened, shownName(name),
                               systemReason(load.error));
        case keys::KeyLoadFailure::notRead:
            return failureLine(console::msg::kKeyFileNotRead, shownName(name),
                               systemReason(load.error));
        case keys::KeyLoadFailure::tooShort:
            break;
    }
    return failureLine(console::msg::kKeyFileNotRead, shownName(name),
                       console::toConsole(console::msg::kKeyFileShort));
}

std::string keyFileWarningLine(const std::string& name, platform::FileExposure exposure) {
    switch (exposure) {
        case platform::FileExposure::privateToUser:
            return {};
        case platform::FileExposure::othersMayWrite:
            return failureLine(console::msg::kKeyFileOthersMayWrite, shownName(name));
        case platform::FileExposure::notAFile:
            break;
    }
    return failureLine(console::msg::kKeyFileNotAFile, shownName(name));
}

std::string programFailureLine(ProgramFailure failure, std::string_view description) {
    if (failure == ProgramFailure::outOfMemory) {
        return failureLine(console::msg::kOutOfMemory, {}, systemReason(ENOMEM));
    }
    return failureLine(console::msg::kInternalError, {}, console::printable(description));
}

std::string usageLine(const UsageError& error) {
    std::string detail = shownName(error.detail);
    if (error.problem == UsageProblem::wrongNameCount) {
        detail = std::to_string(error.namesGiven) + console::toConsole(console::msg::kNamesNeeded) +
                 std::to_string(error.namesNeeded);
    }
    std::string line = failureLine(usageMessage(error.problem), detail);
    line.insert(line.size() - 1, console::toConsole(console::msg::kHelpHint));
    return line;
}

}  // namespace cli
