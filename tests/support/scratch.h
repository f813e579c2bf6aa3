// Files for the tests that read and write real ones (POSIX): a fresh folder per test,
// whole-file reads and writes, and the expected bytes of a job computed block by block with
// the cipher.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cipher/idea.h"

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// A new empty folder under the system's temporary folder, removed with what it holds.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Names in the folder (below it too) that look like a job's pending output.
    std::vector<std::string> temporaryFiles() const;

    // The bytes written so far into pending outputs (in their private folders): more than
    // none once a job is writing.
    std::uintmax_t pendingBytes() const;

  private:
    std::filesystem::path path_;
};

// Names in `folder` that look like a job's pending output (its temporary file, or the
// private folder that holds it); the same below it too.
std::vector<std::string> temporaryFilesIn(const std::filesystem::path& folder);
std::vector<std::string> temporaryFilesUnder(const std::filesystem::path& folder);

Bytes readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);
Bytes patternBytes(std::size_t length, std::uint32_t seed);

// The file format, one block at a time through the single-block transform: zero fill to
// whole blocks, each block on its own.
Bytes transformByBlocks(Bytes bytes, const idea::SubkeyTable& table);

// Keys to compare with an established library: a published vector's key, an everyday one,
// all ones and all zeros (whose subkeys are zero words, the multiplication's corner).
std::vector<idea::Key> peerKeys();

// The key as 32 lowercase hexadecimal digits, as the oracle takes it.
std::string hexOf(const idea::Key& key);

// The input followed by the zero bytes that filled its last block.
Bytes withZeroFill(Bytes bytes);

}  // namespace test_support
