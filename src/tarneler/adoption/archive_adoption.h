// SPDX-License-Identifier: GPL-2.0-or-later
// --archives: the files of the report file get the descriptions they carry
// inside them, FILE_ID.DIZ or DESC.SDI.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config.h"
#include "common/charset.h"
#include "common/system_files.h"
#include "tarneler/apply/file_entry.h"
#include "tarneler/apply/outcome.h"

struct ArchiveSearch {
  std::vector<std::string_view> adopt;  // adopt comments: a DIZ that says one is not taken
  std::size_t width = 254;              // DizWidth
  std::optional<std::string> arj;       // the arj program, when installed
  AreaCharsets sets{};                  // the sets the descriptions are written in, by area
  ContinuationForm form{};              // set: the DIZ line by line, its further lines in this form
  std::size_t lines = 10;               // DizLines: the most lines taken under a form
};

// Looks into the file of every entry that has no found mark yet, in its
// area's directory, and adopts the cleaned text of its DIZ, setting the found
// mark: one joined line, or under a form the DIZ line by line. Files that
// cannot be read give one record each in `outcomes` and are left for the
// lists. Gives the number of adoptions. Touches no files.bbs.
std::uint64_t adopt_from_archives(EntryList& work, const AreaTable& areas, const ArchiveSearch& search,
                                  OutcomeSink& outcomes = no_outcomes());
