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
#include "platform/files.h"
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
    return job;
}

// The key file as the key menu reads it: its first 16 bytes, into `key`. A longer file
// is most likely not a key at all (a document named where the key belongs), and a key
// that others could have put there may not be the user's own: either way the user hears
// of it, and the job still goes on, as it does in the dialogue.
bool loadKey(const std::string& name, idea::Key& key, Report& report) {
    const keys::KeyFileLoad load =
        name == "-" ? keys::loadKeyFromStandardInput(key) : keys::loadKeyFile(name, key);
    if (!load) {
        report.keyFileFailed(name, load);
        return false;
    }
    if (load.size > key.size()) {
        report.keyFileLong(name, load.size);
    }
    report.keyFileExposed(name, load.exposure);
    return true;
}

int runFileJob(const Arguments& arguments, jobs::Direction direction, Language language,
               const jobs::JobSettings& settings, Report& report) {
    jobs::FileJob job = jobOf(arguments, settings);
    // Encrypted data would only garble the terminal.
    if (job.outputIsStandardOutput && platform::isTerminal(stdout)) {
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
    CommandLineEvents events(arguments.force, language);
    const jobs::JobFunction run =
        direction == jobs::Direction::encrypt ? &jobs::encryptFile : &jobs::decryptFile;
    const jobs::JobResult result = run(job, events);
    events.finish();
    if (result.outcome != jobs::Outcome::done) {
        report.jobFailed(job, result);
        return kFailed;
    }
    // Encryption writes whole blocks only, so such an input was never its output. Its
    // length is known for certain only at the end (a pipe tells it no sooner), so the
    // warning follows the job, which has decrypted the blocks as the dialogue would.
    if (direction == jobs::Direction::decrypt && events.inputBytesDone() % idea::kBlockBytes != 0) {
        report.notWholeBlocks(job, events.inputBytesDone());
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
