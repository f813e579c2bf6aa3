// Throughput of the bulk block transform in memory, for every kernel the CPU has, beside the
// peer IDEA libraries (peer_bench.cpp) and memcpy over a buffer of the same size as a
// measure of the machine's memory speed.
//
//   kernel_bench [--size_mib=N] [Google Benchmark options]
//
// Each benchmark transforms (or copies) one buffer of N MiB (16 by default) per iteration
// and reports MiB/s in the counter "MiBps".
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cipher/idea.h"
#include "cipher/kernels.h"
#include "peer_bench.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

std::vector<std::uint8_t> randomBytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::mt19937_64 random(1);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

idea::SubkeyTable randomTable() {
    idea::Key key{};
    std::mt19937_64 random(2);
    for (auto& byte : key) {
        byte = static_cast<std::uint8_t>(random());
    }
    return idea::encryptionTable(key);
}

void reportRate(benchmark::State& state, std::size_t size) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    state.counters["MiBps"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(size) / kMiB,
        benchmark::Counter::kIsRate);
}

void transformKernel(benchmark::State& state, idea::Kernel kernel, std::size_t size) {
    std::vector<std::uint8_t> bytes = randomBytes(size);
    const idea::SubkeyTable table = randomTable();
    for (auto _ : state) {
        // In place, over and over: the work does not depend on the data.
        if (!idea::transformBlocksWith(kernel, bytes, table)) {
            state.SkipWithError("kernel not available");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    reportRate(state, size);
}

void copyMemory(benchmark::State& state, std::size_t size) {
    const std::vector<std::uint8_t> from = randomBytes(size);
    std::vector<std::uint8_t> to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    reportRate(state, size);
}

// Takes --size_mib=N out of the arguments (Google Benchmark rejects options it does not know).
std::size_t takeSizeMiB(int& argc, char** argv) {
    std::size_t mib = 16;
    const std::string option = "--size_mib=";
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i > 0 && argument.rfind(option, 0) == 0) {
            mib = std::strtoul(argument.c_str() + option.size(), nullptr, 10);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return mib == 0 ? 1 : mib;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = takeSizeMiB(argc, argv) * 1024 * 1024;
    for (const idea::KernelInfo& kernel : idea::kernels()) {
        if (kernel.available()) {
            benchmark::RegisterBenchmark((std::string("kernel/") + kernel.name).c_str(),
                                         transformKernel, kernel.kernel, size)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    const idea::KernelInfo& fastest = idea::fastestKernel();
    benchmark::RegisterBenchmark((std::string("automatic/") + fastest.name).c_str(),
                                 transformKernel, fastest.kernel, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    if (!registerPeerBenchmarks(size)) {
        return 1;
    }
    benchmark::RegisterBenchmark("memcpy", copyMemory, size)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    // The peers' ciphers go now, while their libraries are whole: Botan's memory pool is
    // gone by the time the registry's own destruction at exit would free them.
    benchmark::ClearRegisteredBenchmarks();
    benchmark::Shutdown();
    return 0;
}
