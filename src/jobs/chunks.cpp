#include "jobs/chunks.h"

#include <algorithm>
#include <span>

namespace jobs {

bool readChunk(std::FILE* input, Chunk& chunk) {
    // fread keeps reading until the chunk is full, the input ends or a read fails, so a
    // pipe delivering a few bytes at a time still gives whole chunks.
    chunk.length = std::fread(chunk.bytes.data(), 1, kChunkBytes, input);
    return std::ferror(input) == 0;
}

bool transformAndWrite(Chunk& chunk, const idea::SubkeyTable& table, std::FILE* output) {
    if (chunk.length == 0) {
        return true;
    }
    const std::size_t blocks = (chunk.length + idea::kBlockBytes - 1) / idea::kBlockBytes;
    const std::size_t size = blocks * idea::kBlockBytes;
    std::fill(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(chunk.length),
              chunk.bytes.begin() + static_cast<std::ptrdiff_t>(size), std::uint8_t{0});
    idea::transformBlocks(std::span(chunk.bytes.data(), size), table);
    // The error flag too: for some streams glibc reports a failed unbuffered write as a
    // full count.
    return std::fwrite(chunk.bytes.data(), 1, size, output) == size && std::ferror(output) == 0;
}

}  // namespace jobs
