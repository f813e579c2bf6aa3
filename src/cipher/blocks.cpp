#include "cipher/idea.h"
#include "cipher/kernels.h"

namespace idea {

namespace {

void transformScalar(std::uint8_t* bytes, std::size_t blocks, const SubkeyTable& table) {
    for (std::size_t i = 0; i < blocks; ++i) {
        Block block = blockFromBytes(bytes + i * kBlockBytes);
        transformBlock(block, table);
        blockToBytes(block, bytes + i * kBlockBytes);
    }
}

bool cpuHas(Kernel kernel) {
#if IDEACRYPT_X86_KERNELS
    // These also check that the operating system saves the wide registers.
    __builtin_cpu_init();
    switch (kernel) {
        case Kernel::scalar:
        case Kernel::sse2:  // part of every x86-64 processor
            return true;
        case Kernel::avx2:
            return __builtin_cpu_supports("avx2");
        case Kernel::avx512bw:
            return __builtin_cpu_supports("avx512bw");
    }
    return false;
#else
    return kernel == Kernel::scalar;
#endif
}

Kernel chooseFastest() {
    for (const Kernel kernel : {Kernel::avx512bw, Kernel::avx2, Kernel::sse2}) {
        if (cpuHas(kernel)) {
            return kernel;
        }
    }
    return Kernel::scalar;
}

}  // namespace

bool kernelAvailable(Kernel kernel) {
    return cpuHas(kernel);
}

Kernel fastestKernel() {
    static const Kernel fastest = chooseFastest();
    return fastest;
}

const char* kernelName(Kernel kernel) {
    switch (kernel) {
        case Kernel::scalar:
            return "scalar";
        case Kernel::sse2:
            return "sse2";
        case Kernel::avx2:
            return "avx2";
        case Kernel::avx512bw:
            return "avx512bw";
    }
    return "?";
}

void transformBlocksWith(Kernel kernel, std::span<std::uint8_t> bytes, const SubkeyTable& table) {
    std::uint8_t* const data = bytes.data();
    const std::size_t blocks = bytes.size() / kBlockBytes;
    std::size_t done = 0;
#if IDEACRYPT_X86_KERNELS
    if (kernelAvailable(kernel)) {
        switch (kernel) {
            case Kernel::scalar:
                break;
            case Kernel::sse2:
                done = kernels::transformSse2(data, blocks, table);
                break;
            case Kernel::avx2:
                done = kernels::transformAvx2(data, blocks, table);
                break;
            case Kernel::avx512bw:
                done = kernels::transformAvx512bw(data, blocks, table);
                break;
        }
    }
#else
    (void)kernel;
#endif
    transformScalar(data + done * kBlockBytes, blocks - done, table);
}

void transformBlocks(std::span<std::uint8_t> bytes, const SubkeyTable& table) {
    transformBlocksWith(fastestKernel(), bytes, table);
}

}  // namespace idea
