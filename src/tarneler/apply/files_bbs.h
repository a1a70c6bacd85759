// Applying the work list to the areas' files.bbs and to the files on disk.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/config.h"
#include "common/system_files.h"
#include "tarneler/apply/file_entry.h"

// One line of a files.bbs in memory: the whole line as read, with its line
// feed when it has one, however long it is.
struct bbs_line {
  // Made from a line's text, also where a range of texts is inserted (a
  // compiler without C++20's parenthesised aggregate initialisation needs it).
  bbs_line() = default;
  bbs_line(std::string line) : text(std::move(line)) {}
  std::string text;
};

// A line matches a file name when it begins with the name (case ignored for
// A-Z/a-z) and the name is followed by a blank, a tab, the line feed or the
// end of the text: PROG.C does not match the line of PROG.COM.
bool line_matches(std::string_view line, std::string_view name);

// The line written for a file: "%-12.12s %s\n".
std::string files_bbs_line(std::string_view name, std::string_view description);

// True when the first line of the file ends in a bare LF: the file is written
// in that form (sysops on Linux keep their files.bbs so). CR LF (or a bare
// CR) first, or no file, gives DOS text.
bool first_line_ends_in_lf(const std::string& host_path);

// A continuation line in the board's form: the blanks, the mark, one blank
// and the text; the blanks and the mark alone for an empty text.
std::string continuation_line(const ContinuationForm& form, std::string_view text);

// The text of a continuation line of another board's list: behind its blanks,
// behind one mark (any of `marks`) and the blanks after it, trimmed, without
// the line feed.
std::string continued_text(std::string_view line, std::string_view marks);

// The DOS path of an area's files.bbs (C:\Files\Games\Files.Bbs); nothing when
// the area has no directory.
std::optional<std::string> files_bbs_path(const AreaTable& areas, int area);

// The host file of the files.bbs at `dos_path`: the existing one in whatever
// case, a new one named FILES.BBS, as a DOS board spells it.
std::string files_bbs_host_path(const std::string& dos_path);
// The description a line gets: `description`, behind the download counter
// ("[12]") that the old line carries, if it carries one.
std::string described(std::string_view old_line, std::string_view name, std::string_view description);

// The description part of a line: behind the name and the blanks after it,
// without the line feed.
std::string_view description_part(std::string_view line, std::string_view name);

// True when the file's line in files.bbs still shows the description that a
// report (made from the board's list) shows for it: the same words behind
// any download counter, however the blanks run. A list that cut a long
// description at its width shows its beginning, up to a blank.
bool still_as_reported(std::string_view line, std::string_view name, std::string_view reported);

// Which lines continue the description of the file above them. A file's
// entry is its line and the continuation lines directly below it (or below
// another continuation line): a line that begins with a blank or a tab. With
// marks (ContinuationMarks |+) only such a line whose first character other
// than a blank is one of the marks continues; other blank-led lines are the
// board's comment lines and belong to no file.
struct ContinuationRule {
  std::string marks;  // empty: every blank-led line continues
  bool continues(std::string_view line) const;
};

// The lines of one files.bbs in file order, indexed by the name each line
// begins with, so that an entry finds its lines without a walk of the file.
// With `same_spelling` a line matches only when the name is spelled exactly
// so in it: the area holds files whose names differ only in case.
// Every change acts on a file's whole entry (see ContinuationRule).
class LineList {
 public:
  using Lines = std::list<bbs_line>;
  using Entry = std::vector<std::string>;  // a file's line, then its continuation lines

  explicit LineList(ContinuationRule rule = {}) : rule_(std::move(rule)) {}
  // The index points into its own list: a copy indexes its lines anew.
  LineList(const LineList& other) : rule_(other.rule_), lines_(other.lines_) { reindex(); }
  LineList& operator=(const LineList& other) {
    if (this != &other) {
      rule_ = other.rule_;
      lines_ = other.lines_;
      arrivals_.reset();
      reindex();
    }
    return *this;
  }
  LineList(LineList&&) = default;
  LineList& operator=(LineList&&) = default;

  // Reads the file (a bare CR ends a line as LF and CR LF do); false when it
  // cannot be opened or read, and then `why` (when given) holds the system's
  // error number.
  struct ReadFailure {
    int error = 0;
  };
  bool read_host_file(const std::string& host_path, ReadFailure* why = nullptr);
  // Replaces the file whole with the lines, in DOS text; the old file stays
  // as it was when anything fails, and the run ends with the message, which
  // names the file as `shown`.
  void write_host_file(const std::string& host_path, const std::string& shown) const;

  void store(std::string text);  // appends a line as it is
  void add_files_bbs_line(std::string_view name, std::string_view description);
  // Replaces the entry of every line that matches the name by one line, which
  // keeps the download counter of the old one, and the continuation lines
  // `further` (whole lines, as written) below it; adds nothing when none does.
  // Gives the first such entry as it was.
  std::optional<Entry> change_line(std::string_view name, std::string_view description, bool same_spelling = false,
                                   const std::vector<std::string>& further = {});
  // The first line that matches the name, or nothing.
  const bbs_line* find(std::string_view name, bool same_spelling = false);
  // Removes the entry of the first line that matches the name, if any, and gives it.
  std::optional<Entry> delete_orphan(std::string_view name, bool same_spelling = false);
  // The entry of a file that arrives: in place of the entry of the first line
  // of its name (a line without its file), else at the end, in front of the
  // files that arrived before it in this list, so that the file moved last
  // stands first.
  void put_arrival(std::string_view name, const Entry& entry);
  // Gives the last line its line feed when the file ended without one.
  void end_last_line();
  void free_memory();

  const Lines& lines() const { return lines_; }
  bool same_lines(const LineList& other) const;

 private:
  using Index = std::unordered_map<std::string, std::vector<Lines::iterator>>;
  void reindex();
  std::vector<Lines::iterator> matching(std::string_view name, bool same_spelling);
  // The line after the entry that begins at `line`.
  Lines::iterator entry_end(Lines::iterator line);
  // Removes the continuation lines below `line` (they carry no name: the index keeps).
  void drop_continuation(Lines::iterator line);
  void index_line(Lines::iterator line);

  ContinuationRule rule_;
  Lines lines_;
  Index index_;  // folded leading name -> its lines in file order
  std::optional<Lines::iterator> arrivals_;  // the first line of the latest arrival at the end
};
