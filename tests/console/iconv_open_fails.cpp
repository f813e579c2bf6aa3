// Preloaded into a test program, this iconv_open stands for a system whose iconv has no
// conversion modules: every conversion is refused, as iconv does for an unknown encoding.
#include <iconv.h>

#include <cerrno>

extern "C" iconv_t iconv_open(const char*, const char*) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}
