#include "tarneler/files_bbs.h"

#include <new>

#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/dos_file.h"
#include "host/dos_path.h"
#include "tarneler/file_ops.h"

namespace {

constexpr std::size_t kNameColumns = 12;

bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The index key of a line: its leading name, folded.
std::string folded_word(std::string_view line) {
  std::string key;
  for (std::size_t i = 0; i < line.size() && !ends_name(line[i]); ++i) key += upper_ascii(line[i]);
  return key;
}

// A name the index can answer for: its lines are exactly those whose leading
// name it is, and a line written for it keeps that leading name.
bool indexable(std::string_view name) {
  if (name.empty() || name.size() > kNameColumns) return false;
  for (char c : name)
    if (ends_name(c)) return false;
  return true;
}


}  // namespace

bool line_matches(std::string_view line, std::string_view name) {
  return starts_ignoring_case(line, name) && (line.size() == name.size() || ends_name(line[name.size()]));
}

std::string files_bbs_line(std::string_view name, std::string_view description) {
  std::string line(name.substr(0, kNameColumns));
  line.resize(kNameColumns, ' ');
  line += ' ';
  line += description;
  line += '\n';
  return line;
}

std::optional<std::string> files_bbs_path(const AreaTable& areas, int area) {
  const std::string& dir = areas.directory(area);
  if (dir.empty()) return std::nullopt;
  std::string path = dir + (dir.back() == '\\' ? "files.bbs" : "\\files.bbs");
  fancy_str(path);
  return path;
}

std::string files_bbs_host_path(const std::string& dos_path) {
  std::string path = host::resolve(dos_path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || host::name_exists(path)) return path;
  if (!equal_ignoring_case(std::string_view(path).substr(slash + 1), "FILES.BBS")) return path;
  return path.substr(0, slash + 1) + "FILES.BBS";
}

// ---------------------------------------------------------------- LineList

bool LineList::read_files_bbs(const std::string& dos_path) {
  free_memory();
  host::TextReader in;
  if (!in.open(host::resolve(dos_path))) return false;
  // Whole lines, so that the middle of a long line never passes for a name.
  std::string line;
  while (in.read_piece(line, std::string::npos)) store(line);
  // A read error taken for the end would write back a file cut short.
  if (in.failed()) {
    free_memory();
    return false;
  }
  return true;
}

void LineList::write_files_bbs(const std::string& dos_path) const {
  host::FileWriter out;
  if (!out.replace(files_bbs_host_path(dos_path))) fail(format("\ncannot open %s", dos_path.c_str()));
  for (const bbs_line& line : lines_) out.text(line.text);
  if (!out.commit()) fail(format("\ncannot write %s", dos_path.c_str()));
}

void LineList::store(std::string text) {
  std::string key = folded_word(text);
  lines_.push_back(bbs_line{std::move(text)});
  if (!key.empty()) index_[std::move(key)].push_back(std::prev(lines_.end()));
}

void LineList::add_files_bbs_line(std::string_view name, std::string_view description) {
  store(files_bbs_line(name, description));
}

void LineList::change_line(std::string_view name, std::string_view description) {
  std::string text = files_bbs_line(name, description);
  if (indexable(name)) {
    auto at = index_.find(folded_word(name));
    if (at == index_.end()) return;
    for (auto line : at->second) line->text = text;
    return;
  }
  // A name the index cannot answer for: walk the lines, and index them anew
  // since the written lines may begin with another name.
  bool changed = false;
  for (bbs_line& line : lines_)
    if (line_matches(line.text, name)) {
      line.text = text;
      changed = true;
    }
  if (changed) reindex();
}

const bbs_line* LineList::find(std::string_view name) const {
  if (indexable(name)) {
    auto at = index_.find(folded_word(name));
    return at == index_.end() ? nullptr : &*at->second.front();
  }
  for (const bbs_line& line : lines_)
    if (line_matches(line.text, name)) return &line;
  return nullptr;
}

void LineList::delete_orphan(std::string_view name) {
  if (indexable(name)) {
    auto at = index_.find(folded_word(name));
    if (at == index_.end()) return;
    lines_.erase(at->second.front());
    at->second.erase(at->second.begin());
    if (at->second.empty()) index_.erase(at);
    return;
  }
  for (auto line = lines_.begin(); line != lines_.end(); ++line)
    if (line_matches(line->text, name)) {
      lines_.erase(line);
      reindex();
      return;
    }
}

void LineList::end_last_line() {
  if (!lines_.empty() && lines_.back().text.back() != '\n') lines_.back().text += '\n';
}

void LineList::free_memory() {
  index_.clear();
  lines_.clear();
}

void LineList::reindex() {
  index_.clear();
  for (auto line = lines_.begin(); line != lines_.end(); ++line) {
    std::string key = folded_word(line->text);
    if (!key.empty()) index_[std::move(key)].push_back(line);
  }
}

// ---------------------------------------------------------------- the walks

namespace {

void apply_entry(file_entry& entry, std::int16_t area, const AreaTable& areas, LineList& lines,
                 EntryList& moved, host::NameCache& names) {
  if (!is_plain_name(entry.name)) {
    sayf("\nFile '%s' is not a plain file name! Skipping!", shown(entry.name).c_str());
    return;
  }
  if ((entry.kill || entry.move_to) && is_files_bbs_name(entry.name)) {
    sayf("\nFile '%s' is the area's file list! Skipping!", entry.name.c_str());
    return;
  }
  if (entry.kill) {
    file_killing(areas, area, entry.name, names);
    lines.delete_orphan(entry.name);
  } else if (entry.move_to) {
    if (file_copying(areas, area, entry.move_to, entry.name, names) != 0) return;
    lines.delete_orphan(entry.name);
    entry.area = entry.move_to;
    entry.move_to = 0;
    dls_store_move(entry, moved);
  } else {
    lines.change_line(entry.name, entry.description);
  }
}

void read_or_fail(LineList& lines, const std::string& path) {
  try {
    if (!lines.read_files_bbs(path)) fail(format("\ncannot open %s", path.c_str()));
  } catch (const std::bad_alloc&) {
    fail("\ncannot allocate memory");
  }
}

// The first entry behind the run of entries of `first`'s area.
EntryList::iterator run_end(EntryList& list, EntryList::iterator first) {
  auto end = std::next(first);
  while (end != list.end() && end->area == first->area) ++end;
  return end;
}

}  // namespace

std::size_t process_files_bbs(EntryList& work, const AreaTable& areas, EntryList& moved) {
  std::size_t written = 0;
  LineList lines;
  host::NameCache names;  // the area directories, read once for the whole work list
  for (auto entry = work.begin(); entry != work.end();) {
    const std::int16_t area = entry->area;
    // Taken before the run is handled: a moved entry's area becomes its target.
    auto end = run_end(work, entry);
    auto path = files_bbs_path(areas, area);
    if (!path) {
      sayf("\nArea %d has no directory! Skipping its entries", area);
      entry = end;
      continue;
    }
    sayf("\nReading %s", path->c_str());
    read_or_fail(lines, *path);
    for (; entry != end; ++entry) apply_entry(*entry, area, areas, lines, moved, names);
    sayf("\nSaving %s back to disk\n", path->c_str());
    lines.write_files_bbs(*path);
    lines.free_memory();
    ++written;
  }
  return written;
}

namespace {

// The lines of moved files that their target area cannot take: on the console
// they are not lost, and the sysop can add them by hand.
std::string lines_to_add_by_hand(const std::string& where, const EntryList& run) {
  std::string text = format("\nThese lines could not be added to %s:", where.c_str());
  for (const file_entry& entry : run) {
    std::string line = files_bbs_line(entry.name, entry.description);
    line.pop_back();  // its line end
    text += '\n';
    text += shown(line);
  }
  return text;
}

}  // namespace

void update_files_bbs(EntryList& moved, const AreaTable& areas) {
  LineList lines;
  while (!moved.empty()) {
    const std::int16_t area = moved.front().area;
    EntryList run;
    run.splice(run.begin(), moved, moved.begin(), run_end(moved, moved.begin()));
    auto path = files_bbs_path(areas, area);
    if (!path) {
      sayf("\nArea %d has no directory! Skipping its moved files", area);
      say(lines_to_add_by_hand(format("area %d", area), run));
      continue;
    }
    sayf("\nReading %s", path->c_str());
    try {
      try {
        if (!lines.read_files_bbs(*path)) {
          // Only a missing file is made anew; one that exists but cannot be
          // read would lose its descriptions.
          if (host::name_exists(host::resolve(*path))) fail(format("\ncannot open %s", path->c_str()));
          sayf("\nCannot open %s", path->c_str());
          say("\nMaking a new one");
        }
        lines.end_last_line();
        for (const file_entry& entry : run) lines.add_files_bbs_line(entry.name, entry.description);
      } catch (const std::bad_alloc&) {
        fail("\ncannot allocate memory");
      }
      sayf("\nSaving %s back to disk\n", path->c_str());
      lines.write_files_bbs(*path);
    } catch (Fatal& f) {
      // The files are in the target directory already: their descriptions must not vanish.
      lines.free_memory();
      f.text += lines_to_add_by_hand(*path, run);
      throw;
    }
    lines.free_memory();
  }
}
