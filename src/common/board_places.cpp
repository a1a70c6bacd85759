// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/board_places.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "common/console.h"
#include "common/fatal.h"
#include "common/list_format.h"
#include "common/text.h"
#include "host/text_reader.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"

namespace fs = std::filesystem;

namespace {

// The place a host path names, as one text for comparing: from the root,
// links followed as far as the path exists, without "." and "..", without a
// separator at the end. Two spellings of one directory give one text.
std::string place_of(const std::string& host_path) {
  std::error_code error;
  fs::path p = fs::weakly_canonical(fs::path(host_path), error);
  if (error) p = fs::absolute(fs::path(host_path), error).lexically_normal();
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Places of many directories side by side: the place of their parent is
// found once, and each name behind it looked at alone, so that a board of
// thousands of areas does not have every component of every area's path
// followed again. A name that is a link is followed whole. The paths are
// host paths as resolve() gives them, without "." or "..".
class Places {
 public:
  std::string of(const std::string& host_path) {
    std::string path = host_path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t sep = path.rfind('/');
    if (sep == std::string::npos) return place_of(host_path);
    const std::string name = path.substr(sep + 1);
    auto [parent, fresh] = parents_.try_emplace(sep == 0 ? std::string("/") : path.substr(0, sep));
    if (fresh) parent->second = place_of(parent->first);
    std::string joined = parent->second == "/" ? "/" + name : parent->second + "/" + name;
    struct stat st;
    if (lstat(joined.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return place_of(joined);
    return joined;
  }

 private:
  std::unordered_map<std::string, std::string> parents_;  // a directory as given -> its place
};

std::string parent_of(const std::string& place) {
  const std::size_t sep = place.find_last_of('/');
  if (sep == std::string::npos) return {};
  return sep == 0 ? std::string("/") : place.substr(0, sep);
}

bool lies_inside(const std::string& place, const std::string& dir) {
  return place.size() > dir.size() && place.starts_with(dir) && (dir == "/" || place[dir.size()] == '/');
}

// The first lines of a file, enough to see its first box: empty lines before
// it are passed over however many there are, and the reading stops at the
// first line that is not the box's (an upload of no lines is not read whole).
bool holds_a_report(const std::string& host_path) {
  const char kinds[] = {list::kBoxTop, list::kBoxMiddle, list::kBoxBottom};
  host::TextReader in;
  if (!in.open(host_path, host::TextReader::Rules::Dos)) return false;
  std::string start, piece;
  std::size_t lines = 0;
  bool line_began = true;
  while (lines < 3 && in.read_piece(piece, 254)) {
    const bool whole = piece.ends_with('\n');
    if (line_began && piece == "\n") continue;
    if (line_began) {
      if (list::leading(piece) != kinds[lines]) return false;
      ++lines;
      start += whole ? piece : piece + "\n";  // a long line's first piece shows its first character
    }
    line_began = whole;
  }
  return is_report_start(start);
}

[[noreturn]] void refuse_report(const std::string& OUTfile, const std::string& what) {
  fail(format("\nOutFile %s is %s - choose a file of its own\n", shown(shown_path(OUTfile)).c_str(), what.c_str()));
}

[[noreturn]] void refuse_area(int area, const std::string& dir, const std::string& what) {
  fail(format("\nArea %d %s %s - give each area a directory of its own\n", area, shown(shown_path(dir)).c_str(),
              what.c_str()));
}

}  // namespace

BoardPlaces known_board_places(const Config& cfg) {
  BoardPlaces places;
  places.NETMAILpath = cfg.NETMAILpath;
  places.netmail_kind = cfg.netmail_kind;
  places.netmail_base = cfg.netmail_base;
  // A missing or unusable system file is the business of the step that needs it.
  if (places.NETMAILpath.empty() && f_fdsys()) {
    try {
      places.NETMAILpath = read_system_files(cfg, SystemNeeds{true, false}).NETMAILpath;
    } catch (const Fatal&) {
    }
  }
  if (!cfg.areas.empty()) {
    places.areas = areas_of(cfg.areas);
  } else if (f_rasys()) {
    try {
      places.areas = read_system_files(cfg, SystemNeeds{false, true}).files_ra;
    } catch (const Fatal&) {
    }
  }
  return places;
}

std::string journal_directory(const std::string& NETMAILpath, bool netmail_is_base) {
  if (netmail_is_base) return NETMAILpath;
  std::string dir = NETMAILpath;
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  const std::size_t sep = dir.find_last_of("\\/");
  if (sep == std::string::npos) return dir.size() == 2 && dir[1] == ':' ? dir + "\\" : std::string();
  return dir.substr(0, sep + 1);
}

bool is_report_start(std::string_view text) {
  const char kinds[] = {list::kBoxTop, list::kBoxMiddle, list::kBoxBottom};
  while (text.starts_with('\n')) text.remove_prefix(1);
  for (char kind : kinds) {
    const std::size_t end = text.find('\n');
    if (text.empty() || end == std::string_view::npos || list::leading(text) != kind) return false;
    text.remove_prefix(end + 1);
  }
  return true;
}

namespace {

// A place the report would write: where OutFile leads, and the name itself
// when it is a link (the writer replaces the link, and its lock and
// temporary files go beside it).
struct ReportPlace {
  std::string place, dir, name;
  bool exists = false;
};

std::vector<ReportPlace> report_places(const std::string& host) {
  std::error_code error;
  std::string given = host;
  while (given.size() > 1 && given.back() == '/') given.pop_back();
  const std::size_t sep = given.find_last_of('/');
  const std::string dir = place_of(sep == std::string::npos ? "." : sep == 0 ? "/" : given.substr(0, sep));
  const std::string name = given.substr(sep == std::string::npos ? 0 : sep + 1);
  const std::string self = dir == "/" ? "/" + name : dir + "/" + name;
  const bool self_exists = fs::exists(fs::symlink_status(fs::path(host), error));

  const std::string target = place_of(host);
  const bool target_exists = fs::exists(fs::status(fs::path(host), error));
  std::vector<ReportPlace> out;
  // A dangling link leads nowhere further than itself.
  out.push_back({target, parent_of(target), target.substr(target.find_last_of('/') + 1),
                 target_exists || (target == self && self_exists)});
  if (self != target && !name.empty() && name != "." && name != "..") out.push_back({self, dir, name, self_exists});
  return out;
}

// A base's files, its lastread file too, whether they are there or not
// yet: the report written over one would destroy the netmail itself.
void refuse_report_among_base_files(const std::string& OUTfile, const std::vector<ReportPlace>& outs,
                                    const BoardPlaces& places) {
  if (places.netmail_kind == NetmailKind::Msg || places.netmail_base.empty()) return;
  static const char* const kJam[] = {".jhr", ".jdt", ".jdx", ".jlr"};
  static const char* const kSquish[] = {".sqd", ".sqi", ".sql"};
  for (const char* ext : places.netmail_kind == NetmailKind::Jam ? std::span<const char* const>(kJam)
                                                                 : std::span<const char* const>(kSquish)) {
    const std::string file = place_of(host::resolve(places.netmail_base + ext));
    for (const ReportPlace& out : outs)
      if (out.place == file)
        refuse_report(OUTfile, "a file of the message base " + shown(shown_path(places.netmail_base)));
  }
}

}  // namespace

void refuse_report_among_board_files(const std::string& OUTfile, const BoardPlaces& places, ReportUse use) {
  if (OUTfile.empty()) return;
  const std::string host = host::resolve(OUTfile);
  const std::vector<ReportPlace> outs = report_places(host);

  // The areas often stand side by side in one directory: it is read once, not once for each.
  host::NameCache names;
  Places area_places;
  for (int n = 1; n <= places.areas.last(); ++n) {
    const std::string& area_dir = places.areas.directory(n);
    if (area_dir.empty()) continue;
    const std::string area = area_places.of(names.directory(area_dir));
    for (const ReportPlace& out : outs) {
      if (out.place == area) refuse_report(OUTfile, format("the directory of area %d", n));
      if (out.dir != area) continue;
      if (equal_ignoring_case(out.name, "FILES.BBS")) refuse_report(OUTfile, format("the files.bbs of area %d", n));
      refuse_report(OUTfile, format(out.exists ? "a file of area %d" : "in the directory of area %d", n));
    }
  }
  refuse_report_among_base_files(OUTfile, outs, places);
  if (!places.NETMAILpath.empty()) {
    const std::string netmail = place_of(host::resolve(places.NETMAILpath));
    const std::string shown_netmail = shown(shown_path(places.NETMAILpath));
    const std::string journal_dir = journal_directory(places.NETMAILpath, places.netmail_kind != NetmailKind::Msg);
    // No directory in front of the netmail directory's name: the journal is in the current one.
    const std::string journal = place_of(journal_dir.empty() ? fs::current_path().string() : host::resolve(journal_dir));
    const std::string shown_journal = journal_dir.empty() ? shown(journal) : shown(shown_path(journal_dir));
    for (const ReportPlace& out : outs) {
      if (out.place == netmail) refuse_report(OUTfile, "the netmail directory " + shown_netmail);
      if (out.dir == netmail)
        refuse_report(OUTfile,
                      (out.exists ? "a file of the netmail directory " : "in the netmail directory ") + shown_netmail);
      if (out.place == journal) refuse_report(OUTfile, "the journal's directory " + shown_journal);
      if (out.dir == journal) refuse_report(OUTfile, "in the journal's directory " + shown_journal);
    }
  }
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(host), error);
  const bool exists = !error && fs::exists(status);
  // A directory is left to the writer, which says so. Anything else that is
  // there must be a report; a pipe or a device is not opened to see.
  // A report the sysop edited by hand is still the one to read.
  if (use == ReportUse::Read || !exists || fs::is_directory(status)) return;
  if (!fs::is_regular_file(status) || !holds_a_report(host)) refuse_report(OUTfile, "a file that is no report");
}

void refuse_clashing_areas(const BoardPlaces& places) {
  std::optional<std::string> netmail;
  if (!places.NETMAILpath.empty()) netmail = place_of(host::resolve(places.NETMAILpath));
  std::unordered_map<std::string, int> owner;  // place of a directory -> the first area that has it
  host::NameCache names;
  Places area_places;
  for (int n = 1; n <= places.areas.last(); ++n) {
    const std::string& dir = places.areas.directory(n);
    if (dir.empty()) continue;
    const std::string area = area_places.of(names.directory(dir));
    if (netmail && area == *netmail) refuse_area(n, dir, "is the netmail directory");
    if (netmail && lies_inside(area, *netmail)) refuse_area(n, dir, "lies inside the netmail directory");
    const auto [first, inserted] = owner.emplace(area, n);
    if (!inserted) refuse_area(n, dir, format("is the directory of area %d as well", first->second));
  }
}
