# Cross-compiles for IBM Z Linux (s390x), a big-endian machine: the byte order of the file
# format must not depend on the host's. The tests run under qemu-s390x.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_triplet s390x-linux-gnu)
set(cross_emulator qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross-linux.cmake)
