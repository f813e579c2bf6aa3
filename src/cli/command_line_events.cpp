#include "cli/command_line_events.h"

#include "terminal/messages.h"

namespace cli {

bool CommandLineEvents::mayReplaceOutput(const platform::OutputFile& output) {
    // A pipe or a character device is written to, not replaced; a disk is overwritten like
    // a file.
    const bool writtenTo =
        output.kind() == platform::OutputKind::kDevice && !output.isBlockDevice();
    return force_ || writtenTo;
}

bool CommandLineEvents::progress(std::uint64_t done, std::uint64_t total) {
    if (!progressStarted_) {
        progress_ = terminal::startProgress(
            total, terminal::inLanguage(terminal::msg::command_line::kMebibytes, language_));
        progressStarted_ = true;
    }
    inputBytesDone_ = done;
    terminal::showProgress(progress_, done);
    return true;
}

void CommandLineEvents::finish() {
    terminal::endProgress(progress_);
}

}  // namespace cli
