// The kernel registry and the bulk transform that runs over it.
#include <array>
#include <cstdlib>

#include "cipher/idea.h"
#include "cipher/kernel_entries.h"
#include "cipher/kernels.h"

namespace idea {

namespace {

bool always() {
    return true;
}

// --- CPU checks ------------------------------------------------------------------------

#if IDEACRYPT_X86_KERNELS
// These also check that the operating system saves the wide registers.
bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

bool cpuHasAvx512bw() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw");
}
#endif

// --- The registry ----------------------------------------------------------------------

constexpr KernelInfo entry(Kernel kernel, std::size_t lanes, bool (*available)(),
                           decltype(KernelInfo::transformGroups) transformGroups,
                           decltype(KernelInfo::mulLanes) mulLanes) {
    return {kernel, kernelName(kernel), lanes, available, transformGroups, mulLanes};
}

// Slowest first: fastestKernel takes the last available one (passing over the portable
// kernel where the target has no vector unit for it). The cascade below relies on the
// scalar kernel being first, since it alone takes any number of blocks.
constexpr KernelInfo kRegistry[] = {
    entry(Kernel::scalar, 1, always, simd::transformScalar, simd::mulScalar),
    // Where a hand-written kernel runs, it comes later and is chosen; the portable one
    // stays for the tests and the benchmark.
    entry(Kernel::portable, 8, always, simd::transformPortable, simd::mulPortable),
#if IDEACRYPT_X86_KERNELS
    // SSE2 is part of every x86-64 processor.
    entry(Kernel::sse2, 8, always, simd::transformSse2, simd::mulSse2),
    entry(Kernel::avx2, 16, cpuHasAvx2, simd::transformAvx2, simd::mulAvx2),
    entry(Kernel::avx512bw, 32, cpuHasAvx512bw, simd::transformAvx512bw, simd::mulAvx512bw),
#endif
#if IDEACRYPT_NEON_KERNELS
    // NEON is part of every AArch64 processor.
    entry(Kernel::neon, 8, always, simd::transformNeon, simd::mulNeon),
#endif
};

constexpr std::size_t kKernelCount = std::size(kRegistry);

// Which registry entries this CPU can run, asked once per run.
std::array<bool, kKernelCount> askCpu() {
    std::array<bool, kKernelCount> available{};
    for (std::size_t i = 0; i < kKernelCount; ++i) {
        available[i] = kRegistry[i].available();
    }
    return available;
}

const std::array<bool, kKernelCount>& runnable() {
    static const std::array<bool, kKernelCount> available = askCpu();
    return available;
}

// The registry index of `kernel` when it is available, else kKernelCount.
std::size_t indexOfAvailable(Kernel kernel) {
    for (std::size_t i = 0; i < kKernelCount; ++i) {
        if (kRegistry[i].kernel == kernel && runnable()[i]) {
            return i;
        }
    }
    return kKernelCount;
}

std::size_t chooseFastest() {
    std::size_t fastest = 0;
    for (std::size_t i = 0; i < kKernelCount; ++i) {
        const bool slowerThanScalar =
            kRegistry[i].kernel == Kernel::portable && !IDEACRYPT_PORTABLE_VECTOR_UNIT;
        if (runnable()[i] && !slowerThanScalar) {
            fastest = i;
        }
    }
    return fastest;
}

std::size_t fastestIndex() {
    static const std::size_t fastest = chooseFastest();
    return fastest;
}

void requireWholeBlocks(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % kBlockBytes != 0) {
        std::abort();
    }
}

// The kernel at `first` for what it can take, then each earlier available kernel for what
// is left, down to the scalar one (index 0), which takes the rest. A kernel wider than
// what is left is passed over: it would only spread its subkeys for nothing.
void cascade(std::size_t first, std::span<std::uint8_t> bytes, const SubkeyTable& table) {
    const std::size_t blocks = bytes.size() / kBlockBytes;
    std::size_t done = 0;
    for (std::size_t i = first + 1; i-- > 0;) {
        if (runnable()[i] && blocks - done >= kRegistry[i].lanes) {
            done += kRegistry[i].transformGroups(bytes.subspan(done * kBlockBytes), table);
        }
    }
}

}  // namespace

std::span<const KernelInfo> kernels() {
    return kRegistry;
}

const KernelInfo* availableKernel(Kernel kernel) {
    const std::size_t index = indexOfAvailable(kernel);
    return index < kKernelCount ? &kRegistry[index] : nullptr;
}

const KernelInfo& fastestKernel() {
    return kRegistry[fastestIndex()];
}

bool transformBlocksWith(Kernel kernel, std::span<std::uint8_t> bytes, const SubkeyTable& table) {
    requireWholeBlocks(bytes);
    const std::size_t index = indexOfAvailable(kernel);
    if (index == kKernelCount) {
        return false;
    }
    cascade(index, bytes, table);
    return true;
}

void transformBlocks(std::span<std::uint8_t> bytes, const SubkeyTable& table) {
    requireWholeBlocks(bytes);
    cascade(fastestIndex(), bytes, table);
}

}  // namespace idea
