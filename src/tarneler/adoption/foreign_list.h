// SPDX-License-Identifier: GPL-2.0-or-later
// Foreign list mode: the files of the report file get the descriptions that
// other systems' file lists give them.
#pragma once

#include <optional>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset.h"
#include "common/config.h"
#include "common/system_files.h"
#include "tarneler/apply/file_entry.h"
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/unit_of_work.h"

// What a foreign list line is compared with.
struct ForeignSearch {
  std::vector<std::string_view> adopt;  // adopt comments: never adopted
  std::vector<std::string_view> pack;   // extensions that -NOEXT lets through
  bool noext = false;                   // compare names without their extensions
  AreaCharsets sets{};                  // the sets the descriptions are written in, by area
  // The set each list (in the order searched) is read in; none, or none
  // given: UTF-8 for a list in UTF-8 throughout, else the DOS code page of
  // the area an entry is in (code page 437 for an area in another set).
  std::vector<std::optional<Charset>> list_sets{};
  // Set: an adopted line takes the continuation lines below it (by the
  // board's own rule) along, written in the board's form.
  ContinuationForm form{};
  ContinuationRule rule{};
  // Set: in an area of long names a line spelled as a name is that name's
  // before one whose name it matches only ignoring case.
  const AreaTable* areas = nullptr;
};

// Reads the report file into the work list and gives the number of entries
// made (found). Lines of areas above the board's highest, and names that
// their area cannot hold, are passed over and named. A quoted name is read
// without its quotes, and the description the report shows stands behind
// the name's fields. Stops when the file cannot be opened or read through.
// The report is in the report set of the areas' sets; each entry's name and
// description are put back into its area's.
struct ReportEntries {
  std::uint64_t found = 0;
  Stop stop;
};
ReportEntries search_tarnel_list(const std::string& OUTfile, EntryList& work, const AreaTable& areas = AreaTable(),
                                 OutcomeSink& outcomes = no_outcomes());

// Searches the lists in order and adopts every real description found for an
// entry, setting its found mark; stops after the list that brings the
// adoptions up to `found`. Gives the number of adoptions and, in `opened`,
// the number of lists that could be opened. Touches no files.bbs.
std::uint64_t adopt_from_lists(const std::vector<std::string_view>& lists, const ForeignSearch& search,
                               EntryList& work, std::uint64_t found, std::size_t* opened = nullptr,
                               OutcomeSink& outcomes = no_outcomes());

// A foreign list's description as it is adopted: ESC sequences and control
// bytes removed, tabs made blanks, every other byte as it stands.
std::string foreign_description(std::string_view description);

// The search for the entries still without found mark (`adopted` of the
// `found` entries have one already, from their archives): adopts from the
// lists, then drops the entries that found nothing and has the rest written
// into files.bbs; the entries go as they are planned. Gives the number of
// files.bbs written, or nothing (and nothing is written) when no entry has a
// description. Stops the run when the lists had to be searched and none of
// them could be opened.
std::optional<UnitResult> search_foreign_list(const std::vector<std::string_view>& lists, const ForeignSearch& search,
                                               EntryList& work, std::uint64_t found, std::uint64_t adopted,
                                               const AreaTable& areas, const ApplyContext& how);

// True when the text behind the line's first '.' begins with one of the extensions.
bool is_extension_allowed(std::string_view line, const std::vector<std::string_view>& pack);

// False when the description proper (list::description_proper) is empty or
// begins with one of the adopt comments.
bool is_really_describe(std::string_view description, const std::vector<std::string_view>& adopt);

// Removes every entry without found mark.
void delete_nonsens(EntryList& work);
