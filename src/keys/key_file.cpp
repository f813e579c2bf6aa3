#include "keys/key_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <span>
#include <string_view>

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
    if (file.kind() == platform::OutputKind::device) {
        return platform::Failure{platform::Step::create, EINVAL};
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

KeyFileLoad failedAt(const platform::Failure& failure) {
    return {KeyFileOutcome::failed, failure};
}

// The first 16 bytes of the open `file` into `key`; closes it. `exposure`: who else may
// have put the file there.
KeyFileLoad readKey(std::FILE* file, idea::Key& key, platform::FileExposure exposure) {
    const std::uint64_t size =
        platform::fileSize(file);  // of the file open, whatever the name holds now
    // Unbuffered: no copy of the key is left in a stream buffer after the close.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // Read into a scratch copy: a short file must not change the key half-way.
    idea::Key read{};
    const secure::WipeOnExit wipeRead(read);
    errno = 0;
    const bool complete = std::fread(read.data(), 1, read.size(), file) == read.size();
    const int error = errno;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return failedAt({platform::Step::read, error});
    }
    if (!complete) {
        return {KeyFileOutcome::tooShort};
    }
    key = read;
    return {KeyFileOutcome::loaded, {}, exposure, size};
}

}  // namespace

namespace {

bool isHexDigit(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') ||
           (byte >= 'A' && byte <= 'F');
}

// 32 hexadecimal digits, then nothing, "\n" or "\r\n": a key as text, the way a key shown
// in hexadecimal is saved by an editor or by echo.
bool isHexadecimalKey(std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kDigits = 2 * idea::Key{}.size();
    if (bytes.size() < kDigits) {
        return false;
    }
    for (std::size_t i = 0; i < kDigits; ++i) {
        if (!isHexDigit(bytes[i])) {
            return false;
        }
    }
    const std::string_view end(reinterpret_cast<const char*>(bytes.data()) + kDigits,
                               bytes.size() - kDigits);
    return end.empty() || end == "\n" || end == "\r\n";
}

// The whole of the open `file` (`exposure`: who else may have put it there) into `key`,
// which it must be exactly; closes it. Up to kLongestLookedAt bytes are read, so that a
// device without end (/dev/zero) ends the read too.
KeyFileLoad readWholeKey(std::FILE* file, idea::Key& key, platform::FileExposure exposure) {
    const std::uint64_t size = platform::fileSize(file);  // 0 for a pipe or a device
    std::setvbuf(file, nullptr, _IONBF, 0);               // as readKey: no copy left in a buffer
    std::array<std::uint8_t, kLongestLookedAt> read{};
    const secure::WipeOnExit wipeRead(read);
    errno = 0;
    std::size_t length = 0;
    while (length < read.size()) {
        const std::size_t now = std::fread(read.data() + length, 1, read.size() - length, file);
        if (now == 0) {
            break;
        }
        length += now;
    }
    const int error = errno;
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        return failedAt({platform::Step::read, error});
    }
    if (length < key.size()) {
        return {KeyFileOutcome::tooShort};
    }
    if (length > key.size()) {
        KeyFileLoad refused{KeyFileOutcome::tooLong, {}, exposure, size};
        refused.sizeKnown = size > 0 || length < read.size();
        refused.size = size > 0 ? size : length;
        refused.hexadecimal =
            (size == 0 || size == length) && isHexadecimalKey(std::span(read.data(), length));
        return refused;
    }
    std::copy_n(read.begin(), key.size(), key.begin());
    return {KeyFileOutcome::loaded, {}, exposure, key.size()};
}

}  // namespace

KeyFileLoad loadWholeKeyFile(const std::string& name, idea::Key& key) {
    const platform::ReadOpening opening = platform::openForReading(name);
    if (opening.stream == nullptr) {
        return failedAt(opening.failure);
    }
    return readWholeKey(opening.stream, key, opening.exposure);
}

KeyFileLoad loadWholeKeyFromStandardInput(idea::Key& key) {
    std::FILE* input = platform::openStandardInput();
    if (input == nullptr) {
        return failedAt({platform::Step::open, errno});
    }
    return readWholeKey(input, key, platform::exposureOf(input));
}

KeyFileLoad loadKeyFile(const std::string& name, idea::Key& key) {
    const platform::ReadOpening opening = platform::openForReading(name);
    if (opening.stream == nullptr) {
        return failedAt(opening.failure);
    }
    return readKey(opening.stream, key, opening.exposure);
}

}  // namespace keys
