#include "cli/report.h"

#include <cerrno>
#include <ostream>

#include "platform/user_language.h"
#include "terminal/command_line_texts.h"
#include "terminal/console.h"
#include "terminal/key_file_warning.h"

namespace cli {

namespace {

namespace text = terminal::msg::command_line;
using platform::Step;

constexpr std::string_view kProgramPrefix = "ideacrypt: ";

// A file name from the command line as the console shows it: as it is (it is in the
// console's encoding), with control bytes as "?", so that a name cannot send escape
// sequences to the terminal.
std::string shownName(const std::string& name) {
    return terminal::printable(name);
}

// The system's text for an error number, in the language settled at start-up; empty for 0.
std::string systemReason(int error) {
    return error == 0 ? std::string() : platform::systemText(error);
}

// The job's table: each step that can fail and the line that says it (naming the input
// for a reading step, else the output). A name that leads to nothing is "not found"; one
// that leads to a folder, past a folder that may not be entered, or to what a shared folder
// holds and is not trusted, could not be opened, for the reason given.
const terminal::Bilingual& jobLineFor(Step step) {
    switch (step) {
        case Step::missing:
            return text::kInputNotFound;
        case Step::find:
        case Step::open:
            return text::kInputNotOpened;
        case Step::read:
            return text::kInputNotRead;
        case Step::foreign:
            return text::kOutputForeignLink;
        case Step::place:
        case Step::create:
        case Step::write:
        case Step::flush:
        case Step::carryOver:
        case Step::changed:
        case Step::replace:
            return text::kOutputNotWritten;
        case Step::memory:
            return text::kJobOutOfMemory;
    }
    return text::kOutputNotWritten;
}

// The key file's table: finding or opening it, and reading it.
const terminal::Bilingual& keyFileLineFor(Step step) {
    return step == Step::read ? text::kKeyFileNotRead : text::kKeyFileNotOpened;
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

}  // namespace

void Report::usageError(const UsageError& error) {
    std::string detail = shownName(error.detail);
    if (error.problem == UsageProblem::wrongNameCount ||
        error.problem == UsageProblem::tooManyNames) {
        const auto& limit =
            error.problem == UsageProblem::tooManyNames ? text::kNamesAtMost : text::kNamesNeeded;
        detail = std::to_string(error.namesGiven) + inLanguage(limit) +
                 std::to_string(error.namesNeeded);
    }
    say(usageMessage(error.problem), detail + inLanguage(text::kHelpHint));
}

void Report::keyFileFailed(const std::string& name, const keys::KeyFileLoad& load) {
    switch (load.outcome) {
        case keys::KeyFileOutcome::loaded:
            return;
        case keys::KeyFileOutcome::failed:
            say(keyFileLineFor(load.failure.step), keyShown(name),
                systemReason(load.failure.error));
            return;
        case keys::KeyFileOutcome::tooShort:
            say(text::kKeyFileNotRead, keyShown(name), inLanguage(text::kKeyFileShort));
            return;
        case keys::KeyFileOutcome::tooLong:
            // Its size where known, or how to convert a key written in hexadecimal.
            if (load.hexadecimal) {
                say(text::kKeyFileHexadecimal, keyShown(name),
                    inLanguage(text::kHexadecimalConversion));
            } else {
                say(text::kKeyFileNotSixteenBytes, keyShown(name),
                    load.sizeKnown ? sizeShown(load.size)
                                   : inLanguage(text::kMoreThanSixteenBytes));
            }
            return;
    }
}

void Report::jobFailed(const jobs::FileJob& job, const jobs::JobResult& result) {
    switch (result.outcome) {
        case jobs::Outcome::done:
            return;
        case jobs::Outcome::failed:
            say(jobLineFor(result.failure.step),
                platform::isReadingStep(result.failure.step) ? inputShown(job) : outputShown(job),
                systemReason(result.failure.error));
            return;
        case jobs::Outcome::outputIsInput:
            // Standard output into the input is never written; a named output is, with
            // --force.
            if (job.outputIsStandardOutput) {
                say(text::kOutputIsInput, inputShown(job));
            } else {
                say(text::kSameFile, outputShown(job));
            }
            return;
        case jobs::Outcome::declined:
            // The command line declines only for want of --force.
            say(text::kOutputExistsNoForce, outputShown(job));
            return;
        case jobs::Outcome::interrupted:
            say(text::kInterrupted, outputShown(job));
            return;
        case jobs::Outcome::notWholeBlocks:
            say(text::kNotWholeBlocks, inputShown(job), sizeShown(result.inputLength));
            return;
    }
}

void Report::outputIsTerminal() {
    say(text::kOutputIsTerminal, inLanguage(text::kStandardOutput));
}

void Report::keyFromTerminal() {
    say(text::kKeyFromTerminal);
}

void Report::standardOutputNotWritten() {
    say(text::kOutputNotWritten, inLanguage(text::kStandardOutput));
}

void Report::keyFileExists(const std::string& name) {
    say(text::kKeyFileExists, shownName(name));
}

void Report::noRandomKey(const std::string& name) {
    say(text::kNoRandomKey, shownName(name));
}

void Report::keyNotSaved(const std::string& name, const platform::Failure& failure) {
    say(text::kKeyNotSaved, shownName(name), systemReason(failure.error));
}

void Report::leftoverRemoved(const std::string& outputName) {
    say(text::kLeftoverRemoved, shownName(outputName));
}

void Report::programFailed(ProgramFailure failure, std::string_view description) {
    if (failure == ProgramFailure::outOfMemory) {
        say(text::kOutOfMemory, {}, systemReason(ENOMEM));
    } else {
        say(text::kInternalError, {}, terminal::printable(description));
    }
}

void Report::keyFileExposed(const std::string& name, platform::FileExposure exposure) {
    if (const terminal::Bilingual* warning = terminal::keyFileWarning(exposure)) {
        say(*warning, keyShown(name));
    }
}

void Report::readingTerminal() {
    say(text::kReadingTerminal);
}

void Report::say(const terminal::Bilingual& message, std::string_view name,
                 std::string_view reason) {
    std::string line(kProgramPrefix);
    line += inLanguage(message);
    line += name;
    if (!reason.empty()) {
        line += " (";
        line += reason;
        line += ")";
    }
    line += "\n";
    terminal::writeLines(errors_, line);
}

std::string Report::inLanguage(const terminal::Bilingual& text) const {
    return terminal::inLanguage(text, language_);
}

std::string Report::inputShown(const jobs::FileJob& job) const {
    return job.inputIsStandardInput ? inLanguage(text::kStandardInput) : shownName(job.inputName);
}

std::string Report::outputShown(const jobs::FileJob& job) const {
    return job.outputIsStandardOutput ? inLanguage(text::kStandardOutput)
                                      : shownName(job.outputName);
}

// The key file's name, or what "-k -" stands for.
std::string Report::keyShown(const std::string& name) const {
    return name == "-" ? inLanguage(text::kStandardInput) : shownName(name);
}

// "20 bytes".
std::string Report::sizeShown(std::uint64_t bytes) const {
    return std::to_string(bytes) + inLanguage(text::kBytes);
}

}  // namespace cli
