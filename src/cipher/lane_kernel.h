// The block transform on lanes, written once for every instruction set. A kernel file
// (blocks_scalar.cpp, whose lanes are one block wide in plain registers, blocks_portable.cpp,
// blocks_sse2.cpp, blocks_avx2.cpp, blocks_avx512bw.cpp, blocks_neon.cpp) defines
// IDEACRYPT_LANE_TARGET (the target attribute's text, such as "avx2") where its instruction
// set needs one, includes this file, and supplies a lane-traits type L with what truly
// differs between instruction sets:
//
//   using Vec = ...;                      a register of 16-bit lanes
//   static constexpr std::size_t kLanes;  how many
//   using Words = LaneWords<...>;         kLanes blocks held word by word
//   struct Subkey { Vec z; ... };         a subkey in every lane, with whatever mul needs
//   Subkey spread(Word z);
//   Vec mul(Vec a, const Subkey& z);      idea::mul in every lane
//   Vec add(Vec a, Vec b);  Vec xorOf(Vec a, Vec b);
//   Words load(const std::uint8_t* bytes);  void store(const Words& words, std::uint8_t* bytes);
//   Vec loadWords(const Word* words);  void storeWords(Word* words, Vec v);  kLanes words
//
// all static and marked IDEACRYPT_LANE_INLINE; then IDEACRYPT_LANE_ENTRIES defines the
// kernel's entries (kernel_entries.h). Everything here has internal linkage, so that each
// file's copy is compiled for its own instruction set only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "cipher/idea.h"
#include "secure/wipe.h"

#ifdef IDEACRYPT_LANE_TARGET
#define IDEACRYPT_LANE_FUNCTION __attribute__((target(IDEACRYPT_LANE_TARGET)))
#define IDEACRYPT_LANE_INLINE __attribute__((target(IDEACRYPT_LANE_TARGET), always_inline)) inline
#else
#define IDEACRYPT_LANE_FUNCTION
#define IDEACRYPT_LANE_INLINE __attribute__((always_inline)) inline
#endif

namespace idea::simd {

namespace {

// One group of blocks, word by word: x1 holds word 1 of every block, and so on. Which lane
// holds which block is the traits' business, as long as store puts each block back. R is
// any type with the register type as its member Vec.
template <class R>
struct LaneWords {
    typename R::Vec x1, x2, x3, x4;
};

// The subkey table with every subkey spread; built once per call, not per group of blocks,
// and wiped when the call ends.
template <class L>
struct LaneTable {
    typename L::Subkey subkey[kOutputRow + 1][kRoundSubkeys + 1];
};

template <class L>
IDEACRYPT_LANE_INLINE void spreadTable(const SubkeyTable& table, LaneTable<L>& lanes) {
    for (int row = 1; row <= kOutputRow; ++row) {
        for (int position = 1; position <= kRoundSubkeys; ++position) {
            lanes.subkey[row][position] = L::spread(table.subkey[row][position]);
        }
    }
}

// ideaStep on every lane.
template <class L>
IDEACRYPT_LANE_INLINE void laneStep(typename L::Words& block, const LaneTable<L>& table, int row) {
    using Vec = typename L::Vec;
    const typename L::Subkey* z = table.subkey[row];
    if (row == kOutputRow) {
        const Vec x2 = block.x2;
        block.x1 = L::mul(block.x1, z[1]);
        block.x2 = L::add(block.x3, z[2].z);
        block.x3 = L::add(x2, z[3].z);
        block.x4 = L::mul(block.x4, z[4]);
        return;
    }
    const Vec a = L::mul(block.x1, z[1]);
    const Vec b = L::add(block.x2, z[2].z);
    const Vec c = L::add(block.x3, z[3].z);
    const Vec d = L::mul(block.x4, z[4]);
    const Vec t0 = L::mul(L::xorOf(a, c), z[5]);
    const Vec t1 = L::mul(L::add(L::xorOf(b, d), t0), z[6]);
    const Vec t2 = L::add(t0, t1);
    block.x1 = L::xorOf(a, t1);
    block.x2 = L::xorOf(c, t1);  // the middle words leave exchanged
    block.x3 = L::xorOf(b, t2);
    block.x4 = L::xorOf(d, t2);
}

// `Groups` groups of kLanes blocks side by side, row by row, so that the processor has
// independent work while each multiplication's result is on its way.
template <class L, int Groups>
IDEACRYPT_LANE_INLINE void transformGroups(std::uint8_t* bytes, const LaneTable<L>& table) {
    constexpr std::size_t kGroupBytes = L::kLanes * kBlockBytes;
    // The groups' words must live in registers, not in memory: unroll over the groups.
    typename L::Words blocks[Groups];
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g) {
        blocks[g] = L::load(bytes + g * kGroupBytes);
    }
    for (int row = 1; row <= kOutputRow; ++row) {
#pragma GCC unroll 4
        for (int g = 0; g < Groups; ++g) {
            laneStep<L>(blocks[g], table, row);
        }
    }
#pragma GCC unroll 4
    for (int g = 0; g < Groups; ++g) {
        L::store(blocks[g], bytes + g * kGroupBytes);
    }
}

// The lane multiplication for instruction sets whose comparisons give vector masks (SSE2,
// AVX2, NEON), over operations Ops supplies: splat, add, sub, andOf, orOf, mulLow and
// mulHigh (the halves of the unsigned 32-bit products), subtractDownTo0 (unsigned,
// saturating) and zeroLanes (all ones where a lane is 0).
//
// For nonzero a and z, with lo and hi the halves of the 32-bit product,
// a * z mod 65537 = lo - hi (+1 when that goes below zero). A zero z stands for 65536, whose
// product with a is a << 16: lo = 0 and hi = a, which the same formula turns into 1 - a. A
// zero a stands for 65536 too: the product is then 1 - z (1 when z is 0 as well).
template <class Ops>
struct MaskMul {
    using Vec = typename Ops::Vec;

    // A subkey in every lane, with what mul needs besides: 1 - z (the product when the
    // other word is 0) and a mask of all ones when z is 0 (standing for 65536).
    struct Subkey {
        Vec z, oneMinusZ, zIsZero;
    };

    IDEACRYPT_LANE_INLINE static Subkey spread(Word z) {
        const auto allOnesIfZero = static_cast<Word>(0u - static_cast<unsigned>(z == 0));
        return Subkey{Ops::splat(z), Ops::splat(static_cast<Word>(1 - z)),
                      Ops::splat(allOnesIfZero)};
    }

    IDEACRYPT_LANE_INLINE static Vec mul(Vec a, const Subkey& z) {
        const Vec lo = Ops::mulLow(a, z.z);
        const Vec hi = Ops::orOf(Ops::mulHigh(a, z.z), Ops::andOf(a, z.zIsZero));
        // Saturating differences: when hi > lo, lo - hi + 1 = -(hi - lo - 1); else lo - hi.
        const Vec over = Ops::subtractDownTo0(hi, lo);
        const Vec product =
            Ops::sub(Ops::subtractDownTo0(lo, hi), Ops::subtractDownTo0(over, Ops::splat(1)));
        // Where a is 0, lo = hi = 0 and product = 0, so adding 1 - z gives the product.
        return Ops::add(product, Ops::andOf(Ops::zeroLanes(a), z.oneMinusZ));
    }
};

// The transform of whole groups, kGroups groups at a time while they last, then one, over a
// spread table of its own. Never inlined: its frame is what transformWholeGroups wipes.
template <class L, int kGroups>
[[gnu::noinline]] IDEACRYPT_LANE_FUNCTION std::size_t transformInOwnFrame(
    std::span<std::uint8_t> bytes, const SubkeyTable& table) {
    LaneTable<L> lanes;
    spreadTable<L>(table, lanes);
    const std::size_t blocks = bytes.size() / kBlockBytes;
    std::uint8_t* const data = bytes.data();
    std::size_t done = 0;
    for (; blocks - done >= kGroups * L::kLanes; done += kGroups * L::kLanes) {
        transformGroups<L, kGroups>(data + done * kBlockBytes, lanes);
    }
    for (; blocks - done >= L::kLanes; done += L::kLanes) {
        transformGroups<L, 1>(data + done * kBlockBytes, lanes);
    }
    // The spread table is the key too, up to 13 KiB of it, on a stack that the next
    // function called reuses without clearing: wiped like every round-key table, by
    // secure::wipe, whose stores the compiler cannot drop as dead.
    secure::wipe(lanes);
    return done;
}

// What a frame takes besides the spread table: the groups' words, the registers the
// compiler spills (up to 1.5 KiB for AVX2 with GCC 12) and the alignment.
inline constexpr std::size_t kFrameBesidesTable = 4096;

// The kernel's transformGroups entry (kernels.h). The compiler also keeps subkeys where no
// object names them: registers spilled to the stack in the rounds hold spread subkeys,
// which secure::wipe cannot reach. So the work runs in a frame of its own, and the stack it
// took is zeroed when it returns (as libgcrypt burns the stack after its ciphers); once per
// call, not per group, so the rounds run as fast as before.
template <class L, int kGroups = 3>
IDEACRYPT_LANE_INLINE std::size_t transformWholeGroups(std::span<std::uint8_t> bytes,
                                                       const SubkeyTable& table) {
    const std::size_t done = transformInOwnFrame<L, kGroups>(bytes, table);
    secure::wipeStack<sizeof(LaneTable<L>) + kFrameBesidesTable>();
    return done;
}

// The kernel's mulLanes entry (kernels.h).
template <class L>
IDEACRYPT_LANE_INLINE void mulEveryLane(std::span<const Word> a, Word b, std::span<Word> product) {
    const typename L::Subkey z = L::spread(b);
    for (std::size_t i = 0; i < a.size(); i += L::kLanes) {
        // A last part shorter than a register goes through a full-width copy.
        Word in[L::kLanes] = {};
        Word out[L::kLanes];
        const std::size_t n = a.size() - i < L::kLanes ? a.size() - i : L::kLanes;
        for (std::size_t k = 0; k < n; ++k) {
            in[k] = a[i + k];
        }
        L::storeWords(out, L::mul(L::loadWords(in), z));
        for (std::size_t k = 0; k < n; ++k) {
            product[i + k] = out[k];
        }
    }
}

}  // namespace

}  // namespace idea::simd

// The kernel's two entries (kernel_entries.h) over the lane traits L.
#define IDEACRYPT_LANE_ENTRIES(L, transformEntry, mulEntry)                           \
    IDEACRYPT_LANE_FUNCTION std::size_t transformEntry(std::span<std::uint8_t> bytes, \
                                                       const SubkeyTable& table) {    \
        return transformWholeGroups<L>(bytes, table);                                 \
    }                                                                                 \
    IDEACRYPT_LANE_FUNCTION void mulEntry(std::span<const Word> a, Word b,            \
                                          std::span<Word> product) {                  \
        mulEveryLane<L>(a, b, product);                                               \
    }
