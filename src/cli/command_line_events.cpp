/*
 * Answers a job's questions from the flag given at construction, without prompting, and passes its
 * byte counts to a progress line. That line and the reports can share standard error, so it is
 * ended before a report is written.
 */
#include "cli/command_line_events.h"

#include "terminal/command_line_texts.h"

namespace cli {

CommandLineEvents::CommandLineEvents(bool force, terminal::Language language, terminal::Clock clock,
                                     std::FILE* progressStream, Report* report)
    : force_(force),
      report_(report),
      progress_(terminal::inLanguage(terminal::msg::command_line::kMebibytes, language), nullptr,
                progressStream) {
    namespace text = terminal::msg::command_line;
    using terminal::inLanguage;
    progress_.showRate(
        {inLanguage(text::kMebibytesPerSecond, language), inLanguage(text::kSeconds, language),
         inLanguage(text::kMinutes, language), inLanguage(text::kHours, language)},
        clock);
}

// Without force, a pipe gives true, while a disk or an ordinary file gives false, which the report
// words as a refusal for want of --force.
bool CommandLineEvents::mayReplaceOutput(const platform::OutputFile& output) {
    // A pipe or a character device is written to, not replaced; a disk is overwritten like
    // a file.
    const bool writtenTo = output.kind() == platform::OutputKind::device && !output.isBlockDevice();
    return force_ || writtenTo;
}

// Keeps the latest count, not a sum: `done` is already the running total.
bool CommandLineEvents::progress(std::uint64_t done, std::uint64_t total) {
    inputBytesDone_ = done;
    progress_.show(done, total);
    return true;
}

void CommandLineEvents::leftoversRemoved(const platform::OutputFile& output) {
    if (report_ != nullptr) {
        progress_.end();  // the line starts on a clean one
        report_->leftoverRemoved(output.name());
    }
}

// runFileJob calls this as soon as the job returns, whatever the outcome, before jobFailed can
// write.
void CommandLineEvents::finish() {
    progress_.end();
}

}  // namespace cli
