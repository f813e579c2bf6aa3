// Every line the command line writes on standard error: one per failure or warning, in the
// user's language (terminal/language.h) and the console's encoding, naming the file (or
// the argument) and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/arguments.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "platform/files.h"
#include "terminal/language.h"

namespace cli {

using terminal::Language;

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

// Why the program ended outside any job: an allocation that failed, or an exception it
// has no words for (`description` says what it was).
enum class ProgramFailure { outOfMemory, internalError };
std::string programFailureLine(Language language, ProgramFailure failure,
                               std::string_view description = {});

// A usage error, with the hint where to read the usage.
std::string usageLine(Language language, const UsageError& error);

// Warnings; the job goes on. A key file longer than a key, of `size` bytes:
std::string keyFileLongLine(Language language, const std::string& keyFile, std::uint64_t size);

// A decrypted input of `length` bytes, not a whole number of blocks:
std::string notWholeBlocksLine(Language language, const jobs::FileJob& job, std::uint64_t length);

// "-" as the input while standard input is the terminal:
std::string readingTerminalLine(Language language);

}  // namespace cli
