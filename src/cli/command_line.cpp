#include "cli/command_line.h"

#include <cstdio>
#include <ostream>

#include "cipher/idea.h"
#include "cipher/kernels.h"
#include "cli/arguments.h"
#include "cli/command_line_events.h"
#include "cli/key_command.h"
#include "cli/report.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/standard_streams.h"
#include "secure/wipe.h"
#include "terminal/console.h"
#include "terminal/messages.h"

namespace cli {

namespace {

// The usage and the version must really reach standard output (not a full disk, say).
int finishOutput(std::ostream& out, std::ostream& errors) {
    if (out.flush()) {
        return kSucceeded;
    }
    errors << failureLine(terminal::msg::kOutputNotWritten,
                          terminal::toConsole(terminal::msg::kStandardOutput));
    return kFailed;
}

int showUsage(std::ostream& out, std::ostream& errors) {
    for (const auto& line : terminal::msg::kUsage) {
        out << terminal::toConsole(line);
    }
    return finishOutput(out, errors);
}

int showVersion(std::ostream& out, std::ostream& errors) {
    out << "ideacrypt " << IDEACRYPT_VERSION << "\n"
        << terminal::toConsole(terminal::msg::kKernel) << idea::fastestKernel().name << "\n";
    return finishOutput(out, errors);
}

jobs::FileJob jobOf(const Arguments& arguments, const jobs::JobSettings& settings) {
    jobs::FileJob job;
    job.settings = settings;
    job.inputName = arguments.names[0];
    job.outputName = arguments.names[1];
    job.inputIsStandardInput = job.inputName == "-";
    job.outputIsStandardOutput = job.outputName == "-";
    return job;
}

// The key file as the key menu reads it: its first 16 bytes, into `key`. A key that
// others could have put there is used, with a warning.
bool loadKey(const std::string& name, idea::Key& key, std::ostream& errors) {
    const keys::KeyFileLoad load = keys::loadKeyFile(name, key);
    if (!load) {
        errors << keyFileFailureLine(name, load);
        return false;
    }
    errors << keyFileWarningLine(name, load.exposure);
    return true;
}

bool isOneFile(const jobs::FileJob& job) {
    const bool sameName =
        !job.inputIsStandardInput && !job.outputIsStandardOutput && job.inputName == job.outputName;
    if (sameName) {
        return platform::isExistingFile(job.inputName);
    }
    const auto input = job.inputIsStandardInput ? platform::identityOf(stdin)
                                                : platform::identityOf(job.inputName);
    const auto output = job.outputIsStandardOutput ? platform::identityOf(stdout)
                                                   : platform::identityOf(job.outputName);
    return input && input == output;
}

// Why the job must not start (input and output are one file), as the line that says so;
// empty when it may.
std::string refusalToStart(const jobs::FileJob& job, bool force) {
    if (!isOneFile(job)) {
        return {};
    }
    // A named output is written to a temporary file and renamed, so the input stays whole
    // until the end; standard output is written as the input is read, so never allowed.
    if (job.outputIsStandardOutput) {
        return failureLine(terminal::msg::kOutputIsInput,
                           job.inputIsStandardInput
                               ? terminal::toConsole(terminal::msg::kStandardInput)
                               : shownName(job.inputName));
    }
    if (!force) {
        return failureLine(terminal::msg::kSameFile, shownName(job.outputName));
    }
    return {};
}

int runFileJob(const Arguments& arguments, jobs::Direction direction,
               const jobs::JobSettings& settings, std::ostream& errors) {
    jobs::FileJob job = jobOf(arguments, settings);
    // Encrypted data would only garble the terminal.
    if (job.outputIsStandardOutput && platform::isTerminal(stdout)) {
        errors << failureLine(terminal::msg::kOutputIsTerminal,
                              terminal::toConsole(terminal::msg::kStandardOutput));
        return kFailed;
    }
    const secure::WipeOnExit wipeKey(job.key);  // the key is gone with the job
    if (!loadKey(*arguments.keyFile, job.key, errors)) {
        return kFailed;
    }
    if (const std::string refusal = refusalToStart(job, arguments.force); !refusal.empty()) {
        errors << refusal;
        return kFailed;
    }
    CommandLineEvents events(arguments.force);
    const jobs::JobFunction run =
        direction == jobs::Direction::encrypt ? &jobs::encryptFile : &jobs::decryptFile;
    const jobs::JobResult result = run(job, events);
    events.finish();
    if (result.outcome == jobs::Outcome::done) {
        return kSucceeded;
    }
    errors << jobFailureLine(job, result);
    return kFailed;
}

}  // namespace

int runCommandLine(std::span<const std::string> words, std::ostream& out, std::ostream& errors,
                   const jobs::JobSettings& settings) {
    const ParsedArguments parsed = parseArguments(words);
    if (parsed.error) {
        errors << usageLine(*parsed.error);
        return kUsageError;
    }
    const Arguments& arguments = parsed.arguments;
    switch (arguments.command) {
        case Command::help:
            return showUsage(out, errors);
        case Command::version:
            return showVersion(out, errors);
        case Command::encrypt:
            return runFileJob(arguments, jobs::Direction::encrypt, settings, errors);
        case Command::decrypt:
            return runFileJob(arguments, jobs::Direction::decrypt, settings, errors);
        case Command::genkey:
            return writeNewKeyFile(arguments, errors);
    }
    return kUsageError;
}

}  // namespace cli
