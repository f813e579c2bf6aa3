// Puts a regular file through the cipher with several workers at once: each worker takes
// the next chunk, reads it at its offset, transforms it and writes it at the same offset of
// the output. Reading, enciphering and writing so overlap across the processor's cores,
// and the memory stays one chunk buffer per worker whatever the size of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "cipher/idea.h"
#include "jobs/chunks.h"
#include "jobs/job_result.h"

namespace jobs {

struct ParallelTransform {
    int input = -1;  // descriptors of regular files (see platform/positioned_io.h)
    int output = -1;
    std::uint64_t size = 0;                // bytes of input, from its start
    unsigned workers = 1;                  // the calling thread is one of them
    std::size_t chunkBytes = kChunkBytes;  // a multiple of the block size
};

// Called on the calling thread only, once for every chunk in file order, with the bytes of
// input written from the start up to the end of that chunk. False stops every worker.
using ProgressReport = std::function<bool(std::uint64_t done)>;

// Transforms the first `work.size` bytes of `work.input` into `work.output` at the same
// offsets, the last block completed with zero bytes. The first failure stops every worker
// and is returned (a read that failed or found the input shorter than `size`, a write that
// failed or stopped short, no memory for the chunk buffers: then nothing was read or
// written), as is a stop the progress report asked for; what was written by then is left
// as it is, for the caller to discard. Workers whose thread cannot be started are
// left out (the calling thread always works); no exception leaves it.
JobResult transformInParallel(const ParallelTransform& work, const idea::SubkeyTable& table,
                              const ProgressReport& progress);

}  // namespace jobs
