// The job dialogue's side of a job, on string streams: how it answers the job's question
// and the line it ends the job with. The job is a stand-in that asks or returns what a
// case wants; what real jobs do is tests/jobs' business.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/job_dialogue.h"
#include "platform/output_file.h"
#include "terminal/messages.h"

namespace {

using jobs::Outcome;
using platform::OutputStep;
namespace msg = terminal::msg;

const std::string kInput = "in.bin";
const std::string kOutput = "out.bin";

// What the stand-in jobs return and what the question's answer was; reset by each case.
jobs::JobResult resultToReturn;
std::optional<bool> answer;

// Asks whether its output may be replaced, as a job does for an existing output, and ends
// as a real job would on that answer.
jobs::JobResult askingJob(const jobs::FileJob& job, jobs::JobEvents& events) {
    const auto output =
        platform::OutputFile::find(job.outputName, platform::OutputAccess::likeReplaced);
    answer = events.mayReplaceOutput(output);
    return {*answer ? Outcome::done : Outcome::declined, 0};
}

// Ends at once with the case's result.
jobs::JobResult endingJob(const jobs::FileJob&, jobs::JobEvents&) {
    return resultToReturn;
}

std::string runWithReport(jobs::JobFunction job, jobs::Direction direction,
                          const std::string& typed = "") {
    std::istringstream in(typed);
    std::ostringstream out;
    terminal::Console console{in, out};
    console::FileWork work;
    work.encryptFile = job;
    work.decryptFile = job;
    console::runJobWithReport(console, jobs::FileJob{kInput, kOutput, {}}, direction, work);
    return out.str();
}

std::string text(std::string_view windows1251) {
    return terminal::toConsole(windows1251);
}

std::string lineNaming(std::string_view message, const std::string& name) {
    return text(message) + name + "\n";
}

TEST(JobReport, OnlyALowercaseYLetsTheJobReplaceItsOutput) {
    struct Case {
        std::string typed;
        bool replaces;
    };
    const std::vector<Case> cases = {
        {"y", true}, {" \n\ty", true}, {"yes", true},  {"n", false}, {"Y", false},
        {"", false}, {" \n", false},   {"N y", false}, {"e", false},
    };
    for (const Case& c : cases) {
        for (const auto direction : {jobs::Direction::encrypt, jobs::Direction::decrypt}) {
            const bool encrypting = direction == jobs::Direction::encrypt;
            SCOPED_TRACE(testing::Message() << "answer \"" << c.typed << "\", "
                                            << (encrypting ? "encrypting" : "decrypting"));
            answer.reset();
            const std::string shown = runWithReport(&askingJob, direction, c.typed);
            ASSERT_TRUE(answer.has_value());
            EXPECT_EQ(*answer, c.replaces);
            // Encryption asks on a line of its own, decryption right after the name; a job
            // that was let replace its output ends with its line, a declined one with none.
            EXPECT_EQ(shown, text(msg::kOutputExists) + kOutput + (encrypting ? "\n" : "") +
                                 text(msg::kOverwrite) + (c.replaces ? text(msg::kDone) : ""));
        }
    }
}

TEST(JobReport, EachWayAJobEndsHasItsLine) {
    struct Case {
        jobs::JobResult result;
        std::string shown;
    };
    const auto notWritten = [](OutputStep step, int error) {
        return jobs::JobResult{Outcome::outputNotWritten, error, step};
    };
    const std::vector<Case> cases = {
        {{Outcome::done, 0}, text(msg::kDone)},
        {{Outcome::inputMissing, ENOENT}, lineNaming(msg::kInputNotFound, kInput)},
        {{Outcome::inputMissing, EISDIR}, lineNaming(msg::kInputNotFound, kInput)},
        {{Outcome::inputNotOpened, EACCES}, lineNaming(msg::kInputNotRead, kInput)},
        {{Outcome::inputUnreadable, EIO}, lineNaming(msg::kInputNotRead, kInput)},
        {notWritten(OutputStep::find, EISDIR), lineNaming(msg::kOutputNotWritten, kOutput)},
        {notWritten(OutputStep::open, EACCES), lineNaming(msg::kOutputNotWritten, kOutput)},
        {notWritten(OutputStep::write, EPIPE), lineNaming(msg::kOutputNotWritten, kOutput)},
        {notWritten(OutputStep::flush, EIO), lineNaming(msg::kOutputNotWritten, kOutput)},
        {notWritten(OutputStep::carryOver, EPERM), lineNaming(msg::kOutputNotWritten, kOutput)},
        {notWritten(OutputStep::replace, EIO), lineNaming(msg::kOutputNotWritten, kOutput)},
        {notWritten(OutputStep::changed, 0), lineNaming(msg::kOutputNotWritten, kOutput)},
        {notWritten(OutputStep::foreign, 0), lineNaming(msg::kOutputForeignLink, kOutput)},
        {{Outcome::outOfMemory, ENOMEM}, lineNaming(msg::kJobOutOfMemory, kOutput)},
        // The answer and the stop were the user's own: nothing more to say.
        {{Outcome::declined, 0}, ""},
        {{Outcome::interrupted, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "outcome " << static_cast<int>(c.result.outcome)
                                        << ", step " << static_cast<int>(c.result.outputStep));
        resultToReturn = c.result;
        EXPECT_EQ(runWithReport(&endingJob, jobs::Direction::encrypt), c.shown);
        EXPECT_EQ(runWithReport(&endingJob, jobs::Direction::decrypt), c.shown);
    }
}

}  // namespace
