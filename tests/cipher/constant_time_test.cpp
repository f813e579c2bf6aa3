// What idea.h promises about constant time, checked by Valgrind's memcheck. The key, the
// subkey tables and the data are marked as secret (undefined, in memcheck's terms); memcheck
// then reports every conditional jump and every memory address that depends on them. Each
// check below counts the errors memcheck reports while it runs, which must stay 0; the
// results are declared defined again only for the comparison with the reference.
//
// The kernels run here are those valgrind can execute: scalar, SSE2 and AVX2. Valgrind does
// not implement AVX-512: its virtual CPU does not offer it, so the AVX-512BW kernel is not
// available under it and its test says so. NEON exists only on AArch64 builds.
//
// A control that branches on a secret shows that the checks can fail.
//
// The program means something only under memcheck and refuses to run without it; CTest runs
// it as `valgrind --tool=memcheck <program>`.
#include <gtest/gtest.h>
#include <valgrind/memcheck.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cipher/idea.h"
#include "cipher/kernels.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Blocks enough for every kernel's groups of three, a single group and the scalar rest.
constexpr std::size_t kBlocks = 3 * 32 + 32 + 16 + 8 + 7;

template <class T>
void markSecret(T& value) {
    VALGRIND_MAKE_MEM_UNDEFINED(&value, sizeof value);
}

void markSecret(Bytes& bytes) {
    VALGRIND_MAKE_MEM_UNDEFINED(bytes.data(), bytes.size());
}

// Declassifies a result, so that comparing it is not itself reported.
template <class T>
void markPublic(T& value) {
    VALGRIND_MAKE_MEM_DEFINED(&value, sizeof value);
}

void markPublic(Bytes& bytes) {
    VALGRIND_MAKE_MEM_DEFINED(bytes.data(), bytes.size());
}

// The errors memcheck reports while `work` runs.
unsigned errorsDuring(const std::function<void()>& work) {
    const unsigned before = VALGRIND_COUNT_ERRORS;
    work();
    return VALGRIND_COUNT_ERRORS - before;
}

idea::Key sampleKey() {
    idea::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(0x3b * i + 0x11);
    }
    key[4] = key[5] = 0;  // a zero word: the multiplication's special case
    return key;
}

Bytes sampleData() {
    Bytes bytes(kBlocks * idea::kBlockBytes);
    std::uint32_t state = 0x9e3779b9u;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    bytes[0] = bytes[1] = 0;  // a zero word in the data too
    return bytes;
}

// The reference: ideaStep row by row on public copies.
Bytes reference(Bytes bytes, const idea::SubkeyTable& table) {
    for (std::size_t at = 0; at < bytes.size(); at += idea::kBlockBytes) {
        const idea::BlockBytes block(bytes.data() + at, idea::kBlockBytes);
        idea::Block words = idea::blockFromBytes(block);
        for (int row = 1; row <= idea::kOutputRow; ++row) {
            idea::ideaStep(words, table, row);
        }
        idea::blockToBytes(words, block);
    }
    return bytes;
}

class ConstantTime : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (RUNNING_ON_VALGRIND == 0) {
            std::fprintf(stderr, "constant_time_tests: run under valgrind --tool=memcheck\n");
            std::exit(1);
        }
    }
};

// A multiplicative inverse by Euclid's algorithm, whose number of steps depends on x.
[[gnu::noinline]] idea::Word inverseByEuclid(idea::Word x) {
    if (x <= 1) {
        return x;
    }
    std::int32_t remainder = 65537;
    std::int32_t next = x;
    std::int32_t coefficient = 0;
    std::int32_t nextCoefficient = 1;
    while (next != 0) {
        const std::int32_t quotient = remainder / next;
        remainder -= quotient * next;
        std::swap(remainder, next);
        coefficient -= quotient * nextCoefficient;
        std::swap(coefficient, nextCoefficient);
    }
    return static_cast<idea::Word>(coefficient > 1 ? coefficient : coefficient + 65537);
}

// The control: a function that branches on the secret is reported. Without this, a
// memcheck that saw nothing (secrets not marked, a tool other than memcheck) would pass
// every check below.
TEST_F(ConstantTime, TheControlThatBranchesOnTheSecretIsReported) {
    idea::Word secret = 0x1234;
    markSecret(secret);
    idea::Word inverse = 0;
    EXPECT_GT(errorsDuring([&] { inverse = inverseByEuclid(secret); }), 0u)
        << "(the report above is this control's, as intended)";
    markPublic(inverse);
    EXPECT_EQ(idea::mul(0x1234, inverse), 1);
}

TEST_F(ConstantTime, TheDecryptionKeyScheduleTouchesNoSecretIndexOrBranch) {
    idea::Key key = sampleKey();
    const idea::SubkeyTable expected = idea::decryptionTable(key);
    const idea::SubkeyTable publicEncryption = idea::encryptionTable(key);
    idea::SubkeyTable encryption = publicEncryption;
    markSecret(key);
    markSecret(encryption);
    idea::SubkeyTable table;
    idea::SubkeyTable inverted;
    idea::Word inverse = 0;
    idea::Word secretWord = 0x1234;
    markSecret(secretWord);
    EXPECT_EQ(errorsDuring([&] {
                  inverse = idea::mulInverse(secretWord);
                  inverted = idea::invertKey(encryption);
                  table = idea::decryptionTable(key);
              }),
              0u);
    markPublic(inverse);
    markPublic(inverted);
    markPublic(table);
    EXPECT_EQ(idea::mul(0x1234, inverse), 1);
    EXPECT_EQ(inverted.subkey, expected.subkey);
    EXPECT_EQ(table.subkey, expected.subkey);
}

TEST_F(ConstantTime, TheEncryptionKeyScheduleTouchesNoSecretIndexOrBranch) {
    idea::Key key = sampleKey();
    const idea::SubkeyTable expected = idea::encryptionTable(key);
    markSecret(key);
    idea::SubkeyTable table;
    idea::KeyWords words{};
    idea::KeyWords rotated{};
    idea::SubkeyTable expanded;
    EXPECT_EQ(errorsDuring([&] {
                  words = idea::keyWordsOf(key);
                  rotated = words;
                  idea::rotateKey25(rotated);
                  expanded = idea::expandKey(words);
                  table = idea::encryptionTable(key);
              }),
              0u);
    markPublic(table);
    markPublic(expanded);
    markPublic(words);
    markPublic(rotated);
    EXPECT_EQ(table.subkey, expected.subkey);
    EXPECT_EQ(expanded.subkey, expected.subkey);
    EXPECT_EQ(rotated[0], expected.subkey[2][3]);  // subkey 9: the rotated key's first word
}

TEST_F(ConstantTime, MulOfTwoSecretWordsBranchesOnNeither) {
    const idea::Word pairs[][2] = {{0, 0}, {0, 7}, {7, 0}, {1, 0xffff}, {0x8001, 0x7fff}};
    for (const auto& pair : pairs) {
        idea::Word a = pair[0];
        idea::Word b = pair[1];
        const idea::Word expected = idea::mul(a, b);
        markSecret(a);
        markSecret(b);
        idea::Word product = 0;
        EXPECT_EQ(errorsDuring([&] { product = idea::mul(a, b); }), 0u);
        markPublic(product);
        EXPECT_EQ(product, expected);
    }
}

TEST_F(ConstantTime, OneBlockThroughIdeaStepAndTheByteConversions) {
    const idea::Key key = sampleKey();
    for (const idea::SubkeyTable& publicTable :
         {idea::encryptionTable(key), idea::decryptionTable(key)}) {
        Bytes bytes = sampleData();
        bytes.resize(idea::kBlockBytes);
        const Bytes expected = reference(bytes, publicTable);
        idea::SubkeyTable table = publicTable;
        markSecret(table);
        markSecret(bytes);
        EXPECT_EQ(errorsDuring([&] {
                      const idea::BlockBytes block(bytes.data(), idea::kBlockBytes);
                      idea::Block words = idea::blockFromBytes(block);
                      idea::transformBlock(words, table);
                      idea::blockToBytes(words, block);
                  }),
                  0u);
        markPublic(bytes);
        EXPECT_EQ(bytes, expected);
    }
}

std::string whyNotRunnable(idea::Kernel kernel) {
    const std::string name = idea::kernelName(kernel);
    switch (kernel) {
        case idea::Kernel::avx512bw:
            return name +
                   ": valgrind does not implement AVX-512; its virtual CPU does not offer "
                   "it, so the kernel cannot run under memcheck";
        case idea::Kernel::neon:
            return name + ": built for AArch64 only";
        default:
            return name + ": this CPU lacks it";
    }
}

// Every kernel of the registry, with the encryption and the decryption table (the table
// is secret however it was made), then the automatic choice.
class KernelConstantTime : public ConstantTime,
                           public ::testing::WithParamInterface<idea::Kernel> {};

TEST_P(KernelConstantTime, BlocksTouchNoSecretIndexOrBranch) {
    const idea::Kernel kernel = GetParam();
    if (idea::availableKernel(kernel) == nullptr) {
        GTEST_SKIP() << whyNotRunnable(kernel);
    }
    const idea::Key key = sampleKey();
    for (const idea::SubkeyTable& publicTable :
         {idea::encryptionTable(key), idea::decryptionTable(key)}) {
        Bytes bytes = sampleData();
        const Bytes expected = reference(bytes, publicTable);
        idea::SubkeyTable table = publicTable;
        markSecret(table);
        markSecret(bytes);
        bool ran = false;
        EXPECT_EQ(errorsDuring([&] { ran = idea::transformBlocksWith(kernel, bytes, table); }), 0u);
        ASSERT_TRUE(ran);
        markPublic(bytes);
        EXPECT_EQ(bytes, expected);
    }
}

TEST_P(KernelConstantTime, LaneMultiplicationTouchesNoSecretIndexOrBranch) {
    const idea::KernelInfo* info = idea::availableKernel(GetParam());
    if (info == nullptr) {
        GTEST_SKIP() << whyNotRunnable(GetParam());
    }
    std::vector<idea::Word> a = {0, 1, 2, 0x7fff, 0x8000, 0xfffe, 0xffff, 0x1234};
    a.resize(64, 0x4321);
    for (const idea::Word publicB : {idea::Word{0}, idea::Word{1}, idea::Word{0xbeef}}) {
        idea::Word b = publicB;
        std::vector<idea::Word> secretA = a;
        std::vector<idea::Word> product(a.size());
        VALGRIND_MAKE_MEM_UNDEFINED(secretA.data(), secretA.size() * sizeof(idea::Word));
        markSecret(b);
        EXPECT_EQ(errorsDuring([&] { info->mulLanes(secretA, b, product); }), 0u);
        VALGRIND_MAKE_MEM_DEFINED(product.data(), product.size() * sizeof(idea::Word));
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(product[i], idea::mul(a[i], publicB)) << "word " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, KernelConstantTime,
                         ::testing::Values(idea::Kernel::scalar, idea::Kernel::sse2,
                                           idea::Kernel::avx2, idea::Kernel::avx512bw,
                                           idea::Kernel::neon),
                         [](const auto& info) {
                             return std::string(idea::kernelName(info.param));
                         });

TEST_F(ConstantTime, TheAutomaticChoiceTouchesNoSecretIndexOrBranch) {
    const idea::Key key = sampleKey();
    Bytes bytes = sampleData();
    const idea::SubkeyTable publicTable = idea::encryptionTable(key);
    const Bytes expected = reference(bytes, publicTable);
    idea::SubkeyTable table = publicTable;
    markSecret(table);
    markSecret(bytes);
    EXPECT_EQ(errorsDuring([&] { idea::transformBlocks(bytes, table); }), 0u);
    markPublic(bytes);
    EXPECT_EQ(bytes, expected);
}

}  // namespace
