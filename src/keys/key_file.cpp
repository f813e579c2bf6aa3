#include "keys/key_file.h"

#include <cstdio>
#include <random>

#include "platform/files.h"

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
    // Read into a scratch copy: a short file must not change the key half-way.
    idea::Key read{};
    const bool complete = std::fread(read.data(), 1, read.size(), file) == read.size();
    std::fclose(file);
    if (!complete) {
        return false;
    }
    key = read;
    return true;
}

idea::Key generateKey(std::uint32_t seconds) {
    // mt19937 is defined to the bit by the C++ standard, unlike rand(): the same second
    // gives the same key whatever the system or library.
    std::mt19937 generator(seconds);
    idea::Key key{};
    for (auto& byte : key) {
        byte = static_cast<std::uint8_t>(generator() % 255);
    }
    return key;
}

}  // namespace keys
