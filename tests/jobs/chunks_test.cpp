// The chunk layer on streams that misbehave on purpose (glibc fopencookie): short reads,
// a read error part-way, a failing write, and a count of write calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "jobs/chunks.h"
#include "scratch.h"

namespace {

using jobs::Chunk;
using jobs::kChunkBytes;
using test_support::Bytes;

// A source of `size` pattern bytes that hands out at most `perRead` bytes per read and
// fails every read once `failAt` bytes were delivered.
struct Source {
    Bytes bytes;
    std::size_t at = 0;
    // The default of 0 would make the first read return no bytes, which stdio takes as the end of
    // the file, so each test sets it.
    std::size_t perRead = 0;
    // SIZE_MAX stands for no failure, since `at` cannot get that far.
    std::size_t failAt = SIZE_MAX;
};

ssize_t sourceRead(void* cookie, char* buffer, size_t size) {
    auto& source = *static_cast<Source*>(cookie);
    // Tested before the length is worked out: at `failAt` the minimum below would be 0, and the
    // reader would see an ordinary end instead of an error.
    if (source.at >= source.failAt) {
        errno = EIO;
        return -1;
    }
    // The last two limits stop a read at the end of the data and at `failAt`, so `at` never passes
    // either. Once all bytes are out, n is 0, the end of the file.
    const std::size_t n = std::min(
        {size, source.perRead, source.bytes.size() - source.at, source.failAt - source.at});
    std::memcpy(buffer, source.bytes.data() + source.at, n);
    source.at += n;
    return static_cast<ssize_t>(n);
}

// The stream keeps a pointer to `source`, which must therefore outlive it. With no close function
// given, fclose leaves the source as it is.
std::FILE* openSource(Source& source) {
    return ::fopencookie(&source, "rb", {sourceRead, nullptr, nullptr, nullptr});
}

// A sink that records what it receives and how many write calls brought it, failing
// every write when asked to.
struct Sink {
    Bytes bytes;
    int writes = 0;
    bool fail = false;
};

ssize_t sinkWrite(void* cookie, const char* buffer, size_t size) {
    auto& sink = *static_cast<Sink*>(cookie);
    // Counted before the failure check, so a refused call counts too.
    ++sink.writes;
    if (sink.fail) {
        errno = ENOSPC;
        return -1;
    }
    sink.bytes.insert(sink.bytes.end(), buffer, buffer + size);
    return static_cast<ssize_t>(size);
}

// Unbuffered, as the job makes its output stream.
std::FILE* openSink(Sink& sink) {
    std::FILE* stream = ::fopencookie(&sink, "wb", {nullptr, sinkWrite, nullptr, nullptr});
    // Without a stdio buffer each write reaches sinkWrite at once, so `writes` counts real calls
    // and a failure shows in the call that caused it.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

TEST(ReadChunk, ShortReadsStillGiveWholeChunksUntilTheEnd) {
    Source source{test_support::patternBytes(2 * kChunkBytes + 5, 1), 0, 4093};
    std::FILE* input = openSource(source);
    Chunk chunk;
    std::vector<std::size_t> lengths;
    do {
        // An assertion rather than an expectation, so an error ends the test instead of leaving
        // the loop to run on.
        ASSERT_EQ(jobs::readChunk(input, chunk), 0);
        lengths.push_back(chunk.length);
    } while (!jobs::isLastChunk(chunk));
    std::fclose(input);
    EXPECT_EQ(lengths, (std::vector<std::size_t>{kChunkBytes, kChunkBytes, 5}));
}

TEST(ReadChunk, AnInputOfWholeChunksEndsWithAnEmptyOne) {
    Source source{test_support::patternBytes(kChunkBytes, 2), 0, kChunkBytes};
    std::FILE* input = openSource(source);
    Chunk chunk;
    ASSERT_EQ(jobs::readChunk(input, chunk), 0);
    EXPECT_FALSE(jobs::isLastChunk(chunk));
    // The first chunk was full and could not show that the input was over; only this second read,
    // of length 0, does.
    ASSERT_EQ(jobs::readChunk(input, chunk), 0);
    EXPECT_EQ(chunk.length, 0u);
    std::fclose(input);
}

TEST(ReadChunk, AReadErrorPartWayIsReported) {
    // The error comes 100 bytes into the second chunk, which must not pass for a short last chunk.
    Source source{test_support::patternBytes(3 * kChunkBytes, 3), 0, 65536, kChunkBytes + 100};
    std::FILE* input = openSource(source);
    Chunk chunk;
    ASSERT_EQ(jobs::readChunk(input, chunk), 0);
    EXPECT_EQ(chunk.length, kChunkBytes);
    EXPECT_NE(jobs::readChunk(input, chunk), 0);
    std::fclose(input);
}

TEST(TransformAndWrite, OneWriteCallPerChunkAndZeroFill) {
    const idea::Key key{0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00,
                        0x95, 0x2c, 0x49, 0x10, 0x48, 0x81, 0xff, 0x48};
    const auto table = idea::encryptionTable(key);
    const Bytes input = test_support::patternBytes(kChunkBytes + 13, 4);
    Sink sink;
    std::FILE* output = openSink(sink);
    Chunk chunk;
    std::copy_n(input.begin(), kChunkBytes, chunk.bytes.begin());
    chunk.length = kChunkBytes;
    ASSERT_EQ(jobs::transformAndWrite(chunk, table, output), 0);
    EXPECT_EQ(sink.writes, 1);
    // The 13 bytes fill one block and 5 bytes of the next. If the job did not zero the other 3,
    // 0xAA would enter the cipher and the final comparison would fail.
    std::fill(chunk.bytes.begin(), chunk.bytes.end(), std::uint8_t{0xAA});  // stale bytes
    std::copy(input.begin() + kChunkBytes, input.end(), chunk.bytes.begin());
    chunk.length = 13;
    ASSERT_EQ(jobs::transformAndWrite(chunk, table, output), 0);
    EXPECT_EQ(sink.writes, 2);
    std::fclose(output);
    EXPECT_EQ(sink.bytes, test_support::transformByBlocks(input, table));
}

TEST(TransformAndWrite, AnEmptyChunkWritesNothing) {
    Sink sink;
    std::FILE* output = openSink(sink);
    Chunk chunk;
    ASSERT_EQ(jobs::transformAndWrite(chunk, idea::SubkeyTable{}, output), 0);
    std::fclose(output);
    EXPECT_EQ(sink.writes, 0);
}

TEST(TransformAndWrite, AFailedWriteIsReported) {
    Sink sink{{}, 0, true};
    std::FILE* output = openSink(sink);
    Chunk chunk;
    // Some length is needed for a write to be attempted at all; the contents do not matter.
    chunk.length = 100;
    EXPECT_NE(jobs::transformAndWrite(chunk, idea::SubkeyTable{}, output), 0);
    std::fclose(output);
}

}  // namespace
