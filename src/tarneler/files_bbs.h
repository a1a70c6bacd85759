// Applying the work list to the areas' files.bbs and to the files on disk.
#pragma once

#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/system_files.h"
#include "tarneler/file_entry.h"

// One line of a files.bbs in memory: the whole line as read, with its line
// feed when it has one, however long it is.
struct bbs_line {
  std::string text;
};

// A line matches a file name when it begins with the name (case ignored for
// A-Z/a-z) and the name is followed by a blank, a tab, the line feed or the
// end of the text: PROG.C does not match the line of PROG.COM.
bool line_matches(std::string_view line, std::string_view name);

// The line written for a file: "%-12.12s %s\n".
std::string files_bbs_line(std::string_view name, std::string_view description);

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

// The lines of one files.bbs in file order, indexed by the name each line
// begins with, so that an entry finds its lines without a walk of the file.
// With `same_spelling` a line matches only when the name is spelled exactly
// so in it: the area holds files whose names differ only in case.
class LineList {
 public:
  using Lines = std::list<bbs_line>;

  // Reads the file (a bare CR ends a line as LF and CR LF do); false when it
  // cannot be opened or read.
  bool read_host_file(const std::string& host_path);
  // Replaces the file whole with the lines, in DOS text; the old file stays
  // as it was when anything fails, and the run ends with the message, which
  // names the file as `shown`.
  void write_host_file(const std::string& host_path, const std::string& shown) const;

  void store(std::string text);  // appends a line as it is
  void add_files_bbs_line(std::string_view name, std::string_view description);
  // Replaces every line that matches the name, each keeping its download
  // counter; adds nothing when none does. Gives the first such line as it was.
  std::optional<std::string> change_line(std::string_view name, std::string_view description,
                                         bool same_spelling = false);
  // The first line that matches the name, or nothing.
  const bbs_line* find(std::string_view name, bool same_spelling = false);
  // Removes the first line that matches the name, if any, and gives it.
  std::optional<std::string> delete_orphan(std::string_view name, bool same_spelling = false);
  // The line of a file that arrives: in place of the first line of its name
  // (a line without its file), else at the end.
  void put_arrival(std::string_view name, std::string_view description);
  // Gives the last line its line feed when the file ended without one.
  void end_last_line();
  void free_memory();

  const Lines& lines() const { return lines_; }
  bool same_lines(const LineList& other) const;

 private:
  using Index = std::unordered_map<std::string, std::vector<Lines::iterator>>;
  void reindex();
  std::vector<Lines::iterator> matching(std::string_view name, bool same_spelling);

  Lines lines_;
  Index index_;  // folded leading name -> its lines in file order
};

// How a work list is applied to the board. Each work list is one unit: it is
// planned whole, the plan is put into the journal, then carried out; a run
// that is stopped halfway leaves the journal for the next run to finish.
struct JournalFile {
  std::string host;   // host path
  std::string shown;  // DOS path, as the console shows it
};
struct ApplyContext {
  JournalFile journal;
  std::string what;         // the reply or the report as the console shows it
  std::string reply;        // host path of the reply marked received when all is done; empty: none
  bool kill_reply = false;  // -K: the reply is deleted after it is marked
  bool dry_run = false;     // show the plan and change nothing
  ReplyNotes notes{};       // what the reply's text left undone, for its receipt
  std::string receipt{};    // the order of the reply's receipt (receipt.h); empty: none
};

// Applies the work list: new descriptions replace lines, deleted files lose
// theirs, moved files take their lines to their target areas. Entries that
// cannot be carried out are refused one by one; a files.bbs that cannot be
// written ends the run before anything changed. Gives the number of files.bbs
// written (in a dry run: that would be written).
std::size_t process_files_bbs(const EntryList& work, const AreaTable& areas, const ApplyContext& how);
