// The block transform on 16 blocks at once in AVX2 registers, one block per 16-bit lane.
// Nothing here is AVX2's alone: the rounds are lane_kernel.h's, and the multiplication (as
// SSE2's) and the byte shuffles that turn blocks into words (as AVX-512BW's) lane_x86.h's,
// at this width. Only the functions marked with the target attribute use AVX2, so this file
// is safe to link into a program for any x86-64 processor.
#include "cipher/kernel_entries.h"

#if IDEACRYPT_X86_KERNELS

#include <immintrin.h>

#define IDEACRYPT_LANE_TARGET "avx2"
#include "cipher/lane_kernel.h"
#include "cipher/lane_x86.h"

namespace idea::simd {

namespace {

struct Avx2Lanes : X86Ops<256>, MaskMul<X86Ops<256>>, ShuffleTranspose<X86Ops<256>> {
    using X86Ops<256>::Vec;
};

}  // namespace

IDEACRYPT_LANE_ENTRIES(Avx2Lanes, transformAvx2, mulAvx2)

}  // namespace idea::simd

#endif
