// What a job shows and asks when it runs from the command line: no round-key listing,
// no question (--force is the answer given in advance; a pipe or a character device is
// written to, not replaced, so it needs none; a disk does), the dialogue's progress line.
#pragma once

#include <cstdint>
#include <string>

#include "jobs/file_job.h"
#include "terminal/progress_line.h"

namespace cli {

class CommandLineEvents final : public jobs::JobEvents {
  public:
    explicit CommandLineEvents(bool force) : force_(force) {}

    void tableReady(const idea::SubkeyTable&) override {}
    bool mayReplaceOutput(const platform::OutputFile& output) override;
    bool progress(std::uint64_t done, std::uint64_t total) override;

    // Erases the progress line, so that a report starts on a clean line.
    void finish();

  private:
    bool force_;
    terminal::Progress progress_;
    bool progressStarted_ = false;
};

}  // namespace cli
