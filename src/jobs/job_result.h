// How a file job ended: done, one of the ways a job stops short, or the failure of a step
// on a file, carried as the step gave it (platform/failure.h) for the front ends to say.
#pragma once

#include <cstdint>

#include "platform/failure.h"

namespace jobs {

enum class Outcome {
    done,            // the output is complete and in place
    failed,          // a step on the input or the output failed (JobResult::failure says
                     // which, and why); the target is as it was
    declined,        // mayReplaceOutput said no
    outputIsInput,   // the output is the input file: standard output (written while the
                     // input is read) never may be, a named output when mayWriteOverInput
                     // said no
    interrupted,     // progress said stop
    notWholeBlocks,  // FileJob::wholeBlocksOnly, and the input's length (inputLength) is not
                     // a multiple of the block size. Known before anything is written for a
                     // file; for a pipe at its end, before its last chunk is written.
};

struct JobResult {
    Outcome outcome = Outcome::done;
    // For `failed`: the step (an input's missing, find, open or read; an output's steps;
    // memory for the job's buffers or workers) and the system's reason.
    platform::Failure failure{};
    std::uint64_t inputLength = 0;  // for notWholeBlocks

    static JobResult failedAt(platform::Step step, int error) {
        return {Outcome::failed, {step, error}};
    }
    static JobResult endedBy(Outcome outcome) { return {outcome}; }
};

}  // namespace jobs
