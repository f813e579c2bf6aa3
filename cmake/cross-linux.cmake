# Shared by the Linux cross toolchain files: Debian's cross compiler for ${cross_triplet}
# (package g++-${cross_triplet}, which brings the target's libc and libstdc++ under
# /usr/${cross_triplet}), and qemu-user to run what it builds (tests, test discovery).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${cross_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C library is the cross compiler's, the one the program was linked with, even where
# the target's own multiarch libc6 is installed too (for its iconv modules): the loader
# found under -L is the cross one, and a libc of another build beside it aborts at start.
set(CMAKE_CROSSCOMPILING_EMULATOR ${cross_emulator} -L /usr/${cross_triplet}
                                  -E LD_LIBRARY_PATH=/usr/${cross_triplet}/lib)
