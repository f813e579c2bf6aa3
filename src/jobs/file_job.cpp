#include "jobs/file_job.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>

#include "jobs/chunks.h"
#include "jobs/parallel_transform.h"
#include "jobs/worker_count.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/positioned_io.h"
#include "platform/standard_streams.h"
#include "secure/wipe.h"

namespace jobs {

namespace {

idea::SubkeyTable tableFor(const idea::Key& key, Direction direction) {
    return direction == Direction::encrypt ? idea::encryptionTable(key)
                                           : idea::decryptionTable(key);
}

// The input file, read one chunk at a time.
struct Input {
    std::FILE* stream = nullptr;
    std::uint64_t size = 0;  // 0 for pipes and devices
    // Whether the data begins at offset 0. Standard input redirected from a file may have
    // been read in part before the program started, so only a file the job opened itself
    // may be read at offsets by the workers.
    bool readFromStart = true;
};

// An input that is open, or the job's result when it could not be.
struct InputOpening {
    std::optional<Input> input;
    Outcome failure = Outcome::done;
    int error = 0;
};

InputOpening openInput(const std::string& name) {
    const platform::ReadOpening opening = platform::openForReading(name);
    if (opening.stream == nullptr) {
        return {std::nullopt,
                opening.failedStep == platform::ReadStep::find ? Outcome::inputMissing
                                                               : Outcome::inputNotOpened,
                opening.error};
    }
    // The chunk buffer is the only buffer the data needs.
    std::setvbuf(opening.stream, nullptr, _IONBF, 0);
    return {Input{opening.stream, platform::fileSize(opening.stream)}};
}

// The command line's "-" as input.
InputOpening standardInput() {
    errno = 0;
    std::FILE* stream = platform::openStandardInput();
    if (stream == nullptr) {
        return {std::nullopt, Outcome::inputNotOpened, errno};
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return {Input{stream, platform::fileSize(stream), false}};
}

// Asks before replacing an existing file of another name, about the file the output found.
// A name that reaches the input in another way ("./x", a link) counts as another name:
// replacing it is still safe, since the input stays whole until the output is complete.
bool mayWriteOutput(const FileJob& job, const platform::OutputFile& output, JobEvents& events) {
    const bool sameName = !job.inputIsStandardInput && job.outputName == job.inputName;
    if (job.outputIsStandardOutput || sameName || !output.exists()) {
        return true;
    }
    return events.mayReplaceOutput(output);
}

JobResult failed(Outcome outcome, int error, OutputFailure failure = OutputFailure::none) {
    return JobResult{outcome, failure, error};
}

// A failed step of the output, as the job reports it.
JobResult outputFailed(const platform::Failure& failure) {
    switch (failure.step) {
        case platform::OutputStep::kForeign:
            return failed(Outcome::outputNotWritten, failure.error, OutputFailure::foreignLink);
        case platform::OutputStep::kFind:
        case platform::OutputStep::kOpen:
            return failed(Outcome::outputNotWritten, failure.error, OutputFailure::notCreated);
        case platform::OutputStep::kWrite:
            return failed(Outcome::outputNotWritten, failure.error, OutputFailure::notWritten);
        case platform::OutputStep::kChanged:
            return failed(Outcome::outputNotWritten, failure.error, OutputFailure::targetChanged);
        case platform::OutputStep::kFlush:
        case platform::OutputStep::kCarryOver:
        case platform::OutputStep::kReplace:
            break;
    }
    return failed(Outcome::outputNotWritten, failure.error, OutputFailure::notReplaced);
}

// A regular input of more than one chunk going to a pending file is read and written at
// offsets by several workers; a pipe or a device is read or written one chunk after another.
bool suitsWorkers(const Input& input, const platform::OutputFile& output, const Chunk& first) {
    return input.readFromStart && input.size > 0 && !isLastChunk(first) && !output.writesDirectly();
}

// The whole input from its start through transformInParallel; the chunk read already is
// read again at its offset.
JobResult transformWithWorkers(const Input& input, const platform::OutputFile& output,
                               const idea::SubkeyTable& table, JobEvents& events) {
    const ParallelTransform work{platform::descriptorOf(input.stream),
                                 platform::descriptorOf(output.stream()), input.size,
                                 jobWorkerCount()};
    const TransformResult transformed = transformInParallel(
        work, table, [&](std::uint64_t done) { return events.progress(done, input.size); });
    switch (transformed.end) {
        case TransformEnd::complete:
            return {};
        case TransformEnd::readFailed:
            return failed(Outcome::inputUnreadable, transformed.error);
        case TransformEnd::writeFailed:
            return failed(Outcome::outputNotWritten, transformed.error, OutputFailure::notWritten);
        case TransformEnd::noMemory:
            return failed(Outcome::outOfMemory, transformed.error);
        case TransformEnd::stopped:
            break;
    }
    return failed(Outcome::interrupted, 0);
}

// The buffer of a job that reads one chunk at a time, or none when there is no memory for
// it. Made before anything is opened, so that a job without it leaves no trace.
std::optional<Chunk> chunkBuffer() {
    try {
        return std::optional<Chunk>(std::in_place);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

JobResult runJob(const FileJob& job, Direction direction, JobEvents& events) {
    platform::reportFailedWritesInsteadOfDying();
    std::optional<Chunk> buffer = chunkBuffer();
    if (!buffer) {
        return failed(Outcome::outOfMemory, ENOMEM);
    }
    Chunk& chunk = *buffer;
    InputOpening opening = job.inputIsStandardInput ? standardInput() : openInput(job.inputName);
    if (!opening.input) {
        return failed(opening.failure, opening.error);
    }
    auto& input = opening.input;
    // Reading the first chunk before anything is shown finds an input that cannot be read
    // while nothing has been promised yet.
    errno = 0;
    if (!readChunk(input->stream, chunk)) {
        const int error = errno;
        std::fclose(input->stream);
        return failed(Outcome::inputUnreadable, error);
    }

    idea::SubkeyTable table = tableFor(job.key, direction);
    const secure::WipeOnExit wipeTable(table);  // whichever way the job ends
    events.tableReady(table);

    platform::OutputFile output =
        job.outputIsStandardOutput
            ? platform::OutputFile::standardOutput()
            : platform::OutputFile::find(job.outputName, platform::OutputAccess::kLikeReplaced);
    if (const auto refusal = output.refusal()) {
        std::fclose(input->stream);
        return outputFailed(*refusal);
    }
    if (!mayWriteOutput(job, output, events)) {
        std::fclose(input->stream);
        return failed(Outcome::declined, 0);
    }
    if (const platform::Status opened = output.open(); !opened) {
        std::fclose(input->stream);
        return outputFailed(opened.failure());
    }

    std::uint64_t done = 0;
    const bool byWorkers = suitsWorkers(*input, output, chunk);
    JobResult result =
        byWorkers ? transformWithWorkers(*input, output, table, events) : JobResult{};
    while (!byWorkers) {  // one chunk after another
        errno = 0;
        if (!transformAndWrite(chunk, table, output.stream())) {
            result = failed(Outcome::outputNotWritten, errno, OutputFailure::notWritten);
            break;
        }
        done += chunk.length;
        if (!events.progress(done, input->size)) {
            result = failed(Outcome::interrupted, 0);
            break;
        }
        if (isLastChunk(chunk)) {
            break;
        }
        errno = 0;
        if (!readChunk(input->stream, chunk)) {
            result = failed(Outcome::inputUnreadable, errno);
            break;
        }
    }
    // The input is closed before the output replaces it (the same name typed twice).
    std::fclose(input->stream);

    if (result.outcome != Outcome::done) {
        output.discard();
        return result;
    }
    if (const platform::Status committed = output.commit(); !committed) {
        return outputFailed(committed.failure());
    }
    return result;
}

// The job's large allocations (the chunk buffers, the workers) are each turned into a
// result where they are made, with nothing left behind; this catches the small ones
// anywhere else (a name, a report), so that no allocation ends the program.
JobResult runJobWithoutThrowing(const FileJob& job, Direction direction, JobEvents& events) {
    try {
        return runJob(job, direction, events);
    } catch (const std::bad_alloc&) {
        return failed(Outcome::outOfMemory, ENOMEM);
    }
}

}  // namespace

JobResult encryptFile(const FileJob& job, JobEvents& events) {
    return runJobWithoutThrowing(job, Direction::encrypt, events);
}

JobResult decryptFile(const FileJob& job, JobEvents& events) {
    return runJobWithoutThrowing(job, Direction::decrypt, events);
}

}  // namespace jobs
