#include "keys/key_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "platform/standard_streams.h"
#include "secure/wipe.h"

namespace keys {

platform::OutputFile findKeyFile(const std::string& name) {
    return platform::OutputFile::find(name, platform::OutputAccess::ownerOnly);
}

platform::Status saveKeyFile(platform::OutputFile& file, const idea::Key& key) {
    // Written as a job writes its output: an owner-only file in a private folder beside
    // the name, on the disk before it takes the name's place. A key written to a device or
    // a pipe would be saved nowhere.
    platform::reportFailedWritesInsteadOfDying();
    if (file.kind() == platform::OutputKind::device) {
        return platform::Failure{platform::OutputStep::open, EINVAL};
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

namespace {

// The first 16 bytes of the open `file` into `key`; closes it. `exposure`: who else may
// have put the file there.
KeyFileLoad readKey(std::FILE* file, idea::Key& key, platform::FileExposure exposure) {
    const std::uint64_t size =
        platform::fileSize(file);  // of the file open, whatever the name holds now
    // Unbuffered: no copy of the key is left in a stream buffer after the close, and
    // standard input gives up no byte beyond the key.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Read into a scratch copy: a short file must not change the key half-way.
    idea::Key read{};
    const secure::WipeOnExit wipeRead(read);
    errno = 0;
    const bool complete = std::fread(read.data(), 1, read.size(), file) == read.size();
    const int error = errno;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (!complete) {
        return {failed ? KeyLoadFailure::notRead : KeyLoadFailure::tooShort, failed ? error : 0};
    }
    key = read;
    return {KeyLoadFailure::none, 0, exposure, size};
}

}  // namespace

KeyFileLoad loadKeyFile(const std::string& name, idea::Key& key) {
    const platform::ReadOpening opening = platform::openForReading(name);
    if (opening.stream == nullptr) {
        return {KeyLoadFailure::notOpened, opening.error};
    }
    return readKey(opening.stream, key, opening.exposure);
}

KeyFileLoad loadKeyFromStandardInput(idea::Key& key) {
    std::FILE* input = platform::openStandardInput();
    if (input == nullptr) {
        return {KeyLoadFailure::notOpened, errno};
    }
    return readKey(input, key, platform::exposureOf(input));
}

}  // namespace keys
