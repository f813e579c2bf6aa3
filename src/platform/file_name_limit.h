// The system's limits on file names, in bytes as typed: the whole path the system can open,
// and one name within a folder. A longer name names no file, so the dialogue need not keep
// more of it, and a name the program makes must stay within them.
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

// One name within a folder: 255 bytes on the file systems of Linux and the BSDs (NAME_MAX),
// 255 UTF-16 units on NTFS.
inline constexpr std::size_t kLongestNameInFolder = 255;

}  // namespace platform
