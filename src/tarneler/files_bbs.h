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

// The lines of one files.bbs in file order, indexed by the name each line
// begins with, so that an entry finds its lines without a walk of the file.
class LineList {
 public:
  using Lines = std::list<bbs_line>;

  // Reads the file; false when it cannot be opened or read.
  bool read_files_bbs(const std::string& dos_path);
  // Replaces the file whole with the lines; the old file stays as it was when
  // anything fails, and the run ends with the message.
  void write_files_bbs(const std::string& dos_path) const;

  void store(std::string text);  // appends a line as it is
  void add_files_bbs_line(std::string_view name, std::string_view description);
  // Replaces every line that matches the name; adds nothing when none does.
  void change_line(std::string_view name, std::string_view description);
  // The first line that matches the name, or nothing.
  const bbs_line* find(std::string_view name) const;
  // Removes the first line that matches the name, if any.
  void delete_orphan(std::string_view name);
  // Gives the last line its line feed when the file ended without one.
  void end_last_line();
  void free_memory();

  const Lines& lines() const { return lines_; }

 private:
  using Index = std::unordered_map<std::string, std::vector<Lines::iterator>>;
  void reindex();

  Lines lines_;
  Index index_;  // folded leading name -> its lines in file order
};

// Walks the work list in runs of one area: new descriptions replace lines,
// deleted and moved files lose theirs; moved files are moved on disk, their
// entries take the target area and a copy goes into `moved`.
// Gives the number of files.bbs written.
std::size_t process_files_bbs(EntryList& work, const AreaTable& areas, EntryList& moved);

// Appends the lines of the moved files to their target areas' files.bbs. The
// entries of each target area leave `moved` as that area is taken up, so that
// a run ending in failure can hand the rest over again and no line is added
// twice.
void update_files_bbs(EntryList& moved, const AreaTable& areas);
