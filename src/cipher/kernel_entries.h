// The entries of the kernels, one file each (blocks_scalar.cpp, blocks_portable.cpp,
// blocks_sse2.cpp, blocks_avx2.cpp, blocks_avx512bw.cpp, blocks_neon.cpp), for the registry
// in blocks.cpp only: everyone else reaches a kernel through kernels(). Each is compiled for
// its instruction set through target attributes on its own functions only, so the rest of
// the program runs on any processor of the architecture; call an entry only after its
// kernel's `available` check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cipher/idea.h"
#include "cipher/kernels.h"

namespace idea::simd {

// Plain integer registers, one block per lane, four blocks in flight: every build has it,
// and it takes any number of blocks.
std::size_t transformScalar(std::span<std::uint8_t> bytes, const SubkeyTable& table);
void mulScalar(std::span<const Word> a, Word b, std::span<Word> product);

// The compiler's generic vectors: every build has it.
std::size_t transformPortable(std::span<std::uint8_t> bytes, const SubkeyTable& table);
void mulPortable(std::span<const Word> a, Word b, std::span<Word> product);

#if IDEACRYPT_X86_KERNELS
std::size_t transformSse2(std::span<std::uint8_t> bytes, const SubkeyTable& table);
std::size_t transformAvx2(std::span<std::uint8_t> bytes, const SubkeyTable& table);
std::size_t transformAvx512bw(std::span<std::uint8_t> bytes, const SubkeyTable& table);
void mulSse2(std::span<const Word> a, Word b, std::span<Word> product);
void mulAvx2(std::span<const Word> a, Word b, std::span<Word> product);
void mulAvx512bw(std::span<const Word> a, Word b, std::span<Word> product);
#endif

#if IDEACRYPT_NEON_KERNELS
std::size_t transformNeon(std::span<std::uint8_t> bytes, const SubkeyTable& table);
void mulNeon(std::span<const Word> a, Word b, std::span<Word> product);
#endif

}  // namespace idea::simd
