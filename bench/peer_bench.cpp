// Each peer encrypts one buffer in place per iteration, the way our kernels are measured:
// ECB, the whole buffer in one call, the key set once outside the timing.
#include "peer_bench.h"

#include <benchmark/benchmark.h>
#include <gcrypt.h>

#include <botan/block_cipher.h>
#include <crypto++/idea.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 16>;

// Encrypts whole blocks in place.
using Encrypt = std::function<void(std::uint8_t* bytes, std::size_t size)>;

struct Peer {
    const char* name;
    std::function<Encrypt(const Key&)> make;  // an empty Encrypt when unavailable
};

Encrypt botanEncrypt(const Key& key) {
    // std::function needs a callable it can copy, so the cipher that create() hands over uniquely
    // is held in a shared_ptr, and copies of the lambda share one keyed cipher.
    std::shared_ptr<Botan::BlockCipher> cipher = Botan::BlockCipher::create("IDEA");
    if (!cipher) {
        return {};
    }
    cipher->set_key(key.data(), key.size());
    return [cipher](std::uint8_t* bytes, std::size_t size) {
        // encrypt_n counts blocks, not bytes: the 64 KiB sample is 8192 blocks of 8. Input and
        // output are the same pointer, which makes it in place.
        cipher->encrypt_n(bytes, bytes, size / 8);
    };
}

Encrypt cryptoppEncrypt(const Key& key) {
    auto cipher = std::make_shared<CryptoPP::IDEA::Encryption>(key.data(), key.size());
    return [cipher](std::uint8_t* bytes, std::size_t size) {
        // The null second argument means that no block is XORed in, which leaves plain ECB. The
        // length here is in bytes.
        cipher->AdvancedProcessBlocks(bytes, nullptr, bytes, size, 0);
    };
}

Encrypt gcryptEncrypt(const Key& key) {
    // A static local runs this once per process, though the function is called once for each key.
    // libgcrypt wants the version check before its other calls; it returns null when the library
    // is older than the header.
    static const bool initialised = [] {
        if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
            return false;
        }
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        // Comes last, because settings such as the secure memory one belong before initialisation
        // is declared finished.
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    gcry_cipher_hd_t handle = nullptr;
    if (!initialised || gcry_cipher_open(&handle, GCRY_CIPHER_IDEA, GCRY_CIPHER_MODE_ECB, 0) != 0) {
        return {};
    }
    // Takes ownership before the key is set, so that the early return below also closes the
    // handle. After that the handle lives as long as the last copy of the returned lambda.
    std::shared_ptr<gcry_cipher_hd_t> owner(new gcry_cipher_hd_t(handle), [](gcry_cipher_hd_t* h) {
        gcry_cipher_close(*h);
        delete h;
    });
    if (gcry_cipher_setkey(handle, key.data(), key.size()) != 0) {
        return {};
    }
    return [owner](std::uint8_t* bytes, std::size_t size) {
        // A null input of length 0 tells libgcrypt to encrypt the output buffer in place.
        gcry_cipher_encrypt(*owner, bytes, size, nullptr, 0);
    };
}

const std::array<Peer, 3> kPeers = {{
    {"botan", botanEncrypt},
    {"crypto++", cryptoppEncrypt},
    {"libgcrypt", gcryptEncrypt},
}};

Bytes randomBytes(std::size_t size, std::uint64_t seed) {
    Bytes bytes(size);
    std::mt19937_64 random(seed);
    for (auto& byte : bytes) {
        // Keeps the low byte of each 64-bit draw, so the contents depend on the seed and the
        // number of draws alone.
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

// The same key and buffer contents as our kernels' benchmarks (the same generator and seeds).
Key benchKey() {
    const Bytes bytes = randomBytes(16, 2);
    Key key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

void encryptBuffer(benchmark::State& state, Encrypt encrypt, std::size_t size) {
    Bytes bytes = randomBytes(size, 1);
    for (auto _ : state) {
        encrypt(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

}  // namespace

bool registerPeerBenchmarks(std::size_t size) {
    // The example of the cipher's original publication, and a sample that all three must
    // encrypt alike under the key the benchmarks use.
    const Key published = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8};
    const Bytes publishedPlain = {0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03};
    const Bytes publishedCipher = {0x11, 0xfb, 0xed, 0x2b, 0x01, 0x98, 0x6d, 0xe5};
    const Bytes sample = randomBytes(64 * 1024, 3);
    Bytes firstSample;
    bool agree = true;
    for (const Peer& peer : kPeers) {
        // Two separate ciphers: `check` has the published key and serves the known answer only,
        // while `encrypt` has the benchmark key and is the one timed later.
        const Encrypt check = peer.make(published);
        const Encrypt encrypt = peer.make(benchKey());
        if (!check || !encrypt) {
            std::fprintf(stderr, "peer_bench: %s has no IDEA\n", peer.name);
            return false;
        }
        Bytes block = publishedPlain;
        check(block.data(), block.size());
        Bytes encrypted = sample;
        encrypt(encrypted.data(), encrypted.size());
        // The first peer's output becomes the reference, so its own comparison below cannot fail;
        // only the known answer tests that peer.
        if (firstSample.empty()) {
            firstSample = encrypted;
        }
        if (block != publishedCipher || encrypted != firstSample) {
            std::fprintf(stderr, "peer_bench: %s disagrees on a known answer or the sample\n",
                         peer.name);
            // The loop goes on after a disagreement, so that one run names every peer that
            // differs.
            agree = false;
        }
        // The registered benchmark stores a copy of `encrypt`, which keeps the cipher alive after
        // this function returns, until the registry is cleared.
        benchmark::RegisterBenchmark((std::string("peer/") + peer.name).c_str(), encryptBuffer,
                                     encrypt, size)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return agree;
}
