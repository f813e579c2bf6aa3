#include "cli/command_line.h"

#include <cerrno>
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
#include "platform/refused_writes.h"
#include "platform/standard_streams.h"
#include "secure/wipe.h"
#include "terminal/command_line_texts.h"
#include "terminal/console.h"

namespace cli {

namespace {

namespace text = terminal::msg::command_line;
using terminal::inLanguage;

// The usage and the version must really reach standard output (not a full disk, say).
int finishOutput(std::ostream& out, const std::string& shown, Report& report) {
    if (terminal::writeLines(out, shown)) {
        return kSucceeded;
    }
    report.standardOutputNotWritten();
    return kFailed;
}

int showUsage(Language language, std::ostream& out, Report& report) {
    std::string usage;
    for (const auto& line : text::kUsage) {
        usage += inLanguage(line, language);
    }
    return finishOutput(out, usage, report);
}

int showVersion(Language language, std::ostream& out, Report& report) {
    const std::string version = std::string("ideacrypt ") + IDEACRYPT_VERSION + "\n" +
                                inLanguage(text::kKernel, language) + idea::fastestKernel().name +
                                "\n";
    return finishOutput(out, version, report);
}

jobs::FileJob jobOf(const Arguments& arguments, const jobs::JobSettings& settings) {
    jobs::FileJob job;
    job.settings = settings;
    job.inputName = arguments.names[0];
    job.outputName = arguments.names[1];
    job.inputIsStandardInput = job.inputName == "-";
    job.outputIsStandardOutput = job.outputName == "-";
    // Encryption writes whole blocks only, so an input of another length was never its
    // output: decrypting it would give garbage under any key.
    job.wholeBlocksOnly = true;
    return job;
}

// The key file: the key's 16 bytes and nothing else, into `key`. A key that others could
// have put there may not be the user's own: the user hears of it, and the job still goes
// on. A key is never typed at a terminal: it would show as it is typed, and a word typed
// as a key is no key of 16 random bytes.
bool loadKey(const std::string& name, idea::Key& key, Report& report) {
    const bool fromStandardInput = name == "-";
    if (fromStandardInput && platform::isTerminal(stdin)) {
        report.keyFromTerminal();
        return false;
    }
    const keys::KeyFileLoad load = fromStandardInput ? keys::loadWholeKeyFromStandardInput(key)
                                                     : keys::loadWholeKeyFile(name, key);
    if (!load) {
        report.keyFileFailed(name, load);
        return false;
    }
    report.keyFileExposed(name, load.exposure);
    return true;
}

// Standard output's reader went away before the end (`| head -c 10`), which is no failure
// of the job's; a file that cannot be written still is.
bool readerHasGone(const jobs::FileJob& job, const jobs::JobResult& result) {
    return job.outputIsStandardOutput && result.outcome == jobs::Outcome::failed &&
           result.failure.step == platform::Step::write && result.failure.error == EPIPE;
}

int runFileJob(const Arguments& arguments, jobs::Direction direction, Language language,
               const jobs::JobSettings& settings, Report& report) {
    jobs::FileJob job = jobOf(arguments, settings);
    // Encrypted data would only garble the terminal, and a wrong key's decryption too:
    // written there only when asked for by name ("-o -").
    if (job.outputIsStandardOutput && !arguments.outputAskedOfTerminal &&
        platform::isTerminal(stdout)) {
        report.outputIsTerminal();
        return kFailed;
    }
    const secure::WipeOnExit wipeKey(job.key);  // the key is gone with the job
    if (!loadKey(*arguments.keyFile, job.key, report)) {
        return kFailed;
    }
    // Otherwise the program would seem to hang, waiting for what is typed.
    if (job.inputIsStandardInput && platform::isTerminal(stdin)) {
        report.readingTerminal();
    }
    CommandLineEvents events(arguments.force, language, &std::chrono::steady_clock::now, stderr,
                             &report);
    const jobs::JobResult result = jobs::runJob(job, direction, events);
    events.finish();
    if (readerHasGone(job, result) && platform::endForGoneReader()) {
        return kFailed;  // quietly: the reader has what it wanted
    }
    if (result.outcome != jobs::Outcome::done) {
        report.jobFailed(job, result);
        return kFailed;
    }
    return kSucceeded;
}

}  // namespace

int runCommandLine(std::span<const std::string> words, Language language, std::ostream& out,
                   std::ostream& errors, const jobs::JobSettings& settings) {
    Report report(language, errors);
    const ParsedArguments parsed = parseArguments(words);
    if (parsed.error) {
        report.usageError(*parsed.error);
        return kUsageError;
    }
    const Arguments& arguments = parsed.arguments;
    switch (arguments.command) {
        case Command::help:
            return showUsage(language, out, report);
        case Command::version:
            return showVersion(language, out, report);
        case Command::encrypt:
            return runFileJob(arguments, jobs::Direction::encrypt, language, settings, report);
        case Command::decrypt:
            return runFileJob(arguments, jobs::Direction::decrypt, language, settings, report);
        case Command::genkey:
            return writeNewKeyFile(arguments, report);
    }
    return kUsageError;
}

}  // namespace cli
