// The work on files that the dialogue hands off: the two file jobs and the saving of a
// key file. The program uses the real ones; a test or a fuzz target may put observers
// around them (a function that checks the folder, calls the real one, checks again).
#pragma once

#include <optional>
#include <string>

#include "cipher/idea.h"
#include "jobs/file_job.h"
#include "keys/key_file.h"
#include "keys/random_key.h"

namespace console {

struct FileWork {
    jobs::JobFunction encryptFile = &jobs::encryptFile;
    jobs::JobFunction decryptFile = &jobs::decryptFile;
    // The key file, found (keys::findKeyFile) and asked about before the key is made.
    platform::Status (*saveKeyFile)(platform::OutputFile& file,
                                    const idea::Key& key) = &keys::saveKeyFile;
    // Where generated keys come from; a test puts a failing source here.
    std::optional<idea::Key> (*randomKey)() = &keys::randomKey;
    // How the jobs move their data.
    jobs::JobSettings jobSettings{};
};

}  // namespace console
