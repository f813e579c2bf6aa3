#include "jobs/file_job.h"

#include <cerrno>
#include <cstdio>
#include <optional>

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

std::optional<Input> openInput(const std::string& name) {
    std::FILE* stream = platform::openForReading(name);
    if (stream == nullptr) {
        return std::nullopt;
    }
    // The chunk buffer is the only buffer the data needs.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return Input{stream, platform::fileSize(stream)};
}

// The command line's "-" as input.
std::optional<Input> standardInput() {
    std::FILE* stream = platform::openStandardInput();
    if (stream == nullptr) {
        return std::nullopt;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return Input{stream, platform::fileSize(stream), false};
}

// Where the transformed bytes go until they are complete. A regular file (or a name not
// yet taken) is replaced in one step by a pending file written beside it; a device or a
// pipe cannot be replaced and is written directly.
struct Output {
    std::FILE* stream = nullptr;
    platform::PendingOutput pending;  // no stream when writing directly
};

bool isDirect(const Output& output) {
    return output.pending.stream == nullptr;
}

std::optional<Output> createOutput(const platform::OutputPlace& place) {
    if (place.kind == platform::OutputKind::kDevice) {
        std::FILE* stream = platform::openDeviceOutput(place);
        if (stream == nullptr) {
            return std::nullopt;
        }
        std::setvbuf(stream, nullptr, _IONBF, 0);
        return Output{stream, {}};
    }
    Output output;
    if (!platform::createPendingOutput(place, output.pending)) {
        return std::nullopt;
    }
    platform::removeOnInterrupt(output.pending.path);
    // Unbuffered: each chunk reaches the file with one write call.
    output.stream = output.pending.stream;
    std::setvbuf(output.stream, nullptr, _IONBF, 0);
    return output;
}

// The command line's "-" as output: like a pipe, nothing to find and nothing to replace;
// it is written directly.
platform::OutputPlace standardOutputPlace() {
    platform::OutputPlace place;
    place.kind = platform::OutputKind::kDevice;
    return place;
}

std::optional<Output> standardOutput() {
    std::FILE* stream = platform::openStandardOutput();
    if (stream == nullptr) {
        return std::nullopt;
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return Output{stream, {}};
}

// Drops a failed output: the pending file goes, the target stays as it was.
void discardOutput(Output& output, const platform::OutputPlace& place) {
    if (isDirect(output)) {
        std::fclose(output.stream);
        return;
    }
    platform::discardPendingOutput(output.pending, place);
    platform::removeOnInterrupt({});
}

// Puts the complete output in place (the pending file is then gone either way).
platform::CommitResult commitOutput(Output& output, const platform::OutputPlace& place) {
    if (isDirect(output)) {
        return std::fclose(output.stream) == 0 ? platform::CommitResult::kDone
                                               : platform::CommitResult::kFailed;
    }
    const platform::CommitResult result =
        platform::commitPendingOutput(output.pending, place, platform::OutputAccess::kLikeReplaced);
    const int error = errno;
    platform::removeOnInterrupt({});
    errno = error;
    return result;
}

// Asks before replacing an existing file of another name. A name that reaches the input
// in another way ("./x", a link) counts as another name: replacing it is still safe,
// since the input stays whole until the output is complete.
bool mayWriteOutput(const FileJob& job, const platform::OutputPlace& place, JobEvents& events) {
    const bool exists =
        place.kind == platform::OutputKind::kFile || place.kind == platform::OutputKind::kDevice;
    const bool sameName = !job.inputIsStandardInput && job.outputName == job.inputName;
    if (job.outputIsStandardOutput || sameName || !exists) {
        return true;
    }
    return events.mayReplaceOutput(job.outputName);
}

JobResult failed(Outcome outcome, int error, OutputFailure failure = OutputFailure::none) {
    return JobResult{outcome, failure, error};
}

// The outputs refused before the question: no link another user planted is followed, and
// a directory, a loop of links or a missing folder cannot take the output.
std::optional<JobResult> refusalOf(const platform::OutputPlace& place) {
    switch (place.kind) {
        case platform::OutputKind::kForeignLink:
            return failed(Outcome::outputNotWritten, place.error, OutputFailure::foreignLink);
        case platform::OutputKind::kDirectory:
        case platform::OutputKind::kUnreachable:
            return failed(Outcome::outputNotWritten, place.error, OutputFailure::notCreated);
        default:
            return std::nullopt;
    }
}

// A regular input of more than one chunk going to a pending file is read and written at
// offsets by several workers; a pipe or a device is read or written one chunk after another.
bool suitsWorkers(const Input& input, const Output& output, const Chunk& first) {
    return input.readFromStart && input.size > 0 && !isLastChunk(first) && !isDirect(output);
}

// The whole input from its start through transformInParallel; the chunk read already is
// read again at its offset.
JobResult transformWithWorkers(const Input& input, const Output& output,
                               const idea::SubkeyTable& table, JobEvents& events) {
    const ParallelTransform work{platform::descriptorOf(input.stream),
                                 platform::descriptorOf(output.stream), input.size,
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
        case TransformEnd::stopped:
            break;
    }
    return failed(Outcome::interrupted, 0);
}

JobResult runJob(const FileJob& job, Direction direction, JobEvents& events) {
    platform::reportFailedWritesInsteadOfDying();
    if (!job.inputIsStandardInput && !platform::isExistingFile(job.inputName)) {
        return failed(Outcome::inputMissing, ENOENT);
    }
    // Reading the first chunk before anything is shown finds an input that cannot be read
    // while nothing has been promised yet.
    errno = 0;
    auto input = job.inputIsStandardInput ? standardInput() : openInput(job.inputName);
    Chunk chunk;
    if (!input || !readChunk(input->stream, chunk)) {
        const int error = errno;
        if (input) {
            std::fclose(input->stream);
        }
        return failed(Outcome::inputUnreadable, error);
    }

    idea::SubkeyTable table = tableFor(job.key, direction);
    const secure::WipeOnExit wipeTable(table);  // whichever way the job ends
    events.tableReady(table);

    const platform::OutputPlace place = job.outputIsStandardOutput
                                            ? standardOutputPlace()
                                            : platform::findOutputPlace(job.outputName);
    if (const auto refusal = refusalOf(place)) {
        std::fclose(input->stream);
        return *refusal;
    }
    if (!mayWriteOutput(job, place, events)) {
        std::fclose(input->stream);
        return failed(Outcome::declined, 0);
    }
    // As an open for writing would: a file the user may not write is left as it is, before
    // anything is written (the same name typed twice included).
    if (place.kind == platform::OutputKind::kFile && !place.writable) {
        std::fclose(input->stream);
        return failed(Outcome::outputNotWritten, EACCES, OutputFailure::notCreated);
    }
    errno = 0;
    auto output = job.outputIsStandardOutput ? standardOutput() : createOutput(place);
    if (!output) {
        const int error = errno;
        std::fclose(input->stream);
        return failed(Outcome::outputNotWritten, error, OutputFailure::notCreated);
    }

    std::uint64_t done = 0;
    const bool byWorkers = suitsWorkers(*input, *output, chunk);
    JobResult result =
        byWorkers ? transformWithWorkers(*input, *output, table, events) : JobResult{};
    while (!byWorkers) {  // one chunk after another
        errno = 0;
        if (!transformAndWrite(chunk, table, output->stream)) {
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
        discardOutput(*output, place);
        return result;
    }
    errno = 0;
    switch (commitOutput(*output, place)) {
        case platform::CommitResult::kDone:
            return result;
        case platform::CommitResult::kTargetChanged:
            return failed(Outcome::outputNotWritten, EEXIST, OutputFailure::targetChanged);
        case platform::CommitResult::kFailed:
            break;
    }
    return failed(Outcome::outputNotWritten, errno, OutputFailure::notReplaced);
}

}  // namespace

JobResult encryptFile(const FileJob& job, JobEvents& events) {
    return runJob(job, Direction::encrypt, events);
}

JobResult decryptFile(const FileJob& job, JobEvents& events) {
    return runJob(job, Direction::decrypt, events);
}

}  // namespace jobs
