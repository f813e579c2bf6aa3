// Every kernel spreads the 52 subkeys over all its lanes into a table on its own stack (up to
// 13 KiB for AVX-512BW), once per call. Like the round-key tables, that copy of the key must
// be gone when the call returns, and so must the registers the compiler spilled to the stack
// while they held spread subkeys: this test looks at the stack the kernel has just given
// back, below the caller's, for the words of a table whose every subkey is one marker.
//
// Reading memory below the stack pointer is outside what C++ defines; it is what the test is
// about, and the reads are made byte by byte through volatile pointers from functions that
// are never inlined, so that the compiler neither removes them nor moves the kernel's frame
// elsewhere. A control test shows that the scan does see what a function leaves behind.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cipher/idea.h"
#include "cipher/kernels.h"
#include "secure/wipe.h"

#if defined(__SANITIZE_ADDRESS__)
#define IDEACRYPT_NO_ADDRESS_CHECKS __attribute__((no_sanitize_address))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define IDEACRYPT_NO_ADDRESS_CHECKS __attribute__((no_sanitize_address))
#endif
#endif
#ifndef IDEACRYPT_NO_ADDRESS_CHECKS
#define IDEACRYPT_NO_ADDRESS_CHECKS
#endif

namespace {

// How far below the caller's frame the scan reaches: the widest kernel's table and the rest
// of its frame fit well within it.
constexpr std::size_t kScanBytes = 32 * 1024;

// A subkey no spread table holds by chance: every lane of every subkey is this word.
constexpr idea::Word kMarker = 0x5A3C;

// Zeroes the stack below the caller's frame, further than the scan reaches, so that the
// scan finds only what is left there afterwards. Touching it also makes sure the pages are
// there to read (on Windows the compiler probes each page of so large a frame in turn).
[[gnu::noinline]] void zeroStackBelow() {
    unsigned char area[kScanBytes + 16 * 1024];
    secure::wipeMemory(area, sizeof area);
}

// How many times kMarker, as the machine stores a word, lies at an even address within the
// kScanBytes below this function's own frame, where the frame of a function the caller has
// just called lay.
[[gnu::noinline]] IDEACRYPT_NO_ADDRESS_CHECKS std::size_t markersBelow() {
    unsigned char marker[sizeof kMarker];
    std::memcpy(marker, &kMarker, sizeof kMarker);
    volatile unsigned char here = 0;
    // Past this function's own few locals (and, on x86-64 Linux, the 128 bytes below the
    // stack pointer that a function calling nothing may use).
    const auto top = (reinterpret_cast<std::uintptr_t>(&here) - 256) & ~std::uintptr_t{1};
    std::size_t found = 0;
    for (std::uintptr_t address = top - kScanBytes; address < top; address += 2) {
        const auto* byte = reinterpret_cast<const volatile unsigned char*>(address);
        found += byte[0] == marker[0] && byte[1] == marker[1];
    }
    return found;
}

// What a function leaves on the stack when it wipes nothing: the scan's control.
[[gnu::noinline]] void leaveMarkersOnTheStack() {
    volatile idea::Word words[1024];
    for (auto& word : words) {
        word = kMarker;
    }
}

idea::SubkeyTable markerTable() {
    idea::SubkeyTable table;
    for (auto& row : table.subkey) {
        row.fill(kMarker);
    }
    return table;
}

TEST(LaneTableWipe, TheScanSeesWhatAFunctionLeavesOnTheStack) {
    zeroStackBelow();
    ASSERT_EQ(markersBelow(), 0u);
    leaveMarkersOnTheStack();
    const std::size_t found = markersBelow();
    if (found == 0) {
        // AddressSanitizer's fake stacks (detect_stack_use_after_return) put frames off the
        // thread's stack, where this scan cannot follow them.
        GTEST_SKIP() << "this build keeps the frames of functions off the stack";
    }
    EXPECT_GE(found, 512u);  // of 1024, less what the scan's own frame covers
}

std::string kernelName(const testing::TestParamInfo<const idea::KernelInfo*>& info) {
    return info.param->name;
}

std::vector<const idea::KernelInfo*> everyAvailableKernel() {
    std::vector<const idea::KernelInfo*> available;
    for (const idea::KernelInfo& kernel : idea::kernels()) {
        if (kernel.available()) {
            available.push_back(&kernel);
        }
    }
    return available;
}

class LaneTableWiped : public testing::TestWithParam<const idea::KernelInfo*> {};

TEST_P(LaneTableWiped, NoSubkeyIsLeftOnTheStackAfterACall) {
    const idea::KernelInfo& kernel = *GetParam();
    const idea::SubkeyTable table = markerTable();
    // Four groups of the kernel's width: its main loop runs, and so does the tail.
    std::vector<std::uint8_t> bytes(4 * kernel.lanes * idea::kBlockBytes, 0x11);

    zeroStackBelow();
    leaveMarkersOnTheStack();
    const bool scanSeesTheStack = markersBelow() > 0;
    zeroStackBelow();
    const std::size_t done = kernel.transformGroups(bytes, table);
    const std::size_t left = markersBelow();

    ASSERT_EQ(done, 4 * kernel.lanes);
    if (!scanSeesTheStack) {
        GTEST_SKIP() << "this build keeps the frames of functions off the stack";
    }
    EXPECT_EQ(left, 0u) << "words of the " << kernel.name << " kernel's subkey table";
}

INSTANTIATE_TEST_SUITE_P(Kernels, LaneTableWiped, testing::ValuesIn(everyAvailableKernel()),
                         kernelName);

}  // namespace
