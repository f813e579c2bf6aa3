// Every line the command line writes on standard error: one per failure or warning, in the
// user's language (terminal/language.h) and the console's encoding, naming the file (or
// the argument) and the reason. Report says each of them; the functions below it make
// them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "platform/files.h"
#include "terminal/language.h"

namespace cli {

using terminal::Language;

// Why the program ended outside any job: an allocation that failed, or an exception it
// has no words for (`description` says what it was).
enum class ProgramFailure { outOfMemory, internalError };

// The command line's voice: one method per event, each writing its one line (or none, where
// there is nothing to say) on the error stream, in the language it was made with.
class Report {
  public:
    Report(Language language, std::ostream& errors) : language_(language), errors_(errors) {}

    // Failures; the command ends.
    void usageError(const UsageError& error);
    void keyFileFailed(const std::string& name, const keys::KeyFileLoad& load);
    void jobFailed(const jobs::FileJob& job, const jobs::JobResult& result);
    void outputIsTerminal();                      // encrypted data is not written to a terminal
    void keyFromTerminal();                       // "-k -" while standard input is one
    void standardOutputNotWritten();              // the usage or the version did not reach it
    void keyFileExists(const std::string& name);  // genkey without --force
    void noRandomKey(const std::string& name);
    void keyNotSaved(const std::string& name);
    void leftoverRemoved(const std::string& outputName);  // a killed job's partial file
    void programFailed(ProgramFailure failure, std::string_view description = {});

    // Warnings; the command goes on.
    void keyFileExposed(const std::string& name, platform::FileExposure exposure);
    void readingTerminal();

  private:
    void say(const std::string& line);

    Language language_;
    std::ostream& errors_;
};

// "ideacrypt: <message><name>[ (<reason>)]\n". `name` and `reason` are already in the
// console's encoding.
std::string failureLine(Language language, const terminal::Bilingual& message,
                        std::string_view name, std::string_view reason = {});

// A file name from the command line as the console shows it, control bytes as "?".
std::string shownName(const std::string& name);

// The system's text for an error number, in the language settled at start-up; empty for 0.
std::string systemReason(int error);

// How a job that did not finish is reported: the file at fault and why.
std::string jobFailureLine(Language language, const jobs::FileJob& job,
                           const jobs::JobResult& result);

// Why a key file could not be loaded, naming the step; empty when it was.
std::string keyFileFailureLine(Language language, const std::string& name,
                               const keys::KeyFileLoad& load);

// The warning for a key loaded from a file others could have written; empty for one
// that only the user could.
std::string keyFileWarningLine(Language language, const std::string& name,
                               platform::FileExposure exposure);

// Why the program ended outside any job.
std::string programFailureLine(Language language, ProgramFailure failure,
                               std::string_view description = {});

// A usage error, with the hint where to read the usage.
std::string usageLine(Language language, const UsageError& error);

// A decrypted input of `length` bytes, not a whole number of blocks (a failure).
std::string notWholeBlocksLine(Language language, const jobs::FileJob& job, std::uint64_t length);

// Warnings; the job goes on.
// "-" as the input while standard input is the terminal:
std::string readingTerminalLine(Language language);

}  // namespace cli
