#include "tarneler/foreign_list.h"

#include <algorithm>
#include <charconv>

#include "common/banner.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/list_format.h"
#include "common/text.h"
#include "host/dos_file.h"
#include "host/dos_path.h"
#include "tarneler/files_bbs.h"
#include "tarneler/run.h"

namespace {

// The longest name an entry can hold: an MS-DOS 8.3 name.
constexpr std::size_t kMaxName = 12;
constexpr std::size_t kReportPiece = 254;
constexpr std::size_t kForeignPiece = 99;

// "\rLine %-4d" and " Found %d", printed for every line of a list of millions:
// formatted by hand, without a format string to parse each time.
void say_count(std::string_view lead, std::uint64_t n, int width) {
  char buf[40];
  std::size_t len = lead.copy(buf, lead.size());
  auto [end, ec] = std::to_chars(buf + len, buf + sizeof buf, n);
  (void)ec;  // 20 digits always fit
  char* p = end;
  while (p - (buf + len) < width) *p++ = ' ';
  say(std::string_view(buf, std::size_t(p - buf)));
}
void say_line_count(std::uint64_t n) { say_count("\rLine ", n, 4); }
void say_found(std::uint64_t n) { say_count(" Found ", n, 0); }

bool ends_key(char c, bool noext) { return c == ' ' || c == '\t' || c == '\n' || (noext && c == '.'); }

// FNV-1a over the case-folded bytes, one byte at a time, so that a line's
// hash grows with the prefix being tried.
constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;
std::uint64_t hash_step(std::uint64_t h, char c) {
  return (h ^ static_cast<unsigned char>(upper_ascii(c))) * 0x100000001b3ull;
}

// The work list indexed by the case-folded key of its entries. A line can only
// ever go to the first entry of a key (it takes every matching line, adopted
// or not), so that entry is all a key needs to find; its place in the work
// list decides between the keys of different lengths that one line can fit.
//
// A foreign list has millions of lines and nearly all of them name no entry:
// such a line is mostly turned away by a bit map small enough to stay in the
// processor's cache, and otherwise costs a look at one or two cells of an
// open-addressed table.
class WorkIndex {
 public:
  WorkIndex(EntryList& work, bool noext) : noext_(noext) {
    std::size_t capacity = 16;
    while (capacity < 2 * work.size()) capacity *= 2;
    cells_.assign(capacity, Cell{});
    mask_ = capacity - 1;
    filter_.assign(capacity / 2, 0);  // 4 bits per cell: at least 8 per key
    for (file_entry& e : work) {
      std::string_view key = e.name;
      if (noext) key = key.substr(0, key.find('.'));
      longest_ = std::max(longest_, key.size());
      std::uint64_t h = kHashStart;
      for (char c : key) h = hash_step(h, c);
      if (find(key, h)) continue;  // a later entry of a key never takes a line
      std::size_t i = h & mask_;
      while (cells_[i].slot != 0) i = (i + 1) & mask_;
      keys_.push_back(Key{std::string(key), &e});
      for (char& c : keys_.back().folded) c = upper_ascii(c);
      cells_[i] = Cell{std::uint32_t(h >> 32), std::uint32_t(keys_.size())};
      std::size_t bit = filter_bit(h);
      filter_[bit / 8] |= std::uint8_t(1u << (bit % 8));
    }
  }

  // The first entry in work-list order whose key begins the line and is
  // followed there by a blank, a tab, the line's end (or, without extensions,
  // a '.'); nothing when no entry fits.
  file_entry* match(std::string_view line) const {
    const Key* best = nullptr;
    std::size_t upto = std::min(longest_, line.size());
    std::uint64_t h = kHashStart;
    for (std::size_t n = 0;; ++n) {
      if (n == line.size() || ends_key(line[n], noext_)) {
        const Key* k = find(line.substr(0, n), h);
        if (k && (!best || k < best)) best = k;  // keys_ stands in work-list order
      }
      if (n == upto) break;
      h = hash_step(h, line[n]);
    }
    return best ? best->entry : nullptr;
  }

 private:
  struct Cell {
    std::uint32_t tag = 0;   // the hash's high half, to pass over other keys unread
    std::uint32_t slot = 0;  // 1 + index into keys_; 0 = free
  };
  struct Key {
    std::string folded;
    file_entry* entry;
  };

  // Bits of the hash that neither the cell index nor the tag uses much.
  std::size_t filter_bit(std::uint64_t h) const { return (h >> 20) & (filter_.size() * 8 - 1); }

  const Key* find(std::string_view text, std::uint64_t h) const {
    std::size_t bit = filter_bit(h);
    if (!(filter_[bit / 8] & (1u << (bit % 8)))) return nullptr;
    const std::uint32_t tag = std::uint32_t(h >> 32);
    for (std::size_t i = h & mask_; cells_[i].slot != 0; i = (i + 1) & mask_) {
      if (cells_[i].tag != tag) continue;
      const Key& k = keys_[cells_[i].slot - 1];
      if (k.folded.size() != text.size()) continue;
      std::size_t j = 0;
      while (j < text.size() && upper_ascii(text[j]) == k.folded[j]) ++j;
      if (j == text.size()) return &k;
    }
    return nullptr;
  }

  bool noext_;
  std::size_t longest_ = 0;
  std::size_t mask_ = 0;
  std::vector<Cell> cells_;
  std::vector<std::uint8_t> filter_;
  std::vector<Key> keys_;  // the first entry of each key, in work-list order
};

// Lines that are never file lines of a foreign list, by their first byte.
bool passed_over(char first) {
  switch (first) {
    case ' ':
    case '\n':
    case '#':
    case list::kBoxTop:
    case list::kBoxMiddle:
    case list::kBoxBottom:
    case list::kDoubleTop:
    case list::kDoubleBottom:
      return true;
    default:
      return false;
  }
}

// The description of a file line, its download counter passed over.
std::string_view description_of(std::string_view line) {
  if (line.size() <= list::kDescriptionColumn) return {};
  std::string_view d = line.substr(list::kDescriptionColumn);
  if (d.ends_with('\n')) d.remove_suffix(1);
  if (d.starts_with('[')) d = list::is_downloadcounter(d);
  return d;
}


// An orderly end of foreign list mode.
int finish(std::string_view last_message, int code) {
  showcur();
  say(last_message);
  end_str(Program::Tarneler);
  return code;
}

}  // namespace

bool is_extension_allowed(std::string_view line, const std::vector<std::string_view>& pack) {
  std::size_t dot = line.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = line.substr(dot + 1);
  for (std::string_view p : pack) {
    if (p.empty()) break;  // an empty entry ends the table
    if (starts_ignoring_case(ext, p)) return true;
  }
  return false;
}

bool is_really_describe(std::string_view description, const std::vector<std::string_view>& adopt) {
  for (std::string_view comment : adopt) {
    if (comment.empty()) break;  // an empty entry ends the table
    if (starts_ignoring_case(description, comment)) return false;
  }
  return true;
}

// One pass rather than a search from the head per removed entry.
void delete_nonsens(EntryList& work) {
  work.remove_if([](const file_entry& e) { return e.kill == 0; });
}

void restore_delete(EntryList& work) {
  for (file_entry& e : work)
    if (e.kill == 1) e.kill = 0;
}

std::uint64_t search_tarnel_list(const std::string& OUTfile, EntryList& work) {
  const std::string path = fancy(OUTfile);
  host::TextReader in;
  if (!in.open(host::resolve(path))) fail(format("\nCannot open '%s' Input-File\n", path.c_str()));
  say("\n");

  std::int16_t area = 0;
  std::uint64_t lines = 0, found = 0;
  std::string line;
  while (in.read_piece(line, kReportPiece)) {
    say_line_count(++lines);
    switch (line[0]) {
      case ' ':
      case '\n':
      case list::kBoxTop:
      case list::kBoxBottom:
        continue;
      case list::kBoxMiddle:
        area = list::area_number(line);
        continue;
      default:
        break;
    }
    file_entry entry;
    entry.area = area;
    entry.name = copy_filename(line);
    // Neither can name a file of the board: a separator or text line, a file
    // line outside any area. Without an entry they cannot take a description.
    if (entry.name.size() > kMaxName) {
      sayf("\nSkipping %s - not a file name\n", shown(entry.name).c_str());
      continue;
    }
    if (area < 1 || area > AreaTable::kAreas) {
      sayf("\nSkipping %s - area %d does not exist\n", shown(entry.name).c_str(), area);
      continue;
    }
    say_found(++found);
    try {
      dl_store(work, std::move(entry));
    } catch (const std::bad_alloc&) {
      fail("\nOut of memory\n");
    }
  }
  // A report read only in part would leave files out without a word.
  if (in.failed()) fail(format("\nCannot read '%s' Input-File\n", path.c_str()));
  in.close();
  return found;
}

std::uint64_t adopt_from_lists(const std::vector<std::string_view>& lists, const ForeignSearch& search,
                               EntryList& work, std::uint64_t found) {
  WorkIndex index(work, search.noext);
  std::uint64_t adopted = 0, lines = 0;
  host::TextReader in;
  std::string line;
  for (std::string_view name : lists) {
    const std::string path = fancy(std::string(name));
    if (!in.open(host::resolve(path))) {
      sayf("\nCannot open %s", path.c_str());
      say("\nTrying next if available");
      continue;
    }
    sayf("\nSearching in list %s\n", path.c_str());
    while (in.read_piece(line, kForeignPiece)) {
      say_line_count(++lines);
      if (passed_over(line[0])) continue;
      if (search.noext && !is_extension_allowed(line, search.pack)) continue;
      file_entry* entry = index.match(line);
      if (!entry) continue;
      std::string_view description = description_of(line);
      if (!is_really_describe(description, search.adopt)) continue;
      entry->description = description;
      entry->kill = 1;
      say_found(++adopted);
    }
    if (in.failed()) sayf("\nCannot read all of %s", path.c_str());
    in.close();
    if (adopted >= found) break;
  }
  return adopted;
}

std::optional<std::size_t> search_foreign_list(const Config& cfg, bool noext, EntryList& work,
                                               std::uint64_t found, const AreaTable& areas, EntryList& moved) {
  const ForeignSearch search{active(cfg.ADOPT), active(cfg.PACK), noext};
  if (adopt_from_lists(active(cfg.INLIST), search, work, found) == 0) return std::nullopt;
  delete_nonsens(work);
  restore_delete(work);
  return process_files_bbs(work, areas, moved);
}

int run_foreign_list_mode(TarnelerRun& run) {
  EntryList work;
  const std::string& report = run.cfg.OUTfile;
  say("\nWorking from foreign list(s)");
  sayf("\nI hope I'll find some entrys for %s", report.c_str());
  sayf("\nReading %s", report.c_str());
  const std::uint64_t found = search_tarnel_list(report, work);
  if (found == 0)
    return finish(format("\nNo files in %s found - nothing to do!\n\n", fancy(report).c_str()), 0);
  auto written = search_foreign_list(run.cfg, run.opts.noext, work, found, run.sys.files_ra, run.moved);
  if (!written) return finish("\nNothing found in List(s)", 0);
  // Code 1 tells the batch file that files.bbs changed; areas without a directory change nothing.
  return finish("\nprocess complete\n", *written > 0 ? 1 : 0);
}
