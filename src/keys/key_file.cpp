#include "keys/key_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "secure/wipe.h"

namespace keys {

platform::OutputFile findKeyFile(const std::string& name) {
    return platform::OutputFile::find(name, platform::OutputAccess::kOwnerOnly);
}

platform::Status saveKeyFile(platform::OutputFile& file, const idea::Key& key) {
    // Written as a job writes its output: an owner-only file beside the name, on the disk
    // before it takes the name's place. A key written to a device or a pipe would be saved
    // nowhere.
    platform::reportFailedWritesInsteadOfDying();
    if (file.kind() == platform::OutputKind::kDevice) {
        return platform::Failure{platform::OutputStep::kOpen, EINVAL};
    }
    if (platform::Status opened = file.open(); !opened) {
        return opened;
    }
    if (platform::Status written = file.write(key); !written) {
        file.discard();
        return written;
    }
    return file.commit();
}

bool saveKeyFile(const std::string& name, const idea::Key& key) {
    platform::OutputFile file = findKeyFile(name);
    return saveKeyFile(file, key).ok();
}

bool loadKeyFile(const std::string& name, idea::Key& key, std::uint64_t* fileSize) {
    std::FILE* file = platform::openForReading(name);
    if (file == nullptr) {
        return false;
    }
    if (fileSize != nullptr) {
        *fileSize = platform::fileSize(file);  // of the file open, whatever the name holds now
    }
    // Unbuffered: no copy of the key is left in a stream buffer after the close.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Read into a scratch copy: a short file must not change the key half-way.
    idea::Key read{};
    const secure::WipeOnExit wipeRead(read);
    const bool complete = std::fread(read.data(), 1, read.size(), file) == read.size();
    std::fclose(file);
    if (!complete) {
        return false;
    }
    key = read;
    return true;
}

}  // namespace keys
