// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarnel/extraction.h"

#include <algorithm>
#include <optional>
#include <string>

#include "common/console.h"
#include "common/counters.h"
#include "common/escaped.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/list_format.h"
#include "common/long_lines.h"
#include "common/text.h"
#include "host/file_moves.h"
#include "host/file_writer.h"
#include "host/line_filter.h"
#include "host/text_reader.h"
#include "host/dos_path.h"

namespace {

// The file list and the report file of one extraction, with its progress line.
class Extraction {
 public:
  explicit Extraction(const Config& cfg) : cfg_(cfg), sets_(cfg.area_sets()), report_set_(sets_.report()) {
    const std::string list = host::resolve(cfg.XLISTfile), report = host::resolve(cfg.OUTfile);
    if (!in_.open(list))
      fail(format("\n\nCannot open '%s'Input-File: %s\n", shown_path(cfg.XLISTfile).c_str(),
                  open_failure_reason(cfg.XLISTfile, in_, "list").c_str()));
    // The board's file list belongs to the board software: the report must never replace it.
    if (host::same_file(list, report))
      fail(format("\n\nOutput-File '%s' is the Input-File\n", shown_path(cfg.OUTfile).c_str()));
    if (!out_.replace(report))
      fail(format("\n\nCannot write '%s' Output-File: %s\n", shown_path(cfg.OUTfile).c_str(),
                  failure_reason(cfg.OUTfile, out_.error()).c_str()));
  }

  // The next whole line, however long: a line read in pieces would be judged
  // and written piece by piece, and a picked piece without its line end would
  // glue the next picked line to it in the report.
  // The view lasts until the next line is read.
  bool next(std::string_view& line) {
    if (!in_.read_line(line, spill_, std::string::npos)) return false;
    say_line_count(++lines_);
    long_lines_.after_read(lines_);
    if (!line.empty() && list::leading(line) == list::kBoxMiddle) result_.area_header = true;
    return true;
  }

  // The same, passing over the lines before it that `filter` leaves out;
  // they are counted all the same, each on the progress line.
  bool next_after(const host::LineFilter& filter, std::string_view& line) {
    // Without a counter shown, the lines passed over are not counted either.
    for (std::size_t passed = in_.skip_lines(filter, !quiet()); passed > 0; --passed) say_line_count(++lines_);
    return next(line);
  }

  // The box in the report's character set, whichever form the list drew it
  // in; the lines below it are of its area, in that area's set.
  void write_box(const std::string& top, const std::string& middle, const std::string& bottom) {
    area_set_ = sets_.of(list::area_number(middle));
    out_.text("\n");
    write(list::box_line_in(top, area_set_, report_set_, converters_));
    write(list::box_line_in(middle, area_set_, report_set_, converters_));
    write(list::box_line_in(bottom, area_set_, report_set_, converters_));
    out_.text("\n");
    box_counted_ = false;
  }

  // An empty line keeps the list's layout in the report but is no file.
  void write_empty_line(std::string_view line) { write(line); }

  // A middle line too short for the description column still opens its
  // area: passed over, it would put the area's files under the box before
  // it, or leave them out before the first one. Said with its line number.
  void say_short_box_line(std::string_view middle) {
    sayf("\nThe box line %llu of %s is too short to hold its area's number and name - read as area %d\n",
         static_cast<unsigned long long>(lines_), shown_path(cfg_.XLISTfile).c_str(), list::area_number(middle));
  }

  // A file line whose name holds a control byte: said, and left out of the
  // report, where an ESC or a BEL would act on the sysop's terminal.
  bool name_holds_control_byte(std::string_view line, const std::string& middle) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    const std::string_view name = line.substr(0, line.size() - nskip(line).size());
    if (!has_control_byte(name)) return false;
    sayf("\nFile %s of area %d has a control byte in its name - passed over\n", escaped(name).c_str(),
         list::area_number(middle));
    return true;
  }

  void write_file_line(std::string_view line) {
    say_found(++result_.found);
    if (!box_counted_) ++result_.areas;
    box_counted_ = true;
    if (area_set_ == report_set_) return write(line);
    write(converters_.convert(line, area_set_, report_set_));
  }

  Extracted finish() {
    if (in_.failed())
      fail(format("\n\nCannot read '%s' Input-File: %s\n", shown_path(cfg_.XLISTfile).c_str(),
                  failure_reason(cfg_.XLISTfile, in_.error()).c_str()));
    in_.close();
    if (!out_.commit())
      fail(format("\n\nCannot write '%s' Output-File: %s\n", shown_path(cfg_.OUTfile).c_str(),
                  failure_reason(cfg_.OUTfile, out_.error()).c_str()));
    return result_;
  }

 private:
  // A zero byte ends the text of a netmail message for the sysop's reader:
  // the rest of the report would be hidden behind it.
  void write(std::string_view line) {
    if (line.find('\0') == std::string_view::npos) return out_.text(line);
    std::string blanked(line);
    std::replace(blanked.begin(), blanked.end(), '\0', ' ');
    out_.text(blanked);
  }

  const Config& cfg_;
  const AreaCharsets sets_;
  const Charset report_set_;   // the board's, or UTF-8 for areas of several sets
  Charset area_set_ = Charset::CP437;  // the set of the area whose box was written last
  Converters converters_;
  host::TextReader in_;
  LongLineNote long_lines_{in_, shown_path(cfg_.XLISTfile)};
  host::FileWriter out_;
  std::string spill_;  // a line that cannot be given where it stands in the reader
  std::uint64_t lines_ = 0;
  Extracted result_;
  bool box_counted_ = true;  // the last box written has a file line below it
};

}  // namespace

Extracted search_xlist(const Config& cfg) {
  Extraction run(cfg);
  const auto adopt = active(cfg.ADOPT);
  std::string top, middle, bottom;
  std::string_view line;
  bool middle_seen = false, box_written = false;
  // A line that begins with no box character and holds no adopt comment
  // anywhere changes nothing here: such lines are passed over unread (only
  // counted), so that a long list is read at the pace of a search.
  const host::LineFilter filter(adopt);
  while (run.next_after(filter, line)) {
    if (line.empty() || line[0] == ' ') continue;
    const bool is_short = line.size() < list::kDescriptionColumn;
    const char kind = list::leading(line);
    if (is_short && kind != list::kBoxTop && kind != list::kBoxMiddle && kind != list::kBoxBottom) continue;
    if (is_short && kind == list::kBoxMiddle) run.say_short_box_line(line);
    switch (kind) {
      case list::kBoxTop: top = line; box_written = false; continue;
      case list::kBoxMiddle: middle = line; middle_seen = true; box_written = false; continue;
      case list::kBoxBottom: bottom = line; box_written = false; continue;
      default: break;
    }
    if (!middle_seen) continue;
    if (!list::has_adopt_comment(list::description_of(line), adopt)) continue;
    if (run.name_holds_control_byte(line, middle)) continue;
    if (!box_written) {
      run.write_box(top, middle, bottom);
      box_written = true;
    }
    run.write_file_line(line);
  }
  return run.finish();
}

Extracted search_area(const Config& cfg, std::int16_t area) {
  Extraction run(cfg);
  std::string top, middle, bottom;
  std::string_view line;
  while (run.next(line)) {
    switch (list::leading(line)) {
      case list::kBoxTop: top = line; continue;
      case list::kBoxMiddle: middle = line; continue;
      case list::kBoxBottom: bottom = line; break;
      default: continue;
    }
    // A box is complete: is it the chosen area's?
    if (list::area_number(middle) != area) continue;
    run.write_box(top, middle, bottom);
    while (run.next(line)) {
      if (line.find_first_not_of("\r\n") == std::string_view::npos) {
        run.write_empty_line(line);
        continue;
      }
      if (line[0] == ' ' || line[0] == '-') continue;
      if (list::leading(line) == list::kBoxTop) break;  // the next area begins
      if (run.name_holds_control_byte(line, middle)) continue;
      run.write_file_line(line);
    }
    break;
  }
  return run.finish();
}
