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

using jobs::JobResult;
using jobs::Outcome;
using platform::Step;
namespace msg = terminal::msg;

const std::string kInput = "in.bin";
const std::string kOutput = "out.bin";

// What the stand-in jobs return and what the question's answer was; reset by each case.
jobs::JobResult resultToReturn;
std::optional<bool> answer;

// Asks whether its output may be replaced, as a job does for an existing output, and ends
// as a real job would on that answer.
JobResult askingJob(const jobs::FileJob& job, jobs::Direction, jobs::JobEvents& events) {
    const auto output =
        platform::OutputFile::find(job.outputName, platform::OutputAccess::likeReplaced);
    answer = events.mayReplaceOutput(output);
    return JobResult::endedBy(*answer ? Outcome::done : Outcome::declined);
}

// Ends at once with the case's result.
JobResult endingJob(const jobs::FileJob&, jobs::Direction, jobs::JobEvents&) {
    return resultToReturn;
}

std::string runWithReport(jobs::JobRunner job, jobs::Direction direction,
                          const std::string& typed = "") {
    std::istringstream in(typed);
    std::ostringstream out;
    terminal::Console console{in, out};
    console::FileWork work;
    work.runJob = job;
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
        JobResult result;
        std::string shown;
    };
    const auto failedAt = JobResult::failedAt;
    const std::vector<Case> cases = {
        {.result = JobResult::endedBy(Outcome::done), .shown = text(msg::kDone)},
        // The input: a name that leads to no file that may be read is not found, as a
        // folder is; one that will not open or read is not read.
        {.result = failedAt(Step::missing, ENOENT),
         .shown = lineNaming(msg::kInputNotFound, kInput)},
        {.result = failedAt(Step::find, EISDIR), .shown = lineNaming(msg::kInputNotFound, kInput)},
        {.result = failedAt(Step::open, EACCES), .shown = lineNaming(msg::kInputNotRead, kInput)},
        {.result = failedAt(Step::read, EIO), .shown = lineNaming(msg::kInputNotRead, kInput)},
        // The output.
        {.result = failedAt(Step::place, EISDIR),
         .shown = lineNaming(msg::kOutputNotWritten, kOutput)},
        {.result = failedAt(Step::create, EACCES),
         .shown = lineNaming(msg::kOutputNotWritten, kOutput)},
        {.result = failedAt(Step::write, EPIPE),
         .shown = lineNaming(msg::kOutputNotWritten, kOutput)},
        {.result = failedAt(Step::flush, EIO),
         .shown = lineNaming(msg::kOutputNotWritten, kOutput)},
        {.result = failedAt(Step::carryOver, EPERM),
         .shown = lineNaming(msg::kOutputNotWritten, kOutput)},
        {.result = failedAt(Step::replace, EIO),
         .shown = lineNaming(msg::kOutputNotWritten, kOutput)},
        {.result = failedAt(Step::changed, 0),
         .shown = lineNaming(msg::kOutputNotWritten, kOutput)},
        {.result = failedAt(Step::foreign, 0),
         .shown = lineNaming(msg::kOutputForeignLink, kOutput)},
        {.result = failedAt(Step::memory, ENOMEM),
         .shown = lineNaming(msg::kJobOutOfMemory, kOutput)},
        // The answer and the stop were the user's own: nothing more to say.
        {.result = JobResult::endedBy(Outcome::declined), .shown = ""},
        {.result = JobResult::endedBy(Outcome::outputIsInput), .shown = ""},
        {.result = JobResult::endedBy(Outcome::interrupted), .shown = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "outcome " << static_cast<int>(c.result.outcome)
                                        << ", step " << static_cast<int>(c.result.failure.step));
        resultToReturn = c.result;
        EXPECT_EQ(runWithReport(&endingJob, jobs::Direction::encrypt), c.shown);
        EXPECT_EQ(runWithReport(&endingJob, jobs::Direction::decrypt), c.shown);
    }
}

}  // namespace
