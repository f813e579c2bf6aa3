// What a job pays for its subkeys beside what it pays for its data: both key schedules
// (encryption, and decryption with its eighteen multiplicative inverses) beside one 1 MiB
// chunk through the automatic kernel, in one run. A decryption job builds its table once,
// however large the file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cipher/idea.h"
#include "cipher/kernels.h"

namespace {

constexpr std::size_t kChunk = 1u << 20;

idea::Key sampleKey() {
    idea::Key key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(0x3b * i + 0x11);
    }
    return key;
}

void encryptionSchedule(benchmark::State& state) {
    idea::Key key = sampleKey();
    for (auto _ : state) {
        benchmark::DoNotOptimize(key.data());
        idea::SubkeyTable table = idea::encryptionTable(key);
        benchmark::DoNotOptimize(table.subkey.data());
    }
}

void decryptionSchedule(benchmark::State& state) {
    idea::Key key = sampleKey();
    for (auto _ : state) {
        benchmark::DoNotOptimize(key.data());
        idea::SubkeyTable table = idea::decryptionTable(key);
        benchmark::DoNotOptimize(table.subkey.data());
    }
}

void oneMebibyteChunk(benchmark::State& state) {
    std::vector<std::uint8_t> bytes(kChunk, 0x5a);
    const idea::SubkeyTable table = idea::decryptionTable(sampleKey());
    for (auto _ : state) {
        idea::transformBlocks(bytes, table);
        benchmark::DoNotOptimize(bytes.data());
    }
}

}  // namespace

BENCHMARK(encryptionSchedule);
BENCHMARK(decryptionSchedule);
BENCHMARK(oneMebibyteChunk);
BENCHMARK_MAIN();
