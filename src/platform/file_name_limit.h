// The longest file name the system can open, in bytes as typed. A longer name names no
// file, so the dialogue need not keep more of it.
#pragma once

#include <cstddef>

#ifndef _WIN32
#include <climits>
#endif

namespace platform {

#ifdef _WIN32
// The wide file API takes paths of up to 32,767 UTF-16 units. A name typed in the
// console's code page has no more units than bytes, so no name within the limit is refused
// in a single-byte code page (in UTF-8 a name of more bytes than that may still fit).
inline constexpr std::size_t kLongestFileName = 32767;
#else
// PATH_MAX counts the terminating zero byte.
inline constexpr std::size_t kLongestFileName = PATH_MAX - 1;
#endif

}  // namespace platform
