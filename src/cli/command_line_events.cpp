#include "cli/command_line_events.h"

#include "platform/file_identity.h"
#include "platform/files.h"
#include "terminal/messages.h"

namespace cli {

bool CommandLineEvents::mayReplaceOutput(const std::string& outputName) {
    // Something that exists but is no regular file (nor a directory) is a device or a pipe.
    const bool device = platform::isExistingFile(outputName) && !platform::identityOf(outputName);
    return force_ || device;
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
