// SPDX-License-Identifier: GPL-2.0-or-later
// Unpacking one member of a ZIP packed by PKZIP 1.x, in memory: shrinking
// (method 1, LZW of 9 to 13 bits with partial clearing), reducing (methods 2
// to 5, repeats coded by follower sets) and imploding (method 6, repeats and
// literals coded by Shannon-Fano trees, a 4K or 8K window).
#pragma once

#include <cstddef>

// How a partial clear of shrinking is read. Unpackers differ: in the one
// way (unzip's) the first code read after it makes a code on the code read
// before it, as every other code does; in the other no code is made for it.
enum class ShrinkClear { MakesACode, MakesNoCode };

// True for the methods unpacked here.
bool is_zip_legacy_method(unsigned method);

// Unpacks `original_size` bytes packed with `method` from the `packed_size`
// bytes at `packed` into `out`, which has room for them; `flags` are the
// member's general purpose flags (for imploding: bit 1 an 8K window, bit 2 a
// literal tree). False when the packed data cannot give that many bytes (a
// code not made, a tree that is no code, the data running out); the caller
// checks the result's CRC. What lies before the start of the output reads as
// zeros, as PKZIP's own unpacker had it. The time taken is linear in
// `original_size` and `packed_size`. `clear` matters for shrinking only.
bool zip_legacy_unpack(unsigned method, unsigned flags, const unsigned char* packed, std::size_t packed_size,
                       unsigned char* out, std::size_t original_size, ShrinkClear clear = ShrinkClear::MakesACode);
