// The work on files that the dialogue hands off: the file job, finding, saving and
// loading key files, and the random source. The dialogue reaches files through nothing
// else. The program uses the real ones; a test or a fuzz target may put observers around
// them (a function that checks the folder, calls the real one, checks again).
#pragma once

#include <optional>
#include <string>

#include "cipher/idea.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "keys/random_key.h"

namespace console {

struct FileWork {
    jobs::JobRunner runJob = &jobs::runJob;
    // A key file to be saved is found first, then asked about, then saved into what was
    // found, so the question and the saving are about the same file.
    platform::OutputFile (*findKeyFile)(const std::string& name) = &keys::findKeyFile;
    platform::Status (*saveKeyFile)(platform::OutputFile& file,
                                    const idea::Key& key) = &keys::saveKeyFile;
    keys::KeyFileLoad (*loadKeyFile)(const std::string& name, idea::Key& key) = &keys::loadKeyFile;
    // Where generated keys come from; a test puts a failing source here.
    std::optional<idea::Key> (*randomKey)() = &keys::randomKey;
    // How the jobs move their data.
    jobs::JobSettings jobSettings{};
};

}  // namespace console
