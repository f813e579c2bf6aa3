// The kernel registry and the bulk transform that runs over it.
#include <array>
#include <cstdlib>

#include "cipher/idea.h"
#include "cipher/kernel_entries.h"
#include "cipher/kernels.h"

namespace idea {

namespace {

// --- The scalar kernel: any number of blocks, four at a time while they last ----------
//
// The rounds of one block form one long chain of multiplications, each waiting for the
// last; four blocks interleaved give the processor independent work in the meantime. The
// multiplication takes its subkey ready-made (0 already turned into 65536), so only the
// data word needs that step: mul without its masks for the zero cases.

// The subkeys, each as the number it stands for: 1 to 65536 at the multiplications, the
// word itself at the additions.
struct ScalarTable {
    std::uint32_t z[kOutputRow + 1][kRoundSubkeys + 1];
};

constexpr bool isMultiplication(int row, int position) {
    return position == 1 || position == 4 || (row < kOutputRow && position >= 5);
}

ScalarTable scalarTable(const SubkeyTable& table) {
    ScalarTable numbers{};
    for (int row = 1; row <= kOutputRow; ++row) {
        for (int position = 1; position <= kRoundSubkeys; ++position) {
            const std::uint32_t z = table.subkey[row][position];
            // (z - 1) mod 65536, plus 1: 0 becomes 65536, and nothing branches on z.
            numbers.z[row][position] = isMultiplication(row, position) ? ((z - 1) & 0xFFFF) + 1 : z;
        }
    }
    return numbers;
}

// mul(a, z) for z given as the number 1 to 65536 it stands for. With a as that number
// too, the product p is at most 2^32, and p = hi * 65536 + lo = lo - hi modulo 65537;
// lo - hi lies in [-65536, 65535] and is never 0, so adding 65537 where it is below zero
// gives the product in [1, 65536], whose low 16 bits are the word (65536 as 0).
inline Word mulBy(Word a, std::uint32_t z) {
    const std::uint64_t number = ((a - 1u) & 0xFFFFu) + 1u;
    const std::uint64_t product = number * z;
    const auto lo = static_cast<std::uint32_t>(product & 0xFFFF);
    const auto hi = static_cast<std::uint32_t>(product >> 16);
    const std::uint32_t difference = lo - hi;
    return static_cast<Word>(difference + (65537u & (0u - (difference >> 31))));
}

// ideaStep on Count blocks side by side.
template <int Count>
inline void scalarStep(Block (&blocks)[Count], const std::uint32_t (&z)[kRoundSubkeys + 1],
                       int row) {
    for (Block& block : blocks) {
        if (row == kOutputRow) {
            const Word x2 = block.x2;
            block.x1 = mulBy(block.x1, z[1]);
            block.x2 = static_cast<Word>(block.x3 + z[2]);
            block.x3 = static_cast<Word>(x2 + z[3]);
            block.x4 = mulBy(block.x4, z[4]);
            continue;
        }
        const Word a = mulBy(block.x1, z[1]);
        const auto b = static_cast<Word>(block.x2 + z[2]);
        const auto c = static_cast<Word>(block.x3 + z[3]);
        const Word d = mulBy(block.x4, z[4]);
        const Word t0 = mulBy(static_cast<Word>(a ^ c), z[5]);
        const Word t1 = mulBy(static_cast<Word>((b ^ d) + t0), z[6]);
        const auto t2 = static_cast<Word>(t0 + t1);
        block.x1 = static_cast<Word>(a ^ t1);
        block.x2 = static_cast<Word>(c ^ t1);  // the middle words leave exchanged
        block.x3 = static_cast<Word>(b ^ t2);
        block.x4 = static_cast<Word>(d ^ t2);
    }
}

// blockFromBytes and blockToBytes, here so that they inline.
inline Word wordAt(const std::uint8_t* bytes) {
    return static_cast<Word>(bytes[0] << 8 | bytes[1]);
}

inline void putWord(Word word, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(word >> 8);
    bytes[1] = static_cast<std::uint8_t>(word);
}

template <int Count>
inline void scalarBlocks(std::uint8_t* bytes, const ScalarTable& table) {
    Block blocks[Count];
    for (int i = 0; i < Count; ++i) {
        const std::uint8_t* at = bytes + i * kBlockBytes;
        blocks[i] = Block{wordAt(at), wordAt(at + 2), wordAt(at + 4), wordAt(at + 6)};
    }
    for (int row = 1; row <= kOutputRow; ++row) {
        scalarStep(blocks, table.z[row], row);
    }
    for (int i = 0; i < Count; ++i) {
        std::uint8_t* at = bytes + i * kBlockBytes;
        putWord(blocks[i].x1, at);
        putWord(blocks[i].x2, at + 2);
        putWord(blocks[i].x3, at + 4);
        putWord(blocks[i].x4, at + 6);
    }
}

std::size_t transformScalar(std::span<std::uint8_t> bytes, const SubkeyTable& table) {
    const ScalarTable numbers = scalarTable(table);
    constexpr std::size_t kInFlight = 4;
    const std::size_t blocks = bytes.size() / kBlockBytes;
    std::size_t done = 0;
    for (; blocks - done >= kInFlight; done += kInFlight) {
        scalarBlocks<kInFlight>(bytes.data() + done * kBlockBytes, numbers);
    }
    for (; done < blocks; ++done) {
        scalarBlocks<1>(bytes.data() + done * kBlockBytes, numbers);
    }
    return blocks;
}

// The scalar kernel's own multiplication, for the tests that hold every kernel's against mul.
void mulScalar(std::span<const Word> a, Word b, std::span<Word> product) {
    const std::uint32_t z = ((b - 1u) & 0xFFFFu) + 1u;
    for (std::size_t i = 0; i < a.size(); ++i) {
        product[i] = mulBy(a[i], z);
    }
}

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
    entry(Kernel::scalar, 1, always, transformScalar, mulScalar),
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
