// Fuzz target: the cipher's bulk path against the reference. The input is a table and a
// run of blocks: byte 0 sets where the blocks start in their buffer (0 to 15 bytes past an
// allocation, so no alignment is ever promised), the next 104 bytes are the 52 subkeys
// (high byte first, rows 1 to 9), and the rest are the blocks (a last partial block is
// dropped). transformBlocks, and transformBlocksWith each kernel of the registry that this
// CPU can run, must give, block for block, what ideaStep gives for rows 1 to 9.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>

#include "cipher/idea.h"
#include "cipher/kernels.h"

namespace {

constexpr std::size_t kTableBytes =
    2 * (idea::kRounds * idea::kRoundSubkeys + idea::kOutputSubkeys);

idea::SubkeyTable tableFrom(const std::uint8_t* bytes) {
    idea::SubkeyTable table;
    for (int row = 1; row <= idea::kOutputRow; ++row) {
        const int positions = row == idea::kOutputRow ? idea::kOutputSubkeys : idea::kRoundSubkeys;
        for (int position = 1; position <= positions; ++position) {
            table.subkey[row][position] = static_cast<idea::Word>(bytes[0] << 8 | bytes[1]);
            bytes += 2;
        }
    }
    return table;
}

void reference(std::uint8_t* bytes, std::size_t count, const idea::SubkeyTable& table) {
    for (std::size_t at = 0; at < count; at += idea::kBlockBytes) {
        const idea::BlockBytes blockBytes(bytes + at, idea::kBlockBytes);
        idea::Block block = idea::blockFromBytes(blockBytes);
        for (int row = 1; row <= idea::kOutputRow; ++row) {
            idea::ideaStep(block, table, row);
        }
        idea::blockToBytes(block, blockBytes);
    }
}

void compare(const std::uint8_t* got, const std::uint8_t* want, std::size_t count,
             const char* path) {
    if (std::memcmp(got, want, count) == 0) {
        return;
    }
    std::size_t at = 0;
    while (got[at] == want[at]) {
        ++at;
    }
    std::fprintf(stderr, "\n== %s differs from ideaStep in block %zu of %zu (byte %zu)\n", path,
                 at / idea::kBlockBytes, count / idea::kBlockBytes, at);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::fprintf(stderr, "bulk target: kernels on this CPU:");
    for (const idea::KernelInfo& kernel : idea::kernels()) {
        if (kernel.available()) {
            std::fprintf(stderr, " %s", kernel.name);
        }
    }
    std::fprintf(stderr, " (transformBlocks uses %s)\n", idea::fastestKernel().name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 + kTableBytes) {
        return 0;
    }
    const std::size_t offset = data[0] % 16;
    const idea::SubkeyTable table = tableFrom(data + 1);
    const std::uint8_t* blocks = data + 1 + kTableBytes;
    const std::size_t count = (size - 1 - kTableBytes) / idea::kBlockBytes * idea::kBlockBytes;

    auto want = std::make_unique<std::uint8_t[]>(count + 1);
    std::memcpy(want.get(), blocks, count);
    reference(want.get(), count, table);

    // Exactly as long as the blocks, so that a read or write past the end is caught.
    const auto run = [&](auto transform, const char* path) {
        auto buffer = std::make_unique<std::uint8_t[]>(offset + count);
        std::memcpy(buffer.get() + offset, blocks, count);
        transform(std::span(buffer.get() + offset, count));
        compare(buffer.get() + offset, want.get(), count, path);
    };
    run([&](std::span<std::uint8_t> bytes) { idea::transformBlocks(bytes, table); },
        "transformBlocks");
    for (const idea::KernelInfo& kernel : idea::kernels()) {
        if (kernel.available()) {
            run(
                [&](std::span<std::uint8_t> bytes) {
                    if (!idea::transformBlocksWith(kernel.kernel, bytes, table)) {
                        std::fprintf(stderr, "\n== %s is available but refused\n", kernel.name);
                        std::abort();
                    }
                },
                kernel.name);
        }
    }
    return 0;
}
