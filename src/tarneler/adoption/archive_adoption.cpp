// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/archive_adoption.h"

#include "common/console.h"
#include "common/counters.h"
#include "common/text.h"
#include "host/archive_access.h"
#include "common/file_name.h"
#include "host/dos_name_cache.h"
#include "tarneler/adoption/archive_diz.h"
#include "tarneler/adoption/diz_text.h"
#include "tarneler/adoption/foreign_list.h"
#include "tarneler/apply/file_ops.h"
#include "tarneler/apply/files_bbs.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Why a file's description could not be read.
OutcomeReason unread_because(DizOutcome outcome) {
  switch (outcome) {
    case DizOutcome::Missing: return OutcomeReason::ArchiveMissing;
    case DizOutcome::NotArchive: return OutcomeReason::NotAnArchive;
    case DizOutcome::Encrypted: return OutcomeReason::ArchiveEncrypted;
    case DizOutcome::Damaged: return OutcomeReason::ArchiveDamaged;
    case DizOutcome::TooLarge: return OutcomeReason::ArchiveTooLarge;
    case DizOutcome::NeedsArj: return OutcomeReason::ArjNotInstalled;
    default: return OutcomeReason::NoDiz;
  }
}

// Gives the entry the description of the DIZ read from its file, in the
// board's set and form; false when the DIZ has none worth taking.
bool take_diz(file_entry& entry, const std::string& path, const DizRead& read, const ArchiveSearch& search,
              Converters& converters, OutcomeSink& outcomes) {
  // No more is read; one of exactly the limit cannot be told from a longer one.
  if (read.text.size() >= kDizReadLimit)
    outcomes.note({.kind = OutcomeKind::DizReadInPart, .area = entry.area, .path = path, .count = kDizReadLimit / 1024});
  std::string_view text = read.text;
  const bool utf8 = diz_is_utf8(text);
  // Editors on other systems put a byte order mark in front of UTF-8.
  if (utf8 && text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
  // One that is not is in a DOS code page: its area's, when that is one.
  const Charset into = search.sets.of(entry.area);
  Converter& from_diz = converters.get(utf8 ? Charset::Utf8 : search.sets.dos_text(entry.area), into);
  std::vector<std::string> lines;
  bool cut = false;
  if (search.form.set()) lines = diz_lines(text, search.width, search.lines, utf8, &cut);
  else lines.push_back(clean_diz(text, search.width, utf8, &cut));
  if (lines.empty() || lines.front().empty()) {
    // The file looked into gives nothing, and the sysop would not know why.
    outcomes.note({.kind = OutcomeKind::DizEmpty, .area = entry.area, .path = path});
    return false;
  }
  std::size_t unmapped = 0, more;
  std::string description = from_diz.convert(lines.front(), unmapped);
  if (description.empty() || !is_really_describe(description, search.adopt)) return false;
  if (cut)
    outcomes.note({.kind = OutcomeKind::DizDescriptionCut, .area = entry.area, .path = path, .count = search.width});
  entry.description = std::move(description);
  entry.further.clear();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Without a mark the board has no form for an empty line: it would be blanks alone.
    if (lines[i].empty() && search.form.mark == 0) continue;
    entry.further.push_back(continuation_line(search.form, from_diz.convert(lines[i], more)));
    unmapped += more;
  }
  entry.unmapped = unmapped_note(unmapped, into);
  entry.found = true;
  return true;
}

}  // namespace

std::uint64_t adopt_from_archives(EntryList& work, const AreaTable& areas, const ArchiveSearch& search,
                                  OutcomeSink& outcomes) {
  outcomes.note({.kind = OutcomeKind::LookingIntoArchives});
  host::NameCache names;  // each area directory read once
  DizReader reader(search.arj);
  host::keep_time_zone();
  Converters converters;
  std::uint64_t files = 0, adopted = 0;
  for (file_entry& entry : work) {
    if (entry.found) continue;
    outcomes.note({.kind = OutcomeKind::FileCounted, .count = ++files});
    if (std::optional<std::string> why = name_refusal(entry.name, areas.long_names(entry.area))) {
      outcomes.note({.kind = OutcomeKind::FileNotLookedInto, .name = entry.name, .note = std::move(*why)});
      continue;
    }
    auto path = area_file_path(areas, entry.area, entry.name);
    if (!path) {
      outcomes.note({.kind = OutcomeKind::NoDirectoryToLookInto, .area = entry.area, .name = entry.name});
      continue;
    }
    const DizRead read = reader.read(names.resolve(*path));
    if (read.outcome != DizOutcome::Found) {
      outcomes.note({.kind = OutcomeKind::ArchiveNotRead,
                     .reason = unread_because(read.outcome),
                     .area = entry.area,
                     .path = *path});
      continue;
    }
    if (take_diz(entry, *path, read, search, converters, outcomes))
      outcomes.note({.kind = OutcomeKind::FoundCounted, .count = ++adopted});
  }
  outcomes.note({.kind = OutcomeKind::ArchivesLookedInto, .count = adopted, .of = files});
  return adopted;
}
