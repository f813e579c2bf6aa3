// An open file or folder as the system hands it out, closed when this goes: on POSIX
// systems a descriptor, on Windows a handle. On POSIX systems it is the one owner of every
// descriptor the program opens: nothing else closes one, except what it is handed to (a C
// stream, a folder listing), which then closes it itself.
//
// Each system's folder defines the closing (posix/system_handle.cpp,
// windows/system_handle.cpp).
#pragma once

#include <cstdint>

namespace platform {

class SystemHandle {
  public:
#if defined(_WIN32)
    // A HANDLE's bits, so that <windows.h> stays out of the headers both systems share.
    using Value = std::intptr_t;
#else
    using Value = int;  // a descriptor
#endif
    // Nothing open: -1, which is also INVALID_HANDLE_VALUE's bits on Windows.
    static constexpr Value kNone = -1;

    SystemHandle() = default;
    // Takes `value` over: what open, openat or CreateFileW returned, kNone included.
    explicit SystemHandle(Value value) : value_(value) {}
    ~SystemHandle() {
        close();
    }
    SystemHandle(SystemHandle&& other) noexcept : value_(other.release()) {}
    SystemHandle& operator=(SystemHandle&& other) noexcept {
        if (this != &other) {
            close();
            value_ = other.release();
        }
        return *this;
    }
    SystemHandle(const SystemHandle&) = delete;
    SystemHandle& operator=(const SystemHandle&) = delete;

    Value get() const {
        return value_;
    }
    bool isOpen() const {
        return value_ != kNone;
    }

    // Hands the value to whatever closes it from now on (fdopen's stream, fdopendir's
    // listing); this holds nothing afterwards.
    Value release() {
        const Value value = value_;
        value_ = kNone;
        return value;
    }

  private:
    // Closes what is held, if anything. The system's error number is left as it was, so
    // that a failure read after a handle went still gives the system's reason for it.
    void close() noexcept;

    Value value_ = kNone;
};

}  // namespace platform
