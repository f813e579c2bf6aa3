// Every line the command line writes on standard error: one per failure or warning, in the
// user's language (terminal/language.h) and the console's encoding, naming the file (or
// the argument) and, where the system gave one, its reason:
//
//   "ideacrypt: <message><name>[ (<reason>)]\n"
//
// A failure on a file arrives as the step that failed and the system's reason
// (platform/failure.h, through the job's or the key file's result); one table here turns
// each step into its line.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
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
    void keyNotSaved(const std::string& name, const platform::Failure& failure);
    void leftoverRemoved(const std::string& outputName);  // a killed job's partial file
    void programFailed(ProgramFailure failure, std::string_view description = {});

    // Warnings; the command goes on.
    void keyFileExposed(const std::string& name, platform::FileExposure exposure);
    void readingTerminal();

  private:
    // One line: the message, then the name, then the reason in brackets when there is one.
    // `name` and `reason` are already in the console's encoding.
    void say(const terminal::Bilingual& message, std::string_view name = {},
             std::string_view reason = {});
    std::string inLanguage(const terminal::Bilingual& text) const;

    std::string inputShown(const jobs::FileJob& job) const;
    std::string outputShown(const jobs::FileJob& job) const;
    std::string keyShown(const std::string& name) const;
    std::string sizeShown(std::uint64_t bytes) const;

    Language language_;
    std::ostream& errors_;
};

}  // namespace cli
