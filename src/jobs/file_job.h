// One file job: the input file's blocks put through the cipher into the output file,
// which replaces its target in one step once every byte is written.
//
// The job knows no console. What it must show or ask while it runs goes through JobEvents,
// and what happened comes back as a JobResult; the dialogue and the command line each
// turn those into their own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "cipher/idea.h"
#include "jobs/chunks.h"
#include "jobs/job_result.h"
#include "platform/output_file.h"

namespace jobs {

// How a job moves its data. The job reads no environment: whoever starts it says.
struct JobSettings {
    // Workers on a regular file (see worker_count.h); 1 reads, enciphers and writes in turn.
    unsigned workers = 1;
    // Bytes read and written at a time; a multiple of the block size.
    std::size_t chunkBytes = kChunkBytes;
};

// One encryption or decryption: the two names as given, a copy of the key, and how the
// data is moved.
struct FileJob {
    std::string inputName;
    std::string outputName;
    idea::Key key{};
    // Standard input instead of the input file, standard output instead of the output
    // file; the name is then only what a report shows. Only ever set explicitly: a file
    // named "-" is a file like any other.
    bool inputIsStandardInput = false;
    bool outputIsStandardOutput = false;
    // Decryption takes only whole blocks, which is all encryption writes: an input of
    // another length was not encrypted by this program (the command line's rule; the
    // dialogue decrypts it, its last part block completed as encryption would).
    bool wholeBlocksOnly = false;
    JobSettings settings{};
};

enum class Direction { encrypt, decrypt };

// What the job tells or asks the one who runs it, in this order:
//   tableReady once the input could be read; then, for an existing output, either
//   mayWriteOverInput when it is the very file the input opened, or mayReplaceOutput;
//   then progress after every chunk written. Whether the output exists, and which file it
//   is, is settled just before the question; the job replaces only that file, and makes a
//   new one only where nothing has appeared meanwhile.
class JobEvents {
  public:
    virtual ~JobEvents() = default;

    // The round keys the job is about to use (the decryption table when decrypting).
    virtual void tableReady(const idea::SubkeyTable& table) = 0;

    // The output names something that exists (a file other than the input, a device or a
    // pipe), as found once before the question: true to write it. The job writes only
    // what the question was about.
    virtual bool mayReplaceOutput(const platform::OutputFile& output) = 0;

    // The output is the input: the name leads to the very file the job opened and reads
    // (by its identity, not by its name). A named output is written beside it and takes
    // its place only when complete, so this is safe; true to go on. `sameName`: the two
    // names were typed alike. By default, as the dialogue has it: the same name typed
    // twice says what it means, another name of the input is asked about like any file.
    virtual bool mayWriteOverInput(const platform::OutputFile& output, bool sameName) {
        return sameName || mayReplaceOutput(output);
    }

    // Opening the output removed what killed jobs had left at its name
    // (output.leftoversRemoved() names them): worth one line, since the user may wonder
    // where a hidden file went. Nothing to say by default.
    virtual void leftoversRemoved(const platform::OutputFile& output) { (void)output; }

    // `done` input bytes of `total` are written (`total` is 0 when the input is a pipe or
    // a device). False stops the job: its output is discarded and it ends interrupted.
    virtual bool progress(std::uint64_t done, std::uint64_t total) = 0;
};

// The job, in either direction. It never throws; every failure is a result (see
// job_result.h), a failed allocation included.
JobResult runJob(const FileJob& job, Direction direction, JobEvents& events);

// The two directions by name.
JobResult encryptFile(const FileJob& job, JobEvents& events);
JobResult decryptFile(const FileJob& job, JobEvents& events);

// runJob, or something a test or a fuzz target puts around it.
using JobRunner = JobResult (*)(const FileJob&, Direction, JobEvents&);

}  // namespace jobs
