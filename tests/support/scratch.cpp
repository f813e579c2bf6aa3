/*
 * Makes and removes a test's scratch folder, finds pending outputs by the marker in their names,
 * and reads, writes and generates whole files as byte vectors. The expected result of a job is
 * computed here too, by padding the input with zeros and passing each block through the cipher's
 * rows alone. Tests can compare that with what a job wrote.
 */
#include "scratch.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>

namespace test_support {

ScratchFolder::ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ideacrypt-jobs.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder");
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    // These two names extend the folder's own, so they lie beside it and remove_all does not reach
    // them.
    std::filesystem::remove(path_.string() + ".stdin", ignored);
    std::filesystem::remove(path_.string() + ".stdout", ignored);
}

std::vector<std::string> ScratchFolder::temporaryFiles() const {
    return temporaryFilesUnder(path_);
}

std::uintmax_t ScratchFolder::pendingBytes() const {
    std::uintmax_t bytes = 0;
    std::error_code error;
    // With an error code given, a folder that cannot be opened yields no entries, and the sum is
    // 0.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error)) {
        // The whole path is searched, not just the last name, so a file inside a marked private
        // folder counts whatever it is called itself. The scratch folder's own name has no dot
        // before "ideacrypt-" and does not match.
        if (entry.path().string().find(".ideacrypt-") != std::string::npos &&
            entry.is_regular_file(error)) {
            bytes += entry.file_size(error);
        }
    }
    return bytes;
}

namespace {

// Looks at the last name alone, so a file in a private folder is listed when its own name has the
// marker.
bool isPendingOutput(const std::filesystem::path& path) {
    return path.filename().string().find(".ideacrypt-") != std::string::npos;
}

// The names of pending outputs among what `entries` iterates over.
template <typename Iterator>
std::vector<std::string> pendingNames(Iterator entries) {
    std::vector<std::string> found;
    for (const auto& entry : entries) {
        if (isPendingOutput(entry.path())) {
            found.push_back(entry.path().filename().string());
        }
    }
    return found;
}

}  // namespace

std::vector<std::string> temporaryFilesIn(const std::filesystem::path& folder) {
    return pendingNames(std::filesystem::directory_iterator(folder));
}

std::vector<std::string> temporaryFilesUnder(const std::filesystem::path& folder) {
    return pendingNames(std::filesystem::recursive_directory_iterator(folder));
}

// A file that cannot be opened reads as empty, the same as one that holds nothing.
Bytes readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(stream), {});
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
}

// A linear congruential generator, wrapping modulo 2^32: the same seed gives the same bytes. The
// top byte is taken because the low bits of such a generator repeat after short periods. Seed 0
// gives 1013904223 first, whose top byte is 0x3c.
Bytes patternBytes(std::size_t length, std::uint32_t seed) {
    Bytes bytes(length);
    std::uint32_t value = seed;
    for (auto& byte : bytes) {
        value = value * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(value >> 24);
    }
    return bytes;
}

Bytes withZeroFill(Bytes bytes) {
    // Rounds up to a multiple of 8: 13 bytes become 16, while 16 stay 16 and 0 stay 0.
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    return bytes;
}

Bytes transformByBlocks(Bytes bytes, const idea::SubkeyTable& table) {
    bytes = withZeroFill(std::move(bytes));
    for (std::size_t at = 0; at < bytes.size(); at += idea::kBlockBytes) {
        // A view into bytes, not a copy, so blockToBytes below puts the result back in place. The
        // zero fill ensures that a full block is there to take.
        const auto blockBytes = std::span(bytes).subspan(at).first<idea::kBlockBytes>();
        idea::Block block = idea::blockFromBytes(blockBytes);
        for (int row = 1; row <= idea::kOutputRow; ++row) {
            idea::ideaStep(block, table, row);
        }
        idea::blockToBytes(block, blockBytes);
    }
    return bytes;
}

std::vector<idea::Key> peerKeys() {
    return {
        idea::Key{0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8},
        idea::Key{0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00, 0x95, 0x2c, 0x49, 0x10, 0x48,
                  0x81, 0xff, 0x48},
        idea::Key{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                  0xff, 0xff, 0xff},
        idea::Key{},
    };
}

std::string hexOf(const idea::Key& key) {
    std::string digits;
    // Two digits and the terminating zero. The width in %02x keeps a leading zero, so 16 bytes
    // give 32 digits.
    char pair[3];
    for (const auto byte : key) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        digits += pair;
    }
    return digits;
}

}  // namespace test_support
