#include "keys/key_file.h"

#include <cstdio>

#include "platform/files.h"
#include "platform/output_file.h"
#include "secure/wipe.h"

namespace keys {

bool saveKeyFile(const std::string& name, const idea::Key& key) {
    // Written as a job writes its output: an owner-only file beside the name, on the disk
    // before it takes the name's place, never through another user's link in a shared
    // folder. Only a regular file (or a new name) can hold a key: a key written to a device
    // or a pipe is not saved anywhere.
    platform::reportFailedWritesInsteadOfDying();
    const platform::OutputPlace place = platform::findOutputPlace(name);
    const bool usable = place.kind == platform::OutputKind::kNew ||
                        (place.kind == platform::OutputKind::kFile && place.writable);
    platform::PendingOutput pending;
    if (!usable || !platform::createPendingOutput(place, pending)) {
        return false;
    }
    platform::removeOnInterrupt(pending.path);
    bool saved = std::fwrite(key.data(), 1, key.size(), pending.stream) == key.size();
    if (saved) {
        saved = platform::commitPendingOutput(pending, place, platform::OutputAccess::kOwnerOnly) ==
                platform::CommitResult::kDone;
    } else {
        platform::discardPendingOutput(pending, place);
    }
    platform::removeOnInterrupt({});
    return saved;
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
