// The vector kernels behind transformBlocksWith, one file each (blocks_sse2.cpp,
// blocks_avx2.cpp, blocks_avx512bw.cpp). Each is compiled for its instruction set through
// target attributes on its own functions only, so the rest of the program runs on any
// x86-64 processor; call a kernel only after kernelAvailable says the CPU has it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cipher/idea.h"

#if defined(__x86_64__) || defined(_M_X64)
#define IDEACRYPT_X86_KERNELS 1
#else
#define IDEACRYPT_X86_KERNELS 0
#endif

namespace idea::kernels {

#if IDEACRYPT_X86_KERNELS

// Transforms as many whole groups of blocks (8, 16 or 32 blocks) as `blocks` holds, starting
// at `bytes`, in place; returns how many blocks that was. The caller does the rest.
std::size_t transformSse2(std::uint8_t* bytes, std::size_t blocks, const SubkeyTable& table);
std::size_t transformAvx2(std::uint8_t* bytes, std::size_t blocks, const SubkeyTable& table);
std::size_t transformAvx512bw(std::uint8_t* bytes, std::size_t blocks, const SubkeyTable& table);

// product[i] = mul(a[i], b) for i < count, through the kernel's own lane multiplication (for
// tests: the kernels' arithmetic checked against mul on every word).
void mulSse2(const Word* a, Word b, Word* product, std::size_t count);
void mulAvx2(const Word* a, Word b, Word* product, std::size_t count);
void mulAvx512bw(const Word* a, Word b, Word* product, std::size_t count);

#endif

}  // namespace idea::kernels
