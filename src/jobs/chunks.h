// A job moves its file through one buffer of about 1 MiB, so its memory stays the same
// whatever the size of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "cipher/idea.h"

namespace jobs {

// The fuzz build makes chunks small (see fuzz/README.md), so that the small files it works
// on cross chunk boundaries and every job stays cheap.
#ifdef IDEACRYPT_CHUNK_BYTES
inline constexpr std::size_t kChunkBytes = IDEACRYPT_CHUNK_BYTES;
#else
inline constexpr std::size_t kChunkBytes = std::size_t{1} << 20;  // a multiple of the block size
#endif
static_assert(kChunkBytes % idea::kBlockBytes == 0);

struct Chunk {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kChunkBytes);
    std::size_t length = 0;  // bytes of input held
};

// Fills `chunk` from `input`. It holds fewer than kChunkBytes only at the end of the input.
// False on a read error.
bool readChunk(std::FILE* input, Chunk& chunk);

// A chunk shorter than kChunkBytes is the last one of the input.
inline bool isLastChunk(const Chunk& chunk) {
    return chunk.length < kChunkBytes;
}

// Completes a last partial block with zero bytes, transforms every block in place and
// writes them to `output` with one write call. False on a write error.
bool transformAndWrite(Chunk& chunk, const idea::SubkeyTable& table, std::FILE* output);

}  // namespace jobs
