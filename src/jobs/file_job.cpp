#include "jobs/file_job.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "jobs/chunks.h"
#include "jobs/parallel_transform.h"
#include "platform/file_identity.h"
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

struct StreamCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};

// The input, open until the job closes it or ends, read one chunk at a time.
struct Input {
    std::unique_ptr<std::FILE, StreamCloser> stream;
    std::uint64_t size = 0;  // 0 for pipes and devices
    // Whether the data begins at offset 0. Standard input redirected from a file may have
    // been read in part before the program started, so only a file the job opened itself
    // may be read at offsets by the workers.
    bool readFromStart = true;
    // Found where others may write: they may have put one of the user's files at its name.
    bool foundInSharedFolder = false;
};

// An input that is open, or the step that failed when it could not be.
struct InputOpening {
    std::optional<Input> input;
    platform::Failure failure{};
};

// The stream as the job reads it: the chunk buffer is the only buffer the data needs.
Input inputOf(std::FILE* stream, bool readFromStart) {
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return Input{std::unique_ptr<std::FILE, StreamCloser>(stream), platform::fileSize(stream),
                 readFromStart};
}

InputOpening openInput(const FileJob& job) {
    if (job.inputIsStandardInput) {  // the command line's "-"
        errno = 0;
        std::FILE* stream = platform::openStandardInput();
        if (stream == nullptr) {
            return {std::nullopt, {platform::Step::open, errno}};
        }
        return {inputOf(stream, false)};
    }
    const platform::ReadOpening opening = platform::openForReading(job.inputName);
    if (opening.stream == nullptr) {
        return {std::nullopt, opening.failure};
    }
    Input input = inputOf(opening.stream, true);
    input.foundInSharedFolder = opening.foundInSharedFolder;
    return {std::move(input)};
}

platform::OutputFile findOutput(const FileJob& job) {
    return job.outputIsStandardOutput
               ? platform::OutputFile::standardOutput()
               : platform::OutputFile::find(job.outputName, platform::OutputAccess::likeReplaced);
}

// Whether the output is the very file the input opened: decided from what each of them
// holds open or found, so that it is the same file the job reads and the one it would
// replace, whatever names (a link, "./x", a redirected stream) led to them.
bool writesOverInput(const Input& input, const platform::OutputFile& output) {
    const auto read = platform::identityOf(input.stream.get());
    return read && output.identity() == read;
}

// Asks before replacing an existing file, about the file the output found.
bool mayWriteOutput(const FileJob& job, const platform::OutputFile& output, bool overInput,
                    JobEvents& events) {
    if (job.outputIsStandardOutput) {
        return true;
    }
    if (overInput) {
        return events.mayWriteOverInput(output, job.outputName == job.inputName);
    }
    return !output.exists() || events.mayReplaceOutput(output);
}

JobResult failed(const platform::Failure& failure) {
    return JobResult{Outcome::failed, failure};
}

JobResult notWholeBlocks(std::uint64_t length) {
    JobResult result{Outcome::notWholeBlocks};
    result.inputLength = length;
    return result;
}

bool refusesLength(bool wholeBlocksOnly, std::uint64_t length) {
    return wholeBlocksOnly && length % idea::kBlockBytes != 0;
}

// A regular input of more than one chunk going to a pending file is read and written at
// offsets by several workers; a pipe or a device is read or written one chunk after another.
bool suitsWorkers(const Input& input, const platform::OutputFile& output, const Chunk& first) {
    return input.readFromStart && input.size > 0 && !isLastChunk(first) && !output.writesDirectly();
}

// One chunk after another: transformed and written, then the next one read. With
// `wholeBlocksOnly`, a pipe's length is checked at its end, before its last chunk is
// written.
JobResult transformInTurn(const Input& input, Chunk& chunk, platform::OutputFile& output,
                          const idea::SubkeyTable& table, bool wholeBlocksOnly, JobEvents& events) {
    std::uint64_t done = 0;
    for (;;) {
        if (isLastChunk(chunk) && refusesLength(wholeBlocksOnly, done + chunk.length)) {
            return notWholeBlocks(done + chunk.length);
        }
        if (const int error = transformAndWrite(chunk, table, output.stream())) {
            return JobResult::failedAt(platform::Step::write, error);
        }
        done += chunk.length;
        if (!events.progress(done, input.size)) {
            return JobResult::endedBy(Outcome::interrupted);
        }
        if (isLastChunk(chunk)) {
            return {};
        }
        if (const int error = readChunk(input.stream.get(), chunk)) {
            return JobResult::failedAt(platform::Step::read, error);
        }
    }
}

// The whole input from its start through transformInParallel; the chunk read already is
// read again at its offset.
JobResult transformWithWorkers(const Input& input, platform::OutputFile& output,
                               const idea::SubkeyTable& table, const JobSettings& settings,
                               JobEvents& events) {
    const ParallelTransform work{platform::descriptorOf(input.stream.get()),
                                 platform::descriptorOf(output.stream()), input.size,
                                 settings.workers, settings.chunkBytes};
    return transformInParallel(
        work, table, [&](std::uint64_t done) { return events.progress(done, input.size); });
}

// The buffer of a job that reads one chunk at a time, or none when there is no memory for
// it. Made before anything is opened, so that a job without it leaves no trace.
std::optional<Chunk> chunkBuffer(std::size_t chunkBytes) {
    try {
        return std::optional<Chunk>(std::in_place, chunkBytes);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

// The job's steps. Every failure returns at once: the input and the output are objects
// that close, and discard an uncommitted output, on their own.
JobResult runSteps(const FileJob& job, Direction direction, JobEvents& events) {
    std::optional<Chunk> first = chunkBuffer(job.settings.chunkBytes);
    if (!first) {
        return JobResult::failedAt(platform::Step::memory, ENOMEM);
    }
    InputOpening opening = openInput(job);
    if (!opening.input) {
        return failed(opening.failure);
    }
    Input& input = *opening.input;
    const bool wholeBlocksOnly = job.wholeBlocksOnly && direction == Direction::decrypt;
    // A file's length is known before anything is shown or written (standard input's file
    // may have been read in part: its rest is measured as it is read).
    if (input.readFromStart && refusesLength(wholeBlocksOnly, input.size)) {
        return notWholeBlocks(input.size);
    }
    // Reading the first chunk before anything is shown finds an input that cannot be read
    // while nothing has been promised yet.
    if (const int error = readChunk(input.stream.get(), *first)) {
        return JobResult::failedAt(platform::Step::read, error);
    }

    idea::SubkeyTable table = tableFor(job.key, direction);
    const secure::WipeOnExit wipeTable(table);  // whichever way the job ends
    events.tableReady(table);

    platform::OutputFile output = findOutput(job);
    if (const auto refusal = output.refusal()) {
        return failed(*refusal);
    }
    // Standard output is written as the input is read: into the input, it would read what
    // it wrote.
    const bool overInput = writesOverInput(input, output);
    if (overInput && job.outputIsStandardOutput) {
        return JobResult::endedBy(Outcome::outputIsInput);
    }
    if (!mayWriteOutput(job, output, overInput, events)) {
        return JobResult::endedBy(overInput ? Outcome::outputIsInput : Outcome::declined);
    }
    // A neighbour who chose which of the user's files is the input must not read what it
    // becomes: the output then grants no one more than the input did.
    if (input.foundInSharedFolder) {
        output.shareNoMoreThan(input.stream.get());
    }
    if (const platform::Status opened = output.open(); !opened) {
        return failed(opened.failure());
    }
    if (!output.leftoversRemoved().empty()) {
        events.leftoversRemoved(output);
    }

    // The data from the first chunk (read already) to the end of the input, with progress
    // after every chunk written.
    const JobResult result =
        suitsWorkers(input, output, *first)
            ? transformWithWorkers(input, output, table, job.settings, events)
            : transformInTurn(input, *first, output, table, wholeBlocksOnly, events);
    // The input is closed before the output replaces it (the same name typed twice).
    input.stream.reset();
    if (result.outcome != Outcome::done) {
        return result;  // the output discards itself
    }
    if (const platform::Status committed = output.commit(); !committed) {
        return failed(committed.failure());
    }
    return result;
}

}  // namespace

JobResult runJob(const FileJob& job, Direction direction, JobEvents& events) {
    // The job's large allocations (the chunk buffers, the workers) are each turned into a
    // result where they are made, with nothing left behind; this catches the small ones
    // anywhere else (a name, a report), so that no allocation ends the program.
    try {
        return runSteps(job, direction, events);
    } catch (const std::bad_alloc&) {
        return JobResult::failedAt(platform::Step::memory, ENOMEM);
    }
}

JobResult encryptFile(const FileJob& job, JobEvents& events) {
    return runJob(job, Direction::encrypt, events);
}

JobResult decryptFile(const FileJob& job, JobEvents& events) {
    return runJob(job, Direction::decrypt, events);
}

}  // namespace jobs
