// Reads and writes at a given offset of an open file, so that several threads can share one
// descriptor, each working on its own part of the file. Where the descriptor's own position
// is afterwards differs between systems (POSIX leaves it, Windows moves it): do not mix
// these with reads and writes at that position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace platform {

struct TransferCount {
    std::size_t bytes = 0;  // bytes moved before the call ended
    int error = 0;          // the system's error number (errno) when a call failed, else 0
};

// Reads into `buffer` from `offset` of the file open as `descriptor`, until the buffer is
// full, the file ends (fewer bytes, no error) or a read fails (an error).
TransferCount readAt(int descriptor, std::span<std::uint8_t> buffer, std::uint64_t offset);

// Writes all of `bytes` at `offset` of the file open as `descriptor`. Fewer bytes mean a
// failed write; its error is 0 when the system gave none.
TransferCount writeAt(int descriptor, std::span<const std::uint8_t> bytes, std::uint64_t offset);

// The descriptor of an open stream, for readAt and writeAt.
int descriptorOf(std::FILE* stream);

}  // namespace platform
