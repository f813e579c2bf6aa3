// The key menu's two steps, finding the key file and saving into what was found, taken
// at once: for tests that save a key where there is no question to ask in between.
#pragma once

#include <string>

#include "cipher/idea.h"
#include "keys/key_file.h"

namespace test_support {

inline bool saveKeyFileAt(const std::string& name, const idea::Key& key) {
    platform::OutputFile file = keys::findKeyFile(name);
    return keys::saveKeyFile(file, key).ok();
}

}  // namespace test_support
