// SPDX-License-Identifier: GPL-2.0-or-later
// The FILE_ID.DIZ or DESC.SDI at the top of an archive, read without
// unpacking anything else.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tarneler/adoption/diz_read.h"


// True when this build reads archives through libarchive.
bool archive_support_built();

// True when `head`, a file's first bytes, begins a compressed stream (gzip,
// bzip2, xz, zstd, compress, lzip) that may hold a tar, and not an LHA whose
// first header's size and checksum happen to be those bytes.
bool looks_like_compressed_stream(std::string_view head);


// Reads the descriptions of archives one after another, in memory it keeps
// from one to the next. ARJ archives (found by their first bytes, whatever the
// name) are read here; only a member packed in a way that is not read here is
// unpacked by the `arj` program at `arj` (nothing = not installed).
class DizReader {
 public:
  explicit DizReader(std::optional<std::string> arj);
  ~DizReader();
  DizReader(const DizReader&) = delete;
  DizReader& operator=(const DizReader&) = delete;

  // The description of the archive at the host path `file`.
  DizRead read(const std::string& file);

 private:
  struct Scratch;
  std::optional<std::string> arj_;
  std::unique_ptr<Scratch> scratch_;
};

// The same for one archive.
DizRead read_archive_diz(const std::string& file, const std::optional<std::string>& arj);
