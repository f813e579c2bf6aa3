# The toolchain's hardening for everything we build, as Debian builds its packages:
# fortified C library calls, stack protector, position-independent executables, read-only
# relocations bound at start-up, and control-flow protection on x86-64. Our targets take it
# through the INTERFACE target ideacrypt_hardening; nothing here is global, so peers built
# beside ours keep their own flags.
#
# Each piece is added only where the toolchain has it: a Linux cross compiler for AArch64 or
# s390x has no -fcf-protection, MinGW builds PE files (no ELF relocations to protect) and
# would need libssp for the stack protector. The sanitizer and fuzz builds leave it out:
# fortified calls bypass AddressSanitizer's checks of the same functions.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

if(IDEACRYPT_SANITIZE OR IDEACRYPT_FUZZ)
  set(hardening_default OFF)
else()
  set(hardening_default ON)
endif()
option(IDEACRYPT_HARDENING "Build with the toolchain's hardening flags" ${hardening_default})

add_library(ideacrypt_hardening INTERFACE)

if(IDEACRYPT_HARDENING AND NOT WIN32)
  # _FORTIFY_SOURCE=3 needs glibc 2.34 and a compiler with __builtin_dynamic_object_size
  # (GCC 12, clang 9); glibc quietly treats 3 as 2 without it, so ask glibc which level it
  # settled on. Fortification works only with optimisation: Debug builds go without.
  set(fortify_probe "#include <cstdio>
#if !defined(__USE_FORTIFY_LEVEL) || __USE_FORTIFY_LEVEL < LEVEL
#error fortification below the level asked for
#endif
int main() { return 0; }")
  set(IDEACRYPT_FORTIFY_LEVEL 0)
  foreach(level 3 2)
    set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=${level} -DLEVEL=${level}")
    check_cxx_source_compiles("${fortify_probe}" IDEACRYPT_HAS_FORTIFY_${level})
    unset(CMAKE_REQUIRED_FLAGS)
    if(IDEACRYPT_HAS_FORTIFY_${level})
      set(IDEACRYPT_FORTIFY_LEVEL ${level})
      break()
    endif()
  endforeach()
  if(IDEACRYPT_FORTIFY_LEVEL)
    target_compile_options(ideacrypt_hardening INTERFACE
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${IDEACRYPT_FORTIFY_LEVEL}>")
  endif()

  check_cxx_compiler_flag(-fstack-protector-strong IDEACRYPT_HAS_STACK_PROTECTOR_STRONG)
  if(IDEACRYPT_HAS_STACK_PROTECTOR_STRONG)
    target_compile_options(ideacrypt_hardening INTERFACE -fstack-protector-strong)
  endif()

  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    check_cxx_compiler_flag(-fcf-protection IDEACRYPT_HAS_CF_PROTECTION)
    if(IDEACRYPT_HAS_CF_PROTECTION)
      target_compile_options(ideacrypt_hardening INTERFACE -fcf-protection)
    endif()
  endif()

  # A position-independent executable: every object compiled with -fPIE, the static
  # libraries' too, since they all end up in executables. Not the POSITION_INDEPENDENT_CODE
  # property, which compiles static libraries with -fPIC: that lets every exported function
  # be interposed, so the compiler stops inlining them into each other, and the scalar
  # kernel ran 10% slower.
  check_cxx_compiler_flag(-fPIE IDEACRYPT_HAS_PIE_CODE)
  check_linker_flag(CXX -pie IDEACRYPT_HAS_PIE_LINK)
  if(IDEACRYPT_HAS_PIE_CODE AND IDEACRYPT_HAS_PIE_LINK)
    target_compile_options(ideacrypt_hardening INTERFACE -fPIE)
    target_link_options(ideacrypt_hardening INTERFACE -pie)
  endif()

  check_linker_flag(CXX "LINKER:-z,relro,-z,now" IDEACRYPT_HAS_RELRO_NOW)
  if(IDEACRYPT_HAS_RELRO_NOW)
    target_link_options(ideacrypt_hardening INTERFACE "LINKER:-z,relro,-z,now")
  endif()
endif()
