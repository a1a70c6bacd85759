// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarnel/area_report.h"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "common/console.h"
#include "common/counters.h"
#include "common/escaped.h"
#include "common/failure_reason.h"
#include "common/file_name.h"
#include "common/fatal.h"
#include "common/list_format.h"
#include "common/text.h"
#include "host/attributes.h"
#include "host/dir_reads.h"
#include "host/dos_dir.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"
#include "host/file_writer.h"
#include "host/text_reader.h"

namespace {

// A file of an area's directory; its size and date are read only once it is reported.
struct AreaFile {
  std::string name;       // as it stands in the directory
  std::string host_path;
  bool looked = false, there = false, regular = false;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;

  // Stats the file once (through a link); false when it is not there.
  bool look() {
    if (looked) return there;
    looked = true;
    struct stat st;
    there = stat(host_path.c_str(), &st) == 0;
    if (!there) return false;
    regular = S_ISREG(st.st_mode);
    size = std::uint64_t(st.st_size);
    mtime = std::int64_t(st.st_mtime);
    return true;
  }
};

bool is_files_bbs(std::string_view name) { return equal_ignoring_case(name, "FILES.BBS"); }

// The files.bbs as resolve() gives it, from the one reading of the
// directory: the entry spelled exactly so, else the first spelling in byte
// order, whatever it is (one that is no file fails to open).
std::string_view files_bbs_spelling(const std::vector<host::DirEntry>& entries) {
  std::string_view list_name;
  for (const host::DirEntry& e : entries) {
    if (!is_files_bbs(e.name)) continue;
    if (e.name == "FILES.BBS") return e.name;
    if (list_name.empty() || e.name < list_name) list_name = e.name;
  }
  return list_name;
}

// Every spelling of files.bbs in the directory, in byte order.
std::vector<std::string_view> files_bbs_spellings(const std::vector<host::DirEntry>& entries) {
  std::vector<std::string_view> lists;
  for (const host::DirEntry& e : entries)
    if (is_files_bbs(e.name)) lists.push_back(e.name);
  std::sort(lists.begin(), lists.end());
  return lists;
}

// The area's directory with its separator, ready for a name behind it.
std::string with_separator(const std::string& dir) {
  const char separator = dir.front() == '/' ? '/' : '\\';
  return dir.back() == '/' || dir.back() == '\\' ? dir : dir + separator;
}

// The report file and its counters over all areas of one run.
class AreaReport {
 public:
  AreaReport(const Config& cfg, const AreaTable& areas, bool every_file)
      : cfg_(cfg), areas_(areas), every_file_(every_file), adopt_(active(cfg.ADOPT)),
        report_(host::resolve(cfg.OUTfile)), sets_(cfg.area_sets()), report_set_(sets_.report()) {
    if (!out_.replace(report_))
      fail(format("\n\nCannot write '%s' Output-File: %s\n", shown_path(cfg.OUTfile).c_str(),
                  failure_reason(cfg.OUTfile, out_.error()).c_str()));
  }

  void area(int number) {
    const std::string& dir = areas_.directory(number);
    if (dir.empty()) return;
    const std::string base = with_separator(dir);
    std::string host_dir = host::NameCache().directory(base);
    if (host_dir.empty() || host_dir.back() != '/') host_dir += '/';
    std::vector<host::DirEntry> entries;
    int error = 0;
    area_counted_ = false;
    if (!host::read_entries(host_dir, entries, error)) {
      sayf("\nCannot read the directory %s of area %d - passed over\n", shown_path(dir).c_str(), number);
      ++result_.unreadable;
      return;
    }
    // Which of two files.bbs the board reads cannot be told: the area waits for the sysop.
    if (const std::vector<std::string_view> lists = files_bbs_spellings(entries); lists.size() > 1) {
      std::string shown_dir = shown_path(dir);
      if (shown_dir.size() > 1 && (shown_dir.back() == '/' || shown_dir.back() == '\\')) shown_dir.pop_back();
      sayf("\nArea %d: %s holds two files.bbs (%s, %s) - passed over", number, shown_dir.c_str(),
           shown(lists[0]).c_str(), shown(lists[1]).c_str());
      return;
    }
    const std::string_view list_name = files_bbs_spelling(entries);
    std::vector<AreaFile> files = area_files(entries, host_dir);
    std::vector<bool> listed(files.size(), false);

    box_written_ = false;
    if (every_file_) write_box(number);
    const std::string list_host = host_dir + std::string(list_name.empty() ? "FILES.BBS" : list_name);
    report_listed(number, base + "FILES.BBS", list_host, files, listed);
    // A file without a line is as undescribed as one with a placeholder.
    const std::string_view placeholder = adopt_.empty() ? std::string_view() : adopt_.front();
    for (std::size_t i = 0; i < files.size(); ++i)
      if (!listed[i]) write_file(number, files[i].name, &files[i], placeholder, false);
  }

  Extracted finish() {
    if (!out_.commit())
      fail(format("\n\nCannot write '%s' Output-File: %s\n", shown_path(cfg_.OUTfile).c_str(),
                  failure_reason(cfg_.OUTfile, out_.error()).c_str()));
    return result_;
  }

 private:
  // The regular files of the area's directory (through links), in the
  // order of their names.
  std::vector<AreaFile> area_files(const std::vector<host::DirEntry>& entries, const std::string& host_dir) const {
    std::vector<AreaFile> files;
    for (const host::DirEntry& e : entries) {
      // A hidden name, a directory, a pipe or a device is no file of the area;
      // only what the directory does not tell is looked at.
      if (e.name.starts_with('.') || is_files_bbs(e.name)) continue;
      AreaFile f{e.name, host_dir + e.name};
      if (f.host_path == report_) continue;  // never the report itself (refused among the areas at the start)
      if (e.type == DT_LNK || e.type == DT_UNKNOWN) {
        if (!f.look()) continue;  // a dangling link is no entry
        if (!f.regular) continue;
      } else if (e.type != DT_REG) {
        continue;
      }
      files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(),
              [](const AreaFile& a, const AreaFile& b) { return host::name_before(a.name, b.name); });
    return files;
  }

  // Reports the lines of the area's files.bbs that are still placeholders
  // (every line in single-area mode) and marks the files they name as listed.
  void report_listed(int number, const std::string& list_path, const std::string& list_host,
                     std::vector<AreaFile>& files, std::vector<bool>& listed) {
    // Lines name files as DOS does, whatever their case.
    std::unordered_map<std::string, std::vector<std::size_t>> by_name;
    for (std::size_t i = 0; i < files.size(); ++i) by_name[upper_ascii(files[i].name)].push_back(i);
    host::TextReader in;
    if (!in.open(list_host, host::TextReader::Rules::Lines)) {
      if (host::name_exists(list_host))
        fail(format("\n\nCannot open '%s'Input-File: %s\n", shown_path(list_path).c_str(),
                    failure_reason(list_path, in.error()).c_str()));
      return;
    }
    std::string_view line;
    while (in.read_line(line, spill_, std::string::npos)) {
      say_line_count(++lines_);
      if (line.ends_with('\n')) line.remove_suffix(1);
      // Empty lines and continuation lines belong to no file of their own.
      if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;
      if (every_file_ && line[0] == '-') continue;  // a separator, as the list's single-area mode has it
      // A quoted name is the line's name, its description behind the quotes.
      const std::size_t field = name_field_length(line);
      const std::string name = line.starts_with('"') ? leading_name(line) : std::string(line.substr(0, field));
      std::string_view description = skip(line.substr(field));
      AreaFile* file = listed_file(areas_.long_names(number), name, by_name, files, listed);
      std::string_view proper = description.starts_with('[') ? list::description_behind_counter(description)
                                                              : description;
      if (every_file_ || list::has_adopt_comment(proper, adopt_)) write_file(number, name, file, description, true);
    }
    if (in.failed())
      fail(format("\n\nCannot read '%s' Input-File: %s\n", shown_path(list_path).c_str(),
                  failure_reason(list_path, in.error()).c_str()));
  }

  // The file a line of files.bbs names, marked listed; nothing for none on
  // disk. In a long-name area the file spelled so, and only when none is,
  // those that differ from it in case: each of two such files is reported
  // by its own line, or as a file without one.
  static AreaFile* listed_file(bool long_names, const std::string& name,
                               const std::unordered_map<std::string, std::vector<std::size_t>>& by_name,
                               std::vector<AreaFile>& files, std::vector<bool>& listed) {
    const auto on_disk = by_name.find(upper_ascii(name));
    if (on_disk == by_name.end()) return nullptr;
    AreaFile* file = nullptr;
    for (std::size_t i : on_disk->second)
      if (files[i].name == name) file = &files[i];
    if (long_names && file) {
      listed[std::size_t(file - files.data())] = true;
      return file;
    }
    for (std::size_t i : on_disk->second) {
      listed[i] = true;
      if (!file) file = &files[i];
    }
    return file;
  }

  void write_box(int number) {
    out_.text("\n");
    // The box in the report's set, as the report from a list has it. The name
    // is the configuration's, in the board's set; in UTF-8 it is drawn whole
    // (a Cyrillic letter's lead byte is a box byte of code page 437).
    if (report_set_ == Charset::Utf8) {
      std::string name = areas_.name(number);
      if (sets_.board() != Charset::Utf8) name = converters_.convert(name, sets_.board(), Charset::Utf8);
      else if (!is_utf8(name)) name = converters_.convert(name, Charset::CP437, Charset::Utf8);
      out_.text(list::area_box_utf8(number, name));
    } else {
      out_.text(list::box_line_for(list::area_box(number, areas_.name(number)), false));
    }
    out_.text("\n");
    box_written_ = true;
  }

  void write_file(int number, std::string_view name, AreaFile* file, std::string_view description,
                  bool listed_name) {
    // A line feed in a name would forge a line of the report, an ESC or a BEL act on the sysop's terminal.
    if (has_control_byte(name)) {
      sayf("\nFile %s of area %d has a control byte in its name - passed over\n", escaped(name).c_str(), number);
      return;
    }
    // Size and date only for the files reported; one that went since the
    // directory was read is no file of the area, its line's file is missing.
    if (file && !file->look()) {
      if (!listed_name) return;
      file = nullptr;
    }
    if (!box_written_) write_box(number);
    say_found(++result_.found);
    if (!area_counted_) ++result_.areas;
    area_counted_ = true;
    std::string line = file ? report_file_line(name, &file->size, std::time_t(file->mtime), description)
                            : report_file_line(name, nullptr, 0, description);
    // A zero byte would end the text of the report message for the sysop's reader.
    std::replace(line.begin(), line.end(), '\0', ' ');
    // Each area's lines in the report's set.
    if (const Charset set = sets_.of(number); set != report_set_) line = converters_.convert(line, set, report_set_);
    out_.text(line);
  }

  const Config& cfg_;
  const AreaTable& areas_;
  const bool every_file_;
  const std::vector<std::string_view> adopt_;
  const std::string report_;  // host path of the report file
  const AreaCharsets sets_;
  const Charset report_set_;  // the board's, or UTF-8 for areas of several sets
  Converters converters_;
  host::FileWriter out_;
  std::string spill_;
  bool box_written_ = false;
  bool area_counted_ = false;
  std::uint64_t lines_ = 0;
  Extracted result_;
};

}  // namespace

std::string report_file_line(std::string_view name, const std::uint64_t* size, std::time_t date,
                             std::string_view description) {
  std::string size_text = "missing", date_text;
  if (size) {
    size_text = *size <= 99999999 ? std::to_string(*size) : std::to_string((*size + 1023) / 1024) + "k";
    std::tm t{};
    if (localtime_r(&date, &t))
      date_text = format("%02d-%02d-%02d", t.tm_mon + 1, t.tm_mday, (t.tm_year % 100 + 100) % 100);
  }
  const std::string written = written_name(name);
  return format("%-12s %8s %8s ", written.c_str(), size_text.c_str(), date_text.c_str()) + std::string(description) +
         "\n";
}

Extracted search_areas(const Config& cfg, const AreaTable& areas) {
  AreaReport report(cfg, areas, false);
  for (int n = 1; n <= areas.last(); ++n) report.area(n);
  return report.finish();
}

Extracted search_one_area(const Config& cfg, const AreaTable& areas, std::int16_t area) {
  AreaReport report(cfg, areas, true);
  if (areas.directory(area).empty()) sayf("\nArea %d has no directory", area);
  report.area(area);
  return report.finish();
}
