#include "failing_fsetxattr.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <string_view>

namespace {

std::atomic<int> accessListError{0};

using SetAttribute = int (*)(int, const char*, const void*, size_t, int);

SetAttribute systemFsetxattr() {
    static const auto real = reinterpret_cast<SetAttribute>(::dlsym(RTLD_NEXT, "fsetxattr"));
    return real;
}

}  // namespace

namespace test_support {

void failSettingAccessLists(int error) {
    accessListError = error;
}

}  // namespace test_support

// Linked into the test program itself, this definition is the one the job's code calls.
extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    const int error = accessListError;
    if (error != 0 && std::string_view(name) == "system.posix_acl_access") {
        errno = error;
        return -1;
    }
    return systemFsetxattr()(fd, name, value, size, flags);
}
