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

// The console line of a file whose description could not be read; it ends
// with its line break, so that the next count does not overwrite it.
void say_unread(DizOutcome outcome, const std::string& path, int area) {
  const std::string file = shown(path);
  switch (outcome) {
    case DizOutcome::Missing: sayf("\nFile %s of area %d not found\n", file.c_str(), area); break;
    case DizOutcome::NotArchive: sayf("\nFile %s of area %d is not an archive\n", file.c_str(), area); break;
    case DizOutcome::Encrypted:
      sayf("\nFile %s of area %d is encrypted - its description cannot be read\n", file.c_str(), area);
      break;
    case DizOutcome::Damaged:
      sayf("\nFile %s of area %d is damaged - its description cannot be read\n", file.c_str(), area);
      break;
    case DizOutcome::TooLarge:
      sayf("\nFile %s of area %d is too large to be searched for a description\n", file.c_str(), area);
      break;
    case DizOutcome::NeedsArj:
      say("\nCannot read ARJ archives - install arj");
      say("\n");
      break;
    case DizOutcome::None:
      sayf("\nFile %s of area %d holds no FILE_ID.DIZ or DESC.SDI\n", file.c_str(), area);
      break;
    case DizOutcome::Found: break;
  }
}

// Gives the entry the description of the DIZ read from its file, in the
// board's set and form; false when the DIZ has none worth taking.
bool take_diz(file_entry& entry, const std::string& path, const DizRead& read, const ArchiveSearch& search,
              Converters& converters) {
  // No more is read; one of exactly the limit cannot be told from a longer one.
  if (read.text.size() >= kDizReadLimit)
    sayf("\nFile %s of area %d holds a FILE_ID.DIZ of %zu KB or more - only its first %zu KB read\n",
         shown(path).c_str(), entry.area, kDizReadLimit / 1024, kDizReadLimit / 1024);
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
    sayf("\nFile %s of area %d holds an empty FILE_ID.DIZ\n", shown(path).c_str(), entry.area);
    return false;
  }
  std::size_t unmapped = 0, more;
  std::string description = from_diz.convert(lines.front(), unmapped);
  if (description.empty() || !is_really_describe(description, search.adopt)) return false;
  if (cut)
    sayf("\nFile %s of area %d holds a description longer than %zu characters - cut at a word\n",
         shown(path).c_str(), entry.area, search.width);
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

std::uint64_t adopt_from_archives(EntryList& work, const AreaTable& areas, const ArchiveSearch& search) {
  say("\nLooking for FILE_ID.DIZ and DESC.SDI in the files\n");
  host::NameCache names;  // each area directory read once
  DizReader reader(search.arj);
  host::keep_time_zone();
  Converters converters;
  std::uint64_t files = 0, adopted = 0;
  for (file_entry& entry : work) {
    if (entry.found) continue;
    progress("\rFile ", ++files, 4);
    if (std::optional<std::string> why = name_refusal(entry.name, areas.long_names(entry.area))) {
      sayf("\nFile '%s' %s - not looked into\n", shown(entry.name).c_str(), why->c_str());
      continue;
    }
    auto path = area_file_path(areas, entry.area, entry.name);
    if (!path) {
      sayf("\nArea %d has no directory - %s not looked into\n", entry.area, entry.name.c_str());
      continue;
    }
    const DizRead read = reader.read(names.resolve(*path));
    if (read.outcome != DizOutcome::Found) {
      say_unread(read.outcome, *path, entry.area);
      continue;
    }
    if (take_diz(entry, *path, read, search, converters)) say_found(++adopted);
  }
  sayf("\nDescriptions found in %llu of %llu files", (unsigned long long)adopted, (unsigned long long)files);
  return adopted;
}
