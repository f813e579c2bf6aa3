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
int finishOutput(Language language, std::ostream& out, const std::string& shown,
                 std::ostream& errors) {
    if (terminal::writeLines(out, shown)) {
        return kSucceeded;
    }
    terminal::writeLines(errors, failureLine(language, text::kOutputNotWritten,
                                             inLanguage(text::kStandardOutput, language)));
    return kFailed;
}

int showUsage(Language language, std::ostream& out, std::ostream& errors) {
    std::string usage;
    for (const auto& line : text::kUsage) {
        usage += inLanguage(line, language);
    }
    return finishOutput(language, out, usage, errors);
}

int showVersion(Language language, std::ostream& out, std::ostream& errors) {
    const std::string version = std::string("ideacrypt ") + IDEACRYPT_VERSION + "\n" +
                                inLanguage(text::kKernel, language) + idea::fastestKernel().name +
                                "\n";
    return finishOutput(language, out, version, errors);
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
bool loadKey(Language language, const std::string& name, idea::Key& key, std::ostream& errors) {
    const keys::KeyFileLoad load =
        name == "-" ? keys::loadKeyFromStandardInput(key) : keys::loadKeyFile(name, key);
    if (!load) {
        terminal::writeLines(errors, keyFileFailureLine(language, name, load));
        return false;
    }
    if (load.size > key.size()) {
        terminal::writeLines(errors, keyFileLongLine(language, name, load.size));
    }
    terminal::writeLines(errors, keyFileWarningLine(language, name, load.exposure));
    return true;
}

int runFileJob(const Arguments& arguments, jobs::Direction direction, Language language,
               const jobs::JobSettings& settings, std::ostream& errors) {
    jobs::FileJob job = jobOf(arguments, settings);
    // Encrypted data would only garble the terminal.
    if (job.outputIsStandardOutput && platform::isTerminal(stdout)) {
        terminal::writeLines(errors, failureLine(language, text::kOutputIsTerminal,
                                                 inLanguage(text::kStandardOutput, language)));
        return kFailed;
    }
    const secure::WipeOnExit wipeKey(job.key);  // the key is gone with the job
    if (!loadKey(language, *arguments.keyFile, job.key, errors)) {
        return kFailed;
    }
    // Otherwise the program would seem to hang, waiting for what is typed.
    if (job.inputIsStandardInput && platform::isTerminal(stdin)) {
        terminal::writeLines(errors, readingTerminalLine(language));
    }
    CommandLineEvents events(arguments.force, language);
    const jobs::JobFunction run =
        direction == jobs::Direction::encrypt ? &jobs::encryptFile : &jobs::decryptFile;
    const jobs::JobResult result = run(job, events);
    events.finish();
    if (result.outcome != jobs::Outcome::done) {
        terminal::writeLines(errors, jobFailureLine(language, job, result));
        return kFailed;
    }
    // Encryption writes whole blocks only, so such an input was never its output. Its
    // length is known for certain only at the end (a pipe tells it no sooner), so the
    // warning follows the job, which has decrypted the blocks as the dialogue would.
    if (direction == jobs::Direction::decrypt && events.inputBytesDone() % idea::kBlockBytes != 0) {
        terminal::writeLines(errors, notWholeBlocksLine(language, job, events.inputBytesDone()));
    }
    return kSucceeded;
}

}  // namespace

int runCommandLine(std::span<const std::string> words, Language language, std::ostream& out,
                   std::ostream& errors, const jobs::JobSettings& settings) {
    const ParsedArguments parsed = parseArguments(words);
    if (parsed.error) {
        terminal::writeLines(errors, usageLine(language, *parsed.error));
        return kUsageError;
    }
    const Arguments& arguments = parsed.arguments;
    switch (arguments.command) {
        case Command::help:
            return showUsage(language, out, errors);
        case Command::version:
            return showVersion(language, out, errors);
        case Command::encrypt:
            return runFileJob(arguments, jobs::Direction::encrypt, language, settings, errors);
        case Command::decrypt:
            return runFileJob(arguments, jobs::Direction::decrypt, language, settings, errors);
        case Command::genkey:
            return writeNewKeyFile(arguments, language, errors);
    }
    return kUsageError;
}

}  // namespace cli
