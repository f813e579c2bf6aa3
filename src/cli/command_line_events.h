// What a job shows and asks when it runs from the command line: no round-key listing,
// no question (--force is the answer given in advance; a pipe or a character device is
// written to, not replaced, so it needs none; a disk does), the dialogue's progress line
// with the rate and the time left.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/report.h"
#include "jobs/file_job.h"
#include "terminal/language.h"
#include "terminal/progress_line.h"

namespace cli {

class CommandLineEvents final : public jobs::JobEvents {
  public:
    // The progress line shows the rate and the time left, timed by `clock`.
    // What is worth a line besides the progress goes to `report`, when there is one.
    CommandLineEvents(bool force, terminal::Language language,
                      terminal::Clock clock = &std::chrono::steady_clock::now,
                      std::FILE* progressStream = stderr, Report* report = nullptr);

    void tableReady(const idea::SubkeyTable&) override {}
    bool mayReplaceOutput(const platform::OutputFile& output) override;
    // Only with --force, whatever the names: the job is about to replace the input.
    bool mayWriteOverInput(const platform::OutputFile&, bool) override { return force_; }
    bool progress(std::uint64_t done, std::uint64_t total) override;
    void leftoversRemoved(const platform::OutputFile& output) override;

    // Erases the progress line, so that a report starts on a clean line.
    void finish();

    // The input bytes done so far: once the job is done, the input's whole length, known
    // for a pipe only then.
    std::uint64_t inputBytesDone() const { return inputBytesDone_; }

  private:
    bool force_;
    Report* report_;
    terminal::JobProgress progress_;
    std::uint64_t inputBytesDone_ = 0;
};

}  // namespace cli
