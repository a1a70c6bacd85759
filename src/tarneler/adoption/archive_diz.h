// The FILE_ID.DIZ or DESC.SDI at the top of an archive, read without
// unpacking anything else.
#pragma once

#include <cstddef>
#include <optional>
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
  NeedsArj,    // an ARJ archive with a description, and no arj program to unpack it
};

struct DizRead {
  DizOutcome outcome = DizOutcome::None;
  std::string text;  // raw bytes, at most kDizReadLimit
};

// True when this build reads archives through libarchive.
bool archive_support_built();

// Which description member `name` is: 1 = FILE_ID.DIZ, 2 = DESC.SDI, 0 =
// neither (any case; a name with a directory, or "..", is not at the top; a
// leading "./" is).
int diz_member_kind(std::string_view name);

// Reads the description of the archive at the host path `file`. ARJ archives
// (found by their first bytes, whatever the name) are listed here and their
// member unpacked by the `arj` program at `arj` (nothing = not installed).
DizRead read_archive_diz(const std::string& file, const std::optional<std::string>& arj);
