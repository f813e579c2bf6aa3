// The bulk transform: every kernel of the registry that the CPU has, forced in turn, and the
// automatic choice, must give exactly what transformBlock gives one block at a time; a
// kernel the build or the CPU lacks is refused, not replaced.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cipher/idea.h"
#include "cipher/kernels.h"
#include "nessie_vectors.h"

namespace {

using idea::Kernel;
using idea::SubkeyTable;
using Bytes = std::vector<std::uint8_t>;

using idea::kEveryKernel;

// A kernel forced by name, or none for the automatic choice of transformBlocks.
struct Way {
    std::optional<Kernel> kernel;
};

// Every kernel this build has, and the automatic choice.
std::vector<Way> everyWay() {
    std::vector<Way> ways;
    for (const idea::KernelInfo& info : idea::kernels()) {
        ways.push_back(Way{info.kernel});
    }
    ways.push_back(Way{std::nullopt});
    return ways;
}

std::string wayName(const testing::TestParamInfo<Way>& info) {
    return info.param.kernel ? idea::kernelName(*info.param.kernel) : "automatic";
}

class BulkTransform : public testing::TestWithParam<Way> {
  protected:
    void SetUp() override {
        const std::optional<Kernel> kernel = GetParam().kernel;
        if (kernel && idea::availableKernel(*kernel) == nullptr) {
            GTEST_SKIP() << idea::kernelName(*kernel) << " is not available on this CPU";
        }
    }

    void transform(std::span<std::uint8_t> bytes, const SubkeyTable& table) const {
        const std::optional<Kernel> kernel = GetParam().kernel;
        if (kernel) {
            ASSERT_TRUE(idea::transformBlocksWith(*kernel, bytes, table));
        } else {
            idea::transformBlocks(bytes, table);
        }
    }
};

Bytes oneBlockAtATime(Bytes bytes, const SubkeyTable& table) {
    for (std::size_t at = 0; at + idea::kBlockBytes <= bytes.size(); at += idea::kBlockBytes) {
        const auto blockBytes = std::span(bytes).subspan(at).first<idea::kBlockBytes>();
        idea::Block block = idea::blockFromBytes(blockBytes);
        idea::transformBlock(block, table);
        idea::blockToBytes(block, blockBytes);
    }
    return bytes;
}

// Words that are mostly random, with the special words 0, 1 and 0xFFFF (and 0x8000, where
// signed and unsigned comparisons part) frequent enough to meet every lane.
std::uint16_t edgyWord(std::mt19937_64& random) {
    constexpr std::uint16_t kSpecial[] = {0, 1, 0xFFFF, 0x8000};
    const std::uint64_t pick = random();
    return pick % 3 == 0 ? kSpecial[(pick >> 8) % 4] : static_cast<std::uint16_t>(pick >> 16);
}

Bytes edgyBytes(std::size_t blocks, std::mt19937_64& random) {
    Bytes bytes(blocks * idea::kBlockBytes);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        const std::uint16_t word = edgyWord(random);
        bytes[at] = static_cast<std::uint8_t>(word >> 8);
        bytes[at + 1] = static_cast<std::uint8_t>(word);
    }
    return bytes;
}

SubkeyTable tableOf(const idea::Key& key, bool decryption) {
    return decryption ? idea::decryptionTable(key) : idea::encryptionTable(key);
}

// The subkey tables every comparison runs with.
enum class TableKind { allZero, allOne, allFFFF, edgy, randomKey, randomKeyInverse };

SubkeyTable makeTable(TableKind kind, std::mt19937_64& random) {
    SubkeyTable table;
    idea::Key key{};
    for (auto& byte : key) {
        byte = static_cast<std::uint8_t>(random());
    }
    for (int row = 1; row <= idea::kOutputRow; ++row) {
        for (int position = 1; position <= idea::kRoundSubkeys; ++position) {
            std::uint16_t& z = table.subkey[row][position];
            switch (kind) {
                case TableKind::allZero:
                    z = 0;
                    break;
                case TableKind::allOne:
                    z = 1;
                    break;
                case TableKind::allFFFF:
                    z = 0xFFFF;
                    break;
                default:
                    z = edgyWord(random);
            }
        }
    }
    if (kind == TableKind::randomKey || kind == TableKind::randomKeyInverse) {
        return tableOf(key, kind == TableKind::randomKeyInverse);
    }
    return table;
}

constexpr TableKind kAllTables[] = {TableKind::allZero,   TableKind::allOne,
                                    TableKind::allFFFF,   TableKind::edgy,
                                    TableKind::randomKey, TableKind::randomKeyInverse};

TEST_P(BulkTransform, NessieVectors) {
    const std::vector<NessieVector> vectors = readNessieVectors();
    ASSERT_EQ(vectors.size(), 900u);
    // Enough copies of each block for three groups of the widest kernel and some left over.
    constexpr std::size_t kCopies = 100;
    const auto filled = [](std::uint64_t value) {
        Bytes bytes(kCopies * idea::kBlockBytes);
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            bytes[at] = static_cast<std::uint8_t>(value >> (56 - 8 * (at % 8)));
        }
        return bytes;
    };
    for (const NessieVector& v : vectors) {
        SCOPED_TRACE("COUNT = " + std::to_string(v.count));
        Bytes bytes = filled(v.plaintext);
        transform(bytes, tableOf(v.key, false));
        ASSERT_EQ(bytes, filled(v.ciphertext));
        transform(bytes, tableOf(v.key, true));
        ASSERT_EQ(bytes, filled(v.plaintext));
    }
}

TEST_P(BulkTransform, SameAsOneBlockAtATimeForEveryTable) {
    std::mt19937_64 random(2024);
    constexpr std::size_t kBlocks = 128 + 64 + 32 + 16 + 8 + 4 + 2 + 1;
    for (const TableKind kind : kAllTables) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE("table kind " + std::to_string(static_cast<int>(kind)) + ", round " +
                         std::to_string(round));
            const SubkeyTable table = makeTable(kind, random);
            Bytes bytes = edgyBytes(kBlocks, random);
            const Bytes expected = oneBlockAtATime(bytes, table);
            transform(bytes, table);
            ASSERT_EQ(bytes, expected);
        }
    }
}

TEST_P(BulkTransform, EveryBlockCountAndNothingBeyond) {
    std::mt19937_64 random(7);
    constexpr std::size_t kGuardBlocks = 40;
    for (std::size_t blocks = 0; blocks <= 200; blocks = blocks < 70 ? blocks + 1 : blocks + 13) {
        SCOPED_TRACE("blocks = " + std::to_string(blocks));
        const SubkeyTable table = makeTable(TableKind::edgy, random);
        Bytes bytes = edgyBytes(blocks + kGuardBlocks, random);
        Bytes expected = bytes;
        const Bytes done = oneBlockAtATime(Bytes(bytes.begin(), bytes.begin() + blocks * 8), table);
        std::copy(done.begin(), done.end(), expected.begin());
        transform(std::span(bytes.data(), blocks * idea::kBlockBytes), table);
        ASSERT_EQ(bytes, expected);
    }
}

TEST_P(BulkTransform, DecryptionUndoesEncryption) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 20; ++round) {
        idea::Key key{};
        for (auto& byte : key) {
            byte = static_cast<std::uint8_t>(round < 2 ? (round == 0 ? 0 : 0xFF) : random());
        }
        const Bytes plain = edgyBytes(517, random);
        Bytes bytes = plain;
        transform(bytes, tableOf(key, false));
        EXPECT_NE(bytes, plain);
        transform(bytes, tableOf(key, true));
        ASSERT_EQ(bytes, plain);
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, BulkTransform, testing::ValuesIn(everyWay()), wayName);

TEST(KernelRegistry, ScalarThenPortableThenTheHandWrittenNarrowestToWidest) {
    const std::span<const idea::KernelInfo> kernels = idea::kernels();
    ASSERT_GE(kernels.size(), 2u);
    EXPECT_EQ(kernels[0].kernel, Kernel::scalar);
    EXPECT_EQ(kernels[0].lanes, 1u);
    EXPECT_TRUE(kernels[0].available());
    EXPECT_EQ(kernels[1].kernel, Kernel::portable);
    EXPECT_EQ(kernels[1].lanes, 8u);
    EXPECT_TRUE(kernels[1].available());
    for (std::size_t i = 0; i < kernels.size(); ++i) {
        EXPECT_STREQ(kernels[i].name, idea::kernelName(kernels[i].kernel));
        if (i > 2) {
            EXPECT_GT(kernels[i].lanes, kernels[i - 1].lanes) << kernels[i].name;
        }
    }
}

// The hand-written kernels come after the portable one and win wherever one runs; where
// none is built (POWER, IBM Z, RISC-V, big-endian AArch64 ...) the portable kernel is the
// choice if the target has a vector unit for it, and the scalar one if not.
TEST(KernelRegistry, FastestIsTheLastAvailableAndPortableOnlyWithoutAHandWrittenOne) {
    const idea::KernelInfo* last = nullptr;
    bool handWritten = false;
    for (const idea::KernelInfo& info : idea::kernels()) {
        if (info.available()) {
            last = &info;
            handWritten = handWritten || info.kernel > Kernel::portable;
        }
    }
    ASSERT_NE(last, nullptr);
#if defined(__x86_64__) || (defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
    EXPECT_TRUE(handWritten) << "x86-64 and little-endian AArch64 have kernels of their own";
    EXPECT_EQ(&idea::fastestKernel(), last);
#else
    EXPECT_FALSE(handWritten);
    EXPECT_EQ(idea::fastestKernel().kernel,
              IDEACRYPT_PORTABLE_VECTOR_UNIT ? Kernel::portable : Kernel::scalar);
#endif
}

// Every kernel any build knows: the ones this build has and this CPU runs are found and
// used; any other is refused, and the bytes stay as they were.
TEST(KernelRegistry, AKernelThisBuildOrCpuLacksIsRefused) {
    std::mt19937_64 random(13);
    const SubkeyTable table = makeTable(TableKind::randomKey, random);
    int refused = 0;
    for (const Kernel kernel : kEveryKernel) {
        SCOPED_TRACE(idea::kernelName(kernel));
        const idea::KernelInfo* found = nullptr;
        for (const idea::KernelInfo& info : idea::kernels()) {
            if (info.kernel == kernel && info.available()) {
                found = &info;
            }
        }
        EXPECT_EQ(idea::availableKernel(kernel), found);
        const Bytes plain = edgyBytes(67, random);
        Bytes bytes = plain;
        const bool ran = idea::transformBlocksWith(kernel, bytes, table);
        EXPECT_EQ(ran, found != nullptr);
        EXPECT_EQ(bytes, ran ? oneBlockAtATime(plain, table) : plain);
        refused += ran ? 0 : 1;
    }
    // No build has both the x86 and the ARM kernels.
    EXPECT_GE(refused, 1);
}

TEST(BulkTransformContract, SizeNotAMultipleOf8Terminates) {
    SubkeyTable table;
    Bytes bytes(12);
    EXPECT_DEATH(idea::transformBlocks(bytes, table), "");
    EXPECT_DEATH(static_cast<void>(idea::transformBlocksWith(Kernel::scalar, bytes, table)), "");
}

// The multiplication of each kernel (the scalar one has its own too) against mul: every
// word a with a set of subkeys that includes the special ones, and every subkey with a
// sample of words a.
std::vector<const idea::KernelInfo*> everyKernel() {
    std::vector<const idea::KernelInfo*> kernels;
    for (const idea::KernelInfo& info : idea::kernels()) {
        kernels.push_back(&info);
    }
    return kernels;
}

std::string laneMulName(const testing::TestParamInfo<const idea::KernelInfo*>& info) {
    return info.param->name;
}

class LaneMultiplication : public testing::TestWithParam<const idea::KernelInfo*> {
  protected:
    void SetUp() override {
        if (!GetParam()->available()) {
            GTEST_SKIP() << GetParam()->name << " is not available on this CPU";
        }
    }
};

TEST_P(LaneMultiplication, EveryWordTimesChosenSubkeys) {
    std::vector<idea::Word> a(65536);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<idea::Word>(i);
    }
    std::vector<idea::Word> subkeys = {0, 1, 2, 3, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    std::mt19937_64 random(5);
    for (int i = 0; i < 23; ++i) {
        subkeys.push_back(static_cast<idea::Word>(random()));
    }
    std::vector<idea::Word> product(a.size());
    for (const idea::Word z : subkeys) {
        GetParam()->mulLanes(a, z, product);
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(product[i], idea::mul(a[i], z)) << "a = " << a[i] << ", z = " << z;
        }
    }
}

TEST_P(LaneMultiplication, EverySubkeyTimesSampledWords) {
    std::vector<idea::Word> a = {0, 1, 2, 3, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    std::mt19937_64 random(6);
    while (a.size() < 67) {  // not a multiple of any width: the last part is short
        a.push_back(static_cast<idea::Word>(random()));
    }
    std::vector<idea::Word> product(a.size());
    for (std::uint32_t z = 0; z <= 0xFFFF; ++z) {
        GetParam()->mulLanes(a, static_cast<idea::Word>(z), product);
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(product[i], idea::mul(a[i], static_cast<idea::Word>(z)))
                << "a = " << a[i] << ", z = " << z;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kernels, LaneMultiplication, testing::ValuesIn(everyKernel()),
                         laneMulName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LaneMultiplication);

}  // namespace
