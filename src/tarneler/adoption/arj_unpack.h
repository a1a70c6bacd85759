// SPDX-License-Identifier: GPL-2.0-or-later
// Unpacking one member of an ARJ archive in memory: the stored form (method
// 0), the LZ77 and Huffman methods 1 to 3 (a 26,624-byte window, codes in
// blocks) and the fast method 4 (LZ77 with unary-prefixed lengths and
// distances, no Huffman codes).
#pragma once

#include <cstddef>
#include <cstdint>

// The highest method read here.
constexpr unsigned kArjLastMethod = 4;

// Unpacks `original_size` bytes packed with `method` (0 to kArjLastMethod)
// from the `packed_size` bytes at `packed` into `out`, which has room for them.
// False when the packed data cannot give that many bytes (a code table that
// is not sound, a distance behind the start or beyond the window, the data
// running out); the caller checks the result's CRC. The time taken is linear
// in `original_size` and `packed_size`.
bool arj_unpack(unsigned method, const unsigned char* packed, std::size_t packed_size, unsigned char* out,
                std::size_t original_size);

// The CRC-32 of ARJ's headers and members (the polynomial of zip and PNG).
std::uint32_t arj_crc32(const unsigned char* data, std::size_t n);
