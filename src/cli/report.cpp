#include "cli/report.h"

#include <cerrno>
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
            // "Not found" only when nothing is there; a folder, a folder that may not be
            // entered or a name too long is a name that could not be opened, for that reason.
            return failureLine(result.error == ENOENT || result.error == ENOTDIR
                                   ? terminal::msg::kInputNotFound
                                   : terminal::msg::kInputNotOpened,
                               inputShown(job), reason);
        case jobs::Outcome::inputNotOpened:
            return failureLine(terminal::msg::kInputNotOpened, inputShown(job), reason);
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
        case jobs::Outcome::outOfMemory:
            return failureLine(terminal::msg::kJobOutOfMemory, outputShown(job), reason);
    }
    return failureLine(terminal::msg::kInterrupted, outputShown(job));
}

std::string keyFileFailureLine(const std::string& name, const keys::KeyFileLoad& load) {
    switch (load.failure) {
        case keys::KeyLoadFailure::none:
            return {};
        case keys::KeyLoadFailure::notOpened:
            return failureLine(terminal::msg::kKeyFileNotOpened, shownName(name),
                               systemReason(load.error));
        case keys::KeyLoadFailure::notRead:
            return failureLine(terminal::msg::kKeyFileNotRead, shownName(name),
                               systemReason(load.error));
        case keys::KeyLoadFailure::tooShort:
            break;
    }
    return failureLine(terminal::msg::kKeyFileNotRead, shownName(name),
                       terminal::toConsole(terminal::msg::kKeyFileShort));
}

std::string keyFileWarningLine(const std::string& name, platform::FileExposure exposure) {
    switch (exposure) {
        case platform::FileExposure::privateToUser:
            return {};
        case platform::FileExposure::othersMayWrite:
            return failureLine(terminal::msg::kKeyFileOthersMayWrite, shownName(name));
        case platform::FileExposure::notAFile:
            break;
    }
    return failureLine(terminal::msg::kKeyFileNotAFile, shownName(name));
}

std::string programFailureLine(ProgramFailure failure, std::string_view description) {
    if (failure == ProgramFailure::outOfMemory) {
        return failureLine(terminal::msg::kOutOfMemory, {}, systemReason(ENOMEM));
    }
    return failureLine(terminal::msg::kInternalError, {}, terminal::printable(description));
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
