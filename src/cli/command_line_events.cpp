#include "cli/command_line_events.h"

#include "platform/files.h"

namespace cli {

bool CommandLineEvents::mayReplaceOutput(const std::string& outputName) {
    return force_ || platform::fileKind(outputName) == platform::FileKind::kDevice;
}

bool CommandLineEvents::progress(std::uint64_t done, std::uint64_t total) {
    if (!progressStarted_) {
        progress_ = console::startProgress(total);
        progressStarted_ = true;
    }
    console::showProgress(progress_, done);
    return true;
}

void CommandLineEvents::finish() {
    console::endProgress(progress_);
}

}  // namespace cli
