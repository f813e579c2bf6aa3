// One call of the bulk transform with a kernel named on the command line, over a number of
// blocks, and nothing else: what bench/instructions-under-qemu.sh runs under emulation,
// twice with different block counts, to count the guest instructions each block costs.
//
//   kernel_steps KERNEL BLOCKS
//
// Needs only the cipher library, so that it builds for every machine the tests run on.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cipher/idea.h"
#include "cipher/kernels.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kernel_steps KERNEL BLOCKS\n");
        return 2;
    }
    const idea::KernelInfo* kernel = nullptr;
    for (const idea::KernelInfo& info : idea::kernels()) {
        if (std::strcmp(info.name, argv[1]) == 0) {
            kernel = idea::availableKernel(info.kernel);
        }
    }
    if (kernel == nullptr) {
        std::fprintf(stderr, "kernel_steps: no kernel %s on this machine\n", argv[1]);
        return 1;
    }
    const std::size_t blocks = std::strtoul(argv[2], nullptr, 10);
    std::vector<std::uint8_t> bytes(blocks * idea::kBlockBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    idea::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(i * 29 + 3);
    }
    const idea::SubkeyTable table = idea::encryptionTable(key);
    if (!idea::transformBlocksWith(kernel->kernel, bytes, table)) {
        return 1;
    }
    // The result is used, so that no part of the work can be left out.
    unsigned sum = 0;
    for (const std::uint8_t byte : bytes) {
        sum += byte;
    }
    std::printf("%s %zu %u\n", kernel->name, blocks, sum);
    return 0;
}
