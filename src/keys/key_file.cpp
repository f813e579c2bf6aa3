#include "keys/key_file.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/wipe.h"

namespace keys {

bool saveKeyFile(const std::string& name, const idea::Key& key) {
    std::FILE* file = platform::createPrivateFile(name);
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(key.data(), 1, key.size(), file) == key.size();
    // The close flushes the buffered bytes, so a full disk shows up only here.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool loadKeyFile(const std::string& name, idea::Key& key) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    // Unbuffered: no copy of the key is left in a stream buffer after the close.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Read into a scratch copy: a short file must not change the key half-way.
    idea::Key read{};
    const platform::WipeOnExit wipeRead(read);
    const bool complete = std::fread(read.data(), 1, read.size(), file) == read.size();
    std::fclose(file);
    if (!complete) {
        return false;
    }
    key = read;
    return true;
}

}  // namespace keys
