// SPDX-License-Identifier: GPL-2.0-or-later
// The description member of a ZIP whose member is packed by PKZIP 1.x's
// methods, which the archive reader does not unpack: the central directory
// and the member's local header read and checked here, the member unpacked
// by our own decoders and its CRC checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tarneler/adoption/diz_read.h"

// The first bytes of a ZIP that holds a member.
bool is_zip_start(std::string_view head);

// Memory for the central directory, the packed and the unpacked member,
// kept from one archive to the next.
struct ZipScratch {
  std::vector<unsigned char> directory, packed, unpacked;
};

// The description of the ZIP open as `fd`, `file_size` bytes long, when the
// member to read is packed with a method of PKZIP 1.x; nothing when it is not
// (stored, deflated, none at all) or when the archive's directory cannot be
// found: the archive reader then reads the archive as before.
std::optional<DizRead> read_zip_legacy_diz(int fd, std::uint64_t file_size, ZipScratch& scratch);
