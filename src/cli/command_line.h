// The program driven by its arguments: one job, or one key file, or the usage or version,
// and an exit status that says how it went.
#pragma once

#include <iosfwd>
#include <span>
#include <string>

#include "jobs/file_job.h"
#include "terminal/language.h"

namespace cli {

// The exit statuses.
inline constexpr int kSucceeded = 0;
inline constexpr int kFailed = 1;      // the job or the key file could not be done; the reason
                                       // is on `errors`
inline constexpr int kUsageError = 2;  // the words themselves were wrong

// Runs the command the words name (the words after the program's name, at least one).
// `out` gets only the usage and the version; a job's data reaches standard output only
// when its output is "-". Every failure and every warning is one line on `errors`. All
// texts are in `language`. `settings`: how its job moves the data.
int runCommandLine(std::span<const std::string> words, terminal::Language language,
                   std::ostream& out, std::ostream& errors, const jobs::JobSettings& settings = {});

}  // namespace cli
