// Overwriting secrets (keys, round-key tables) with zeros before their memory is given
// back. A plain memset of memory that is never read again may be left out by the
// compiler; this one is always done.
#pragma once

#include <cstddef>

namespace platform {

void wipeMemory(void* data, std::size_t size);

// The whole of an object of plain bytes (a key, a table), wherever it lives.
template <typename T>
void wipe(T& object) {
    wipeMemory(&object, sizeof object);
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

}  // namespace platform
