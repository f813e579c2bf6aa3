#pragma once

#include <string>

#include "console/console.h"
#include "cipher/idea.h"

namespace jobs {

// One encryption or decryption: the two names as typed, and a copy of the current key.
struct FileJob {
    std::string inputName;
    std::string outputName;
    idea::Key key{};
};

void encryptFile(console::Console& console, const FileJob& job);
void decryptFile(console::Console& console, const FileJob& job);

// The round-key listing shown before a job writes anything.
void showSubkeys(console::Console& console, const idea::SubkeyTable& table);

}  // namespace jobs
