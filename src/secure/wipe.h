// Overwriting secrets (keys, round-key tables) with zeros before their memory is given
// back. The lowest layer of the program, beneath the cipher, so that every layer can wipe
// what it held, the key schedule's own temporaries included.
//
// A plain memset of memory that is never read again is a dead store the compiler may
// leave out. Here the barrier after it tells the compiler that the zeroed memory may be
// read by code it cannot see, so the stores must happen; the same on every system and
// compiler the program is built with (GCC and Clang, MinGW-w64 included).
#pragma once

#include <cstddef>
#include <cstring>

namespace secure {

inline void wipeMemory(void* data, std::size_t size) {
    std::memset(data, 0, size);
    __asm__ __volatile__("" : : "r"(data) : "memory");
}

// The whole of an object of plain bytes (a key, a table), wherever it lives.
template <typename T>
void wipe(T& object) {
    wipeMemory(&object, sizeof object);
}

// Zeroes `Bytes` of the stack just below the caller's own frame: where the frame of the
// function the caller called last lay, with whatever the compiler kept there that no
// object names (a register spilled while it held a subkey, say), out of wipe()'s reach.
// Call it right after that function returns, from the same caller, with Bytes more than
// that function's frame takes. Never inlined, so that its frame takes the place of the one
// it wipes; and not watched by AddressSanitizer, whose guard zones around the area would
// be stack that memset leaves as it was.
template <std::size_t Bytes>
[[gnu::noinline]] __attribute__((no_sanitize_address)) void wipeStack() {
    unsigned char area[Bytes];
    wipeMemory(area, sizeof area);
}

// Wipes `object` when the scope it guards ends, on every way out of it.
template <typename T>
class WipeOnExit {
  public:
    explicit WipeOnExit(T& object) : object_(object) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() { wipe(object_); }

  private:
    T& object_;
};

}  // namespace secure
