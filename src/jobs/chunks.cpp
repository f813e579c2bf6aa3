#include "jobs/chunks.h"

#include <algorithm>
#include <cerrno>

namespace jobs {

namespace {

// The error a failed stream call left, or EIO when it left none.
int streamError() {
    return errno != 0 ? errno : EIO;
}

}  // namespace

int readChunk(std::FILE* input, Chunk& chunk) {
    // fread keeps reading until the chunk is full, the input ends or a read fails, so a
    // pipe delivering a few bytes at a time still gives whole chunks.
    errno = 0;
    chunk.length = std::fread(chunk.bytes.data(), 1, chunk.bytes.size(), input);
    return std::ferror(input) == 0 ? 0 : streamError();
}

std::size_t padAndTransform(std::span<std::uint8_t> buffer, std::size_t length,
                            const idea::SubkeyTable& table) {
    const std::size_t padded =
        (length + idea::kBlockBytes - 1) / idea::kBlockBytes * idea::kBlockBytes;
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(length),
              buffer.begin() + static_cast<std::ptrdiff_t>(padded), std::uint8_t{0});
    idea::transformBlocks(buffer.first(padded), table);
    return padded;
}

int transformAndWrite(Chunk& chunk, const idea::SubkeyTable& table, std::FILE* output) {
    if (chunk.length == 0) {
        return 0;
    }
    const std::size_t size = padAndTransform(chunk.bytes, chunk.length, table);
    // The error flag too: for some streams glibc reports a failed unbuffered write as a
    // full count.
    errno = 0;
    const bool written =
        std::fwrite(chunk.bytes.data(), 1, size, output) == size && std::ferror(output) == 0;
    return written ? 0 : streamError();
}

}  // namespace jobs
