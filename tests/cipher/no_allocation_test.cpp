// The cipher allocates nothing: not in the key schedule (the key rotation included), not on
// the block path. This test program counts every allocation through operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "cipher/idea.h"
#include "cipher/kernels.h"

namespace {

std::atomic<long> allocations{0};

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

// How many allocations `work` made.
template <class Work>
long allocationsDuring(Work work) {
    const long before = allocations.load();
    work();
    return allocations.load() - before;
}

// Kept out of the optimiser's reach, so that the allocation below really happens.
int* volatile escaped = nullptr;

TEST(NoAllocation, TheCounterSeesAnAllocation) {
    EXPECT_EQ(allocationsDuring([] {
                  escaped = new int[1000];
                  delete[] escaped;
              }),
              1);
}

TEST(NoAllocation, KeySchedule) {
    const idea::Key key{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    idea::KeyWords words = idea::keyWordsOf(key);
    EXPECT_EQ(allocationsDuring([&] { idea::rotateKey25(words); }), 0);
    EXPECT_EQ(allocationsDuring([&] { idea::encryptionTable(key); }), 0);
    EXPECT_EQ(allocationsDuring([&] { idea::decryptionTable(key); }), 0);
}

TEST(NoAllocation, EveryKernelAndTheAutomaticChoice) {
    const idea::SubkeyTable table = idea::encryptionTable(idea::Key{7});
    std::vector<std::uint8_t> bytes(8 * 1000 + 8 * 57, 0xA5);
    EXPECT_EQ(allocationsDuring([&] { idea::transformBlocks(bytes, table); }), 0);
    for (const idea::KernelInfo& kernel : idea::kernels()) {
        if (kernel.available()) {
            EXPECT_EQ(allocationsDuring([&] {
                          EXPECT_TRUE(idea::transformBlocksWith(kernel.kernel, bytes, table));
                      }),
                      0)
                << kernel.name;
        }
    }
}

}  // namespace
