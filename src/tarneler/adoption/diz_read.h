// SPDX-License-Identifier: GPL-2.0-or-later
// What reading an archive's description gives, for the archive reader and
// the ARJ reader beside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// No more of a DIZ member is read than this; the rest is ignored.
constexpr std::size_t kDizReadLimit = 64 * 1024;

enum class DizOutcome {
  Found,       // the text is in `text`
  None,        // an archive without either at its top level
  Missing,     // no such file
  NotArchive,  // no archive format that is read here
  Encrypted,   // the member (or the archive's list) cannot be read without a password
  Damaged,     // corrupt or cut short
  TooLarge,    // a compressed tar that unpacks to more than is searched, an ARJ DIZ too large to unpack
  NeedsArj,    // an ARJ description packed in a way only the arj program reads, and no arj program
};

struct DizRead {
  DizOutcome outcome = DizOutcome::None;
  std::string text;  // raw bytes, at most kDizReadLimit
};

// (Defined with the archive reader.) Which description member `name` is: 1 = FILE_ID.DIZ, 2 = DESC.SDI, 0 =
// neither (any case; a name with a directory, or "..", is not at the top; a
// leading "./" is).
int diz_member_kind(std::string_view name);
