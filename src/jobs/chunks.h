// A job moves its file through buffers of about 1 MiB, so its memory stays the same
// whatever the size of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "cipher/idea.h"

namespace jobs {

// A job's chunk unless its settings say otherwise (JobSettings::chunkBytes, which the fuzz
// targets make small, and tests choose).
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 20;  // a multiple of the block size
static_assert(kChunkBytes % idea::kBlockBytes == 0);

struct Chunk {
    // `capacity`: a multiple of the block size.
    explicit Chunk(std::size_t capacity = kChunkBytes) : bytes(capacity) {}

    std::vector<std::uint8_t> bytes;
    std::size_t length = 0;  // bytes of input held
};

// Fills `chunk` from `input`. It holds less than its capacity only at the end of the input.
// 0, or the system's error number of a failed read (EIO when the system named none).
int readChunk(std::FILE* input, Chunk& chunk);

// A chunk not filled to its capacity is the last one of the input.
inline bool isLastChunk(const Chunk& chunk) {
    return chunk.length < chunk.bytes.size();
}

// The file format on `length` bytes of input at the start of `buffer`: a last partial
// block completed with zero bytes, then every block through the cipher, in place. Returns
// the length of the blocks, which `buffer` must have room for.
std::size_t padAndTransform(std::span<std::uint8_t> buffer, std::size_t length,
                            const idea::SubkeyTable& table);

// padAndTransform on the chunk, then its blocks written to `output` with one write call.
// 0, or the system's error number of a failed write (EIO when the system named none).
int transformAndWrite(Chunk& chunk, const idea::SubkeyTable& table, std::FILE* output);

}  // namespace jobs
