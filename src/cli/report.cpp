#include "cli/report.h"

#include <cerrno>
#include <ostream>

#include "platform/output_failure.h"
#include "platform/user_language.h"
#include "terminal/command_line_texts.h"
#include "terminal/console.h"
#include "terminal/key_file_warning.h"

namespace cli {

namespace {

namespace text = terminal::msg::command_line;
using terminal::inLanguage;

constexpr std::string_view kProgramPrefix = "ideacrypt: ";

std::string inputShown(Language language, const jobs::FileJob& job) {
    return job.inputIsStandardInput ? inLanguage(text::kStandardInput, language)
                                    : shownName(job.inputName);
}

std::string outputShown(Language language, const jobs::FileJob& job) {
    return job.outputIsStandardOutput ? inLanguage(text::kStandardOutput, language)
                                      : shownName(job.outputName);
}

// The key file's name, or what "-k -" stands for.
std::string keyShown(Language language, const std::string& name) {
    return name == "-" ? inLanguage(text::kStandardInput, language) : shownName(name);
}

// "20 bytes".
std::string sizeShown(Language language, std::uint64_t bytes) {
    return std::to_string(bytes) + inLanguage(text::kBytes, language);
}

const terminal::Bilingual& usageMessage(UsageProblem problem) {
    switch (problem) {
        case UsageProblem::unknownCommand:
            return text::kUnknownCommand;
        case UsageProblem::unknownOption:
            return text::kUnknownOption;
        case UsageProblem::ambiguousOption:
            return text::kAmbiguousOption;
        case UsageProblem::optionTakesNoValue:
            return text::kOptionTakesNoValue;
        case UsageProblem::unexpectedArgument:
            return text::kUnexpectedArgument;
        case UsageProblem::missingValue:
            return text::kMissingValue;
        case UsageProblem::repeatedOption:
            return text::kRepeatedOption;
        case UsageProblem::optionNotForCommand:
            return text::kOptionNotForCommand;
        case UsageProblem::missingKeyFile:
            return text::kMissingKeyFile;
        case UsageProblem::keyIsStream:
            return text::kKeyIsStream;
        case UsageProblem::keyAndInputFromStandardInput:
            return text::kKeyAndInputFromStandardInput;
        case UsageProblem::wrongNameCount:
        case UsageProblem::tooManyNames:
            return text::kNamesGiven;
        case UsageProblem::outputNamedTwice:
            return text::kOutputNamedTwice;
    }
    return text::kUnknownCommand;
}

// A key file longer than 16 bytes: its size where known, or how to convert a key written
// in hexadecimal.
std::string keyFileTooLongLine(Language language, const std::string& name,
                               const keys::KeyFileLoad& load) {
    if (load.hexadecimal) {
        return failureLine(language, text::kKeyFileHexadecimal, keyShown(language, name),
                           inLanguage(text::kHexadecimalConversion, language));
    }
    return failureLine(language, text::kKeyFileNotSixteenBytes, keyShown(language, name),
                       load.sizeKnown ? sizeShown(language, load.size)
                                      : inLanguage(text::kMoreThanSixteenBytes, language));
}

}  // namespace

std::string failureLine(Language language, const terminal::Bilingual& message,
                        std::string_view name, std::string_view reason) {
    std::string line(kProgramPrefix);
    line += inLanguage(message, language);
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
    return error == 0 ? std::string() : platform::systemText(error);
}

std::string jobFailureLine(Language language, const jobs::FileJob& job,
                           const jobs::JobResult& result) {
    const std::string reason = systemReason(result.error);
    switch (result.outcome) {
        case jobs::Outcome::done:
            return {};
        case jobs::Outcome::inputMissing:
            // "Not found" only when nothing is there; a folder, a folder that may not be
            // entered or a name too long is a name that could not be opened, for that reason.
            return failureLine(language,
                               result.error == ENOENT || result.error == ENOTDIR
                                   ? text::kInputNotFound
                                   : text::kInputNotOpened,
                               inputShown(language, job), reason);
        case jobs::Outcome::inputNotOpened:
            return failureLine(language, text::kInputNotOpened, inputShown(language, job), reason);
        case jobs::Outcome::inputUnreadable:
            return failureLine(language, text::kInputNotRead, inputShown(language, job), reason);
        case jobs::Outcome::outputNotWritten:
            return failureLine(language,
                               result.outputStep == platform::OutputStep::foreign
                                   ? text::kOutputForeignLink
                                   : text::kOutputNotWritten,
                               outputShown(language, job), reason);
        case jobs::Outcome::outputIsInput:
            // Standard output into the input is never written; a named output is, with
            // --force.
            return job.outputIsStandardOutput
                       ? failureLine(language, text::kOutputIsInput, inputShown(language, job))
                       : failureLine(language, text::kSameFile, outputShown(language, job));
        case jobs::Outcome::declined:
            // The command line declines only for want of --force.
            return failureLine(language, text::kOutputExistsNoForce, outputShown(language, job));
        case jobs::Outcome::interrupted:
            return failureLine(language, text::kInterrupted, outputShown(language, job));
        case jobs::Outcome::outOfMemory:
            return failureLine(language, text::kJobOutOfMemory, outputShown(language, job), reason);
        case jobs::Outcome::notWholeBlocks:
            return notWholeBlocksLine(language, job, result.inputLength);
    }
    return failureLine(language, text::kInterrupted, outputShown(language, job));
}

std::string keyFileFailureLine(Language language, const std::string& name,
                               const keys::KeyFileLoad& load) {
    switch (load.failure) {
        case keys::KeyLoadFailure::none:
            return {};
        case keys::KeyLoadFailure::notOpened:
            return failureLine(language, text::kKeyFileNotOpened, keyShown(language, name),
                               systemReason(load.error));
        case keys::KeyLoadFailure::notRead:
            return failureLine(language, text::kKeyFileNotRead, keyShown(language, name),
                               systemReason(load.error));
        case keys::KeyLoadFailure::tooLong:
            return keyFileTooLongLine(language, name, load);
        case keys::KeyLoadFailure::tooShort:
            break;
    }
    return failureLine(language, text::kKeyFileNotRead, keyShown(language, name),
                       inLanguage(text::kKeyFileShort, language));
}

std::string keyFileWarningLine(Language language, const std::string& name,
                               platform::FileExposure exposure) {
    const terminal::Bilingual* warning = terminal::keyFileWarning(exposure);
    return warning == nullptr ? std::string() : failureLine(language, *warning, keyShown(language, name));
}

std::string programFailureLine(Language language, ProgramFailure failure,
                               std::string_view description) {
    if (failure == ProgramFailure::outOfMemory) {
        return failureLine(language, text::kOutOfMemory, {}, systemReason(ENOMEM));
    }
    return failureLine(language, text::kInternalError, {}, terminal::printable(description));
}

std::string usageLine(Language language, const UsageError& error) {
    std::string detail = shownName(error.detail);
    if (error.problem == UsageProblem::wrongNameCount ||
        error.problem == UsageProblem::tooManyNames) {
        const auto& limit =
            error.problem == UsageProblem::tooManyNames ? text::kNamesAtMost : text::kNamesNeeded;
        detail = std::to_string(error.namesGiven) + inLanguage(limit, language) +
                 std::to_string(error.namesNeeded);
    }
    std::string line = failureLine(language, usageMessage(error.problem), detail);
    line.insert(line.size() - 1, inLanguage(text::kHelpHint, language));
    return line;
}

std::string notWholeBlocksLine(Language language, const jobs::FileJob& job, std::uint64_t length) {
    return failureLine(language, text::kNotWholeBlocks, inputShown(language, job),
                       sizeShown(language, length));
}

std::string readingTerminalLine(Language language) {
    return failureLine(language, text::kReadingTerminal, {});
}

void Report::usageError(const UsageError& error) {
    say(usageLine(language_, error));
}

void Report::keyFileFailed(const std::string& name, const keys::KeyFileLoad& load) {
    say(keyFileFailureLine(language_, name, load));
}

void Report::jobFailed(const jobs::FileJob& job, const jobs::JobResult& result) {
    say(jobFailureLine(language_, job, result));
}

void Report::outputIsTerminal() {
    say(failureLine(language_, text::kOutputIsTerminal,
                    inLanguage(text::kStandardOutput, language_)));
}

void Report::keyFromTerminal() {
    say(failureLine(language_, text::kKeyFromTerminal, {}));
}

void Report::standardOutputNotWritten() {
    say(failureLine(language_, text::kOutputNotWritten,
                    inLanguage(text::kStandardOutput, language_)));
}

void Report::keyFileExists(const std::string& name) {
    say(failureLine(language_, text::kKeyFileExists, shownName(name)));
}

void Report::noRandomKey(const std::string& name) {
    say(failureLine(language_, text::kNoRandomKey, shownName(name)));
}

void Report::keyNotSaved(const std::string& name) {
    say(failureLine(language_, text::kKeyNotSaved, shownName(name)));
}

void Report::leftoverRemoved(const std::string& outputName) {
    say(failureLine(language_, text::kLeftoverRemoved, shownName(outputName)));
}

void Report::programFailed(ProgramFailure failure, std::string_view description) {
    say(programFailureLine(language_, failure, description));
}

void Report::keyFileExposed(const std::string& name, platform::FileExposure exposure) {
    say(keyFileWarningLine(language_, name, exposure));
}

void Report::readingTerminal() {
    say(readingTerminalLine(language_));
}

void Report::say(const std::string& line) {
    terminal::writeLines(errors_, line);
}

}  // namespace cli
