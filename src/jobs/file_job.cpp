#include "jobs/file_job.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "jobs/chunks.h"
#include "platform/files.h"
#include "console/messages.h"
#include "jobs/progress.h"

namespace jobs {

namespace {

enum class Direction { kEncrypt, kDecrypt };

void report(console::Console& console, std::string_view message, const std::string& name) {
    console::writeMessage(console, std::string(message) + name + "\n");
}

idea::SubkeyTable tableFor(const idea::Key& key, Direction direction) {
    return direction == Direction::kEncrypt ? idea::encryptionTable(key)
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
bool mayWriteOutput(console::Console& console, const FileJob& job, Direction direction) {
    if (job.outputName == job.inputName || !platform::isExistingFile(job.outputName)) {
        return true;
    }
    console::writeMessage(console, std::string(console::msg::kOutputExists) + job.outputName);
    if (direction == Direction::kEncrypt) {
        console::writeRaw(console, "\n");
    }
    console::writeMessage(console, console::msg::kOverwrite);
    char answer = 0;
    return console::readChoice(console, answer) && answer == 'y';
}

void runJob(console::Console& console, const FileJob& job, Direction direction) {
    if (!platform::isExistingFile(job.inputName)) {
        report(console, console::msg::kInputNotFound, job.inputName);
        return;
    }
    // Reading the first chunk before anything is shown finds an input that cannot be read
    // while nothing has been promised yet.
    auto input = openInput(job.inputName);
    Chunk chunk;
    if (!input || !readChunk(input->stream, chunk)) {
        if (input) {
            std::fclose(input->stream);
        }
        report(console, console::msg::kInputNotRead, job.inputName);
        return;
    }

    const idea::SubkeyTable table = tableFor(job.key, direction);
    showSubkeys(console, table);

    if (!mayWriteOutput(console, job, direction)) {
        std::fclose(input->stream);
        return;
    }
    auto output = createOutput(job.outputName);
    if (!output) {
        std::fclose(input->stream);
        report(console, console::msg::kOutputNotWritten, job.outputName);
        return;
    }

    // What was written so far reaches the console before the progress line.
    console.out.flush();
    Progress progress = startProgress(input->size);
    std::uint64_t done = 0;
    bool readFailed = false;
    bool writeFailed = false;
    for (;;) {
        if (!transformAndWrite(chunk, table, output->stream)) {
            writeFailed = true;
            break;
        }
        done += chunk.length;
        showProgress(progress, done);
        if (isLastChunk(chunk)) {
            break;
        }
        if (!readChunk(input->stream, chunk)) {
            readFailed = true;
            break;
        }
    }
    // The input is closed before the output replaces it (the same name typed twice).
    std::fclose(input->stream);
    endProgress(progress);

    if (readFailed) {
        discardOutput(*output);
        report(console, console::msg::kInputNotRead, job.inputName);
        return;
    }
    if (writeFailed || !commitOutput(*output)) {
        discardOutput(*output);
        report(console, console::msg::kOutputNotWritten, job.outputName);
        return;
    }
    console::writeMessage(console, console::msg::kDone);
}

}  // namespace

void showSubkeys(console::Console& console, const idea::SubkeyTable& table) {
    console::writeMessage(console, console::msg::kRoundKeys);
    for (int row = 1; row <= idea::kOutputRow; ++row) {
        console::writeMessage(console, console::msg::kRound);
        console::writeNumber(console, static_cast<unsigned>(row));
        console::writeRaw(console, ": ");
        const int positions = row == idea::kOutputRow ? idea::kOutputSubkeys : idea::kRoundSubkeys;
        for (int position = 1; position <= positions; ++position) {
            console::writeSubkey(console, table.subkey[row][position]);
            console::writeRaw(console, "\t");
        }
        console::writeRaw(console, "\n");
    }
    console::writeRaw(console, "\n");
}

void encryptFile(console::Console& console, const FileJob& job) {
    runJob(console, job, Direction::kEncrypt);
}

void decryptFile(console::Console& console, const FileJob& job) {
    runJob(console, job, Direction::kDecrypt);
}

}  // namespace jobs
