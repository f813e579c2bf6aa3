#include "console/job_dialogue.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "console/replace_question.h"
#include "console/show_key.h"
#include "platform/file_name_limit.h"
#include "secure/wipe.h"
#include "terminal/command_line_texts.h"
#include "terminal/messages.h"
#include "terminal/progress_line.h"

namespace console {

using terminal::Console;
namespace msg = terminal::msg;

namespace {

// How much of a name too long to open is shown: enough to recognise it.
constexpr std::size_t kNameShownWhenTooLong = 255;

// What the dialogue shows and asks while a job runs.
class DialogueEvents final : public jobs::JobEvents {
  public:
    DialogueEvents(Console& console, jobs::Direction direction)
        : console_(console),
          direction_(direction),
          progress_(terminal::toConsole(msg::kMebibytes), &console.out) {}

    void tableReady(const idea::SubkeyTable& table) override { showSubkeys(console_, table); }

    bool mayReplaceOutput(const platform::OutputFile& output) override {
        // Encryption puts the question on a line of its own, decryption right after the name.
        return mayReplaceExistingFile(console_, output.name(),
                                      direction_ == jobs::Direction::encrypt
                                          ? QuestionPlace::ownLine
                                          : QuestionPlace::sameLine);
    }

    void leftoversRemoved(const platform::OutputFile& output) override {
        terminal::warnBesideDialogue(console_, terminal::msg::command_line::kLeftoverRemoved,
                                     output.name());
    }

    bool progress(std::uint64_t done, std::uint64_t total) override {
        progress_.show(done, total);
        return true;
    }

    // Erases the progress line, so that the report starts on a clean line.
    void finish() { progress_.end(); }

  private:
    Console& console_;
    jobs::Direction direction_;
    terminal::JobProgress progress_;
};

// The dialogue's table: each step that can fail and the line that says it (naming the
// input for a reading step, else the output). A name that leads to no file that may be read
// is "not found", as a folder is.
const terminal::Windows1251Text& jobLineFor(platform::Step step) {
    using platform::Step;
    switch (step) {
        case Step::missing:
        case Step::find:
            return msg::kInputNotFound;
        case Step::open:
        case Step::read:
            return msg::kInputNotRead;
        case Step::foreign:
            return msg::kOutputForeignLink;
        case Step::place:
        case Step::create:
        case Step::write:
        case Step::flush:
        case Step::carryOver:
        case Step::changed:
        case Step::replace:
            return msg::kOutputNotWritten;
        case Step::memory:
            return msg::kJobOutOfMemory;
    }
    return msg::kOutputNotWritten;
}

// The one line that says how the job ended; a declined question says nothing more.
void reportResult(Console& console, const jobs::FileJob& job, const jobs::JobResult& result) {
    switch (result.outcome) {
        case jobs::Outcome::done:
            writeMessage(console, msg::kDone);
            return;
        case jobs::Outcome::failed:
            writeMessageWithName(
                console, jobLineFor(result.failure.step),
                platform::isReadingStep(result.failure.step) ? job.inputName : job.outputName);
            writeRaw(console, "\n");
            return;
        case jobs::Outcome::declined:
        case jobs::Outcome::outputIsInput:  // the question about the input was answered no
        case jobs::Outcome::interrupted:
        case jobs::Outcome::notWholeBlocks:  // never: the dialogue decrypts any length
            return;
    }
}

// A file name, read whole whatever its length but kept only up to the longest name the
// system can open, so that memory stays bounded whatever is typed. A longer name is
// reported at once (by its first bytes) and the dialogue goes back to the main menu.
// False when the dialogue ends here.
bool readFileName(Console& console, std::string& name) {
    const auto length = readWord(console, name, platform::kLongestFileName);
    if (!length) {
        return false;
    }
    if (*length > platform::kLongestFileName) {
        writeMessageWithName(console, msg::kNameTooLong,
                             std::string_view(name).substr(0, kNameShownWhenTooLong));
        writeRaw(console, "...\n");
        return false;
    }
    return true;
}

}  // namespace

void showSubkeys(Console& console, const idea::SubkeyTable& table) {
    writeMessage(console, msg::kRoundKeys);
    for (int row = 1; row <= idea::kOutputRow; ++row) {
        writeMessage(console, msg::kRound);
        writeNumber(console, static_cast<unsigned>(row));
        writeRaw(console, ": ");
        const int positions = row == idea::kOutputRow ? idea::kOutputSubkeys : idea::kRoundSubkeys;
        for (int position = 1; position <= positions; ++position) {
            writeSubkey(console, table.subkey[row][position]);
            writeRaw(console, "\t");
        }
        writeRaw(console, "\n");
    }
    writeRaw(console, "\n");
}

void runJobWithReport(Console& console, const jobs::FileJob& job, jobs::Direction direction,
                      const FileWork& work) {
    DialogueEvents events(console, direction);
    const jobs::JobResult result = work.runJob(job, direction, events);
    events.finish();
    reportResult(console, job, result);
}

void runJobDialogue(Console& console, const idea::Key& key, jobs::Direction direction,
                    const FileWork& work) {
    std::string inputName;
    std::string outputName;
    writeMessage(console, msg::kEnterInputName);
    if (!readFileName(console, inputName)) {
        return;
    }
    writeMessage(console, msg::kEnterOutputName);
    if (!readFileName(console, outputName)) {
        return;
    }
    showKey(console, msg::kKeyLabel, key);
    writeMessage(console, msg::kContinue);
    char answer = 0;
    if (!readChoice(console, answer) || answer != 'y') {
        return;
    }
    jobs::FileJob job{inputName, outputName, key};
    job.settings = work.jobSettings;
    runJobWithReport(console, job, direction, work);
    secure::wipe(job.key);
}

}  // namespace console
