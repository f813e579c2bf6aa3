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
    inputBytesDone_ = done;
    progress_.show(done, total);
    return true;
}

void CommandLineEvents::finish() {
    progress_.end();
}

}  // namespace cli
