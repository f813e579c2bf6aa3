#include "jobs/file_job.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "jobs/chunks.h"
#include "jobs/parallel_transform.h"
#include "jobs/worker_count.h"
#include "platform/files.h"
#include "platform/positioned_io.h"
#include "platform/wipe.h"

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
};

std::optional<Input> openInput(const std::string& name) {
    std::FILE* stream = std::fopen(name.c_str(), "rb");
    if (stream == nullptr) {
        return std::nullopt;
    }
    // The chunk buffer is the only buffer the data needs.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return Input{stream, platform::fileSize(stream)};
}

// Where the transformed bytes go until they are complete. A regular file (or a name not
// yet taken) is replaced in one step by a temporary file written beside it; a device or a
// pipe cannot be replaced and is written directly.
struct Output {
    std::FILE* stream = nullptr;
    std::string temporaryName;  // empty when writing directly
    std::string target;
};

std::optional<Output> createOutput(const std::string& name) {
    const std::string target = platform::replacementTarget(name);
    const platform::FileKind kind = platform::fileKind(target);
    if (kind == platform::FileKind::kDirectory) {
        errno = EISDIR;
        return std::nullopt;
    }
    if (kind == platform::FileKind::kDevice) {
        std::FILE* stream = std::fopen(target.c_str(), "wb");
        if (stream == nullptr) {
            return std::nullopt;
        }
        std::setvbuf(stream, nullptr, _IONBF, 0);
        return Output{stream, {}, target};
    }
    auto temporary = platform::createTemporaryBeside(target);
    if (!temporary) {
        return std::nullopt;
    }
    platform::removeOnInterrupt(temporary->name);
    // Unbuffered: each chunk reaches the file with one write call.
    std::setvbuf(temporary->stream, nullptr, _IONBF, 0);
    return Output{temporary->stream, temporary->name, target};
}

// Drops a failed output: the temporary file goes, the target stays as it was.
void discardOutput(Output& output) {
    if (output.stream != nullptr) {
        std::fclose(output.stream);
    }
    if (!output.temporaryName.empty()) {
        std::remove(output.temporaryName.c_str());
        platform::removeOnInterrupt({});
    }
}

// Puts the complete output in place; false when any step fails (the output is then
// discarded).
bool commitOutput(Output& output) {
    if (output.temporaryName.empty()) {
        const bool closed = std::fclose(output.stream) == 0;
        output.stream = nullptr;
        return closed;
    }
    // Only a file that already holds data needs the new data on disk before the rename:
    // otherwise a crash could leave neither the old content nor the new.
    if (platform::isExistingFile(output.target) && !platform::flushToDisk(output.stream)) {
        return false;
    }
    const bool closed = std::fclose(output.stream) == 0;
    output.stream = nullptr;
    if (!closed || !platform::replaceFile(output.temporaryName, output.target)) {
        return false;
    }
    platform::removeOnInterrupt({});
    return true;
}

// Asks before replacing an existing file of another name. A name that reaches the input
// in another way ("./x", a link) counts as another name: replacing it is still safe,
// since the input stays whole until the output is complete.
bool mayWriteOutput(const FileJob& job, JobEvents& events) {
    if (job.outputName == job.inputName || !platform::isExistingFile(job.outputName)) {
        return true;
    }
    return events.mayReplaceOutput(job.outputName);
}

JobResult failed(Outcome outcome, int error, OutputFailure failure = OutputFailure::none) {
    return JobResult{outcome, failure, error};
}

// A regular input of more than one chunk going to a temporary file is read and written at
// offsets by several workers; a pipe or a device is read or written one chunk after another.
bool suitsWorkers(const Input& input, const Output& output, const Chunk& first) {
    return input.size > 0 && !isLastChunk(first) && !output.temporaryName.empty();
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
    if (!platform::isExistingFile(job.inputName)) {
        return failed(Outcome::inputMissing, ENOENT);
    }
    // Reading the first chunk before anything is shown finds an input that cannot be read
    // while nothing has been promised yet.
    errno = 0;
    auto input = openInput(job.inputName);
    Chunk chunk;
    if (!input || !readChunk(input->stream, chunk)) {
        const int error = errno;
        if (input) {
            std::fclose(input->stream);
        }
        return failed(Outcome::inputUnreadable, error);
    }

    idea::SubkeyTable table = tableFor(job.key, direction);
    const platform::WipeOnExit wipeTable(table);  // whichever way the job ends
    events.tableReady(table);

    if (!mayWriteOutput(job, events)) {
        std::fclose(input->stream);
        return failed(Outcome::declined, 0);
    }
    errno = 0;
    auto output = createOutput(job.outputName);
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

    if (result.outcome == Outcome::done) {
        errno = 0;
        if (commitOutput(*output)) {
            return result;
        }
        result = failed(Outcome::outputNotWritten, errno, OutputFailure::notReplaced);
    }
    discardOutput(*output);
    return result;
}

}  // namespace

JobResult encryptFile(const FileJob& job, JobEvents& events) {
    return runJob(job, Direction::encrypt, events);
}

JobResult decryptFile(const FileJob& job, JobEvents& events) {
    return runJob(job, Direction::decrypt, events);
}

}  // namespace jobs
