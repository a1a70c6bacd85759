// SPDX-License-Identifier: GPL-2.0-or-later
// The unpackers of PKZIP 1.x's methods on any bytes: the first gives the
// method (1 to 6), for imploding the window and the literal tree, for
// shrinking the reading of a partial clear; the
// next two the size to unpack; the rest is the packed data. They must
// neither read nor write outside their buffers, and stay linear in what they
// are given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarneler/adoption/zip_legacy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned method = 1 + (data[0] & 7) % 6;
  const unsigned flags = (data[0] >> 3) & 0x06;
  const std::size_t original = std::size_t(data[1]) | std::size_t(data[2]) << 8;
  // Exactly as large as asked, so that the sanitizer sees a read or write past them.
  std::vector<unsigned char> out(original);
  std::vector<unsigned char> packed(data + 3, data + size);
  const ShrinkClear clear = (data[0] & 0x40) ? ShrinkClear::MakesNoCode : ShrinkClear::MakesACode;
  (void)zip_legacy_unpack(method, flags, packed.data(), packed.size(), out.data(), original, clear);
  return 0;
}
