// The peer IDEA libraries (Botan, Crypto++, libgcrypt) in ECB over a buffer, registered
// beside our kernels so that both are measured in the same run.
#pragma once

#include <cstddef>

// Registers "peer/botan", "peer/crypto++" and "peer/libgcrypt" over buffers of `size`
// bytes. Returns false, having said why on standard error, when a library is missing IDEA
// or the three disagree on a known answer or on a sample buffer: their figures would then
// not be for the same work.
bool registerPeerBenchmarks(std::size_t size);
