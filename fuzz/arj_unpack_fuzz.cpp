// SPDX-License-Identifier: GPL-2.0-or-later
// The ARJ unpacker on any bytes: the first gives the method (1 to 4), the
// next two the size to unpack; the rest is the packed data. It must neither
// read nor write outside its buffers, and stays linear in what it is given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tarneler/adoption/arj_unpack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const unsigned method = 1 + data[0] % kArjLastMethod;
  const std::size_t original = std::size_t(data[1]) | std::size_t(data[2]) << 8;
  // Exactly as large as asked, so that the sanitizer sees a write past it.
  std::vector<unsigned char> out(original);
  std::vector<unsigned char> packed(data + 3, data + size);
  const bool ok = arj_unpack(method, packed.data(), packed.size(), out.data(), original);
  // Stored data is the packed data itself.
  if (arj_unpack(0, packed.data(), packed.size(), out.data(), original) != (packed.size() >= original)) std::abort();
  (void)ok;
  return 0;
}
