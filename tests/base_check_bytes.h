// SPDX-License-Identifier: GPL-2.0-or-later
// What the structural checks of the message bases read their files with:
// a file whole, and little-endian numbers at an offset. Shared by the checks
// only, never with the bases' own readers, so that a check stays a second
// opinion.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace base_check {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::uint32_t u32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

inline std::uint32_t u16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

}  // namespace base_check
