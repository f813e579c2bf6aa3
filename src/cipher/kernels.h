// The ways of running the block transform over many blocks, and the one registry of them
// that the dispatch, the tests, the fuzz target and the benchmark all read.
//
// A kernel runs `lanes` blocks side by side, one block per 16-bit lane of a vector
// register: SSE2 (8), AVX2 (16) and AVX-512BW (32) on x86-64, NEON (8) on little-endian
// AArch64, written for each instruction set; and the portable kernel (8), written once in
// the compiler's generic vectors, in every build, for the machines that have no kernel of
// their own. The scalar kernel takes any number of blocks and exists everywhere. All give
// the same bytes as transformBlock, block for block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cipher/idea.h"

#if defined(__x86_64__) || defined(_M_X64)
#define IDEACRYPT_X86_KERNELS 1
#else
#define IDEACRYPT_X86_KERNELS 0
#endif

// The NEON kernel loads little-endian lanes; on a big-endian AArch64 the scalar kernel does.
#if defined(__aarch64__) && defined(__ARM_NEON) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define IDEACRYPT_NEON_KERNELS 1
#else
#define IDEACRYPT_NEON_KERNELS 0
#endif

// Whether the target has a vector unit the portable kernel's vectors map to. Without one
// the compiler spreads each vector over ordinary registers, element by element, and the
// portable kernel costs more than twice the scalar one's instructions per block (riscv64:
// 2334 against 890 under qemu); there it stays in the registry but is not chosen.
#if defined(__SSE2__) || defined(__ARM_NEON) || defined(__ALTIVEC__) || defined(__VX__) || \
    defined(__riscv_vector) || defined(__mips_msa) || defined(__loongarch_sx)
#define IDEACRYPT_PORTABLE_VECTOR_UNIT 1
#else
#define IDEACRYPT_PORTABLE_VECTOR_UNIT 0
#endif

namespace idea {

// Every kernel any build knows; a given build has only some of them (kernels()).
enum class Kernel { scalar, portable, sse2, avx2, avx512bw, neon };

// Each of them once, for tests that go through them all.
inline constexpr Kernel kEveryKernel[] = {Kernel::scalar, Kernel::portable, Kernel::sse2,
                                          Kernel::avx2,   Kernel::avx512bw, Kernel::neon};

struct KernelInfo {
    Kernel kernel;
    const char* name;   // short and lower-case: "scalar", "sse2", ...
    std::size_t lanes;  // blocks side by side
    // Whether this CPU (and its operating system, for the wide registers) can run the
    // kernel. Call no other entry of a kernel for which this is false.
    bool (*available)();
    // Transforms the longest run of whole groups of `lanes` blocks at the start of `bytes`
    // in place and returns how many blocks that was; the rest is the caller's.
    // Precondition: bytes.size() is a multiple of kBlockBytes.
    std::size_t (*transformGroups)(std::span<std::uint8_t> bytes, const SubkeyTable& table);
    // product[i] = mul(a[i], b) for every i, through the kernel's own lane multiplication:
    // for tests, which check it against mul on every word.
    // Precondition: a.size() == product.size().
    void (*mulLanes)(std::span<const Word> a, Word b, std::span<Word> product);
};

// The kernels this build has, slowest first: the scalar kernel, the portable one, then the
// hand-written ones from the narrowest to the widest; whether or not this CPU can run them.
std::span<const KernelInfo> kernels();

// The kernel's entry when this build has it and this CPU can run it; nullptr otherwise.
const KernelInfo* availableKernel(Kernel kernel);

// The last available kernel of kernels(), the fastest, chosen once per run; what
// transformBlocks uses. That is the portable kernel only where no hand-written one runs
// and the target has a vector unit for it (IDEACRYPT_PORTABLE_VECTOR_UNIT); elsewhere the
// scalar kernel.
const KernelInfo& fastestKernel();

// A short lower-case name for any kernel, built here or not.
constexpr const char* kernelName(Kernel kernel) {
    switch (kernel) {
        case Kernel::scalar:
            return "scalar";
        case Kernel::portable:
            return "portable";
        case Kernel::sse2:
            return "sse2";
        case Kernel::avx2:
            return "avx2";
        case Kernel::avx512bw:
            return "avx512bw";
        case Kernel::neon:
            return "neon";
    }
    return "?";
}

// transformBlocks with `kernel` for whole groups of its width; the blocks left over go
// through the narrower available kernels in turn and finally the scalar one. Returns
// false, and changes nothing, when this build or this CPU lacks `kernel`: no other kernel
// stands in for it silently.
// Precondition: as transformBlocks (bytes.size() a multiple of kBlockBytes, checked).
[[nodiscard]] bool transformBlocksWith(Kernel kernel, std::span<std::uint8_t> bytes,
                                       const SubkeyTable& table);

}  // namespace idea
