// SPDX-License-Identifier: GPL-2.0-or-later
// Applying the work list to the areas' files.bbs and to the files on disk.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/config.h"
#include "common/system_files.h"
#include "host/dos_name_cache.h"
#include "tarneler/apply/file_entry.h"

// A line matches a file name when it begins with the name (case ignored for
// A-Z/a-z) and the name is followed by a blank, a tab, the line feed or the
// end of the text: PROG.C does not match the line of PROG.COM. A line that
// begins with a name in double quotes ("my file.zip" ...) matches that name
// alone; a name with a blank or a quote matches only such a line.
bool line_matches(std::string_view line, std::string_view name);
// The same, the name spelled exactly so in the line.
bool line_names_exactly(std::string_view line, std::string_view name);

// The line written for a file: "%-12s %s\n", the name as written_name()
// gives it (in quotes when it holds a blank or a quote), a longer one whole.
std::string files_bbs_line(std::string_view name, std::string_view description);

// How the first line of a file ends: a bare LF (sysops on Linux keep their
// files.bbs so), CR LF (or a bare CR: DOS text), or not at all (no file, an
// empty one, one line without its end).
enum class LineEnds { None, LF, CRLF };
LineEnds line_ends_of(const std::string& host_path);
// True when the file's lines end in a bare LF: it is written in that form.
bool first_line_ends_in_lf(const std::string& host_path);

// How a files.bbs made anew ends its lines, over a whole run: as the LineEnds
// keyword says; else LF when every files.bbs read so far ends its lines so,
// CR LF when every one does; else (none read, or both kinds) LF in an area of
// an Area line, CR LF in one of FILES.RA.
struct NewListEnds {
  std::optional<bool> lf_setting;  // LineEnds LF (true) or CRLF (false)
  std::size_t lf = 0, crlf = 0;  // files.bbs read so far, by their line ends
  void read(LineEnds ends);
  bool lf_for(bool area_line) const;
};

// A continuation line in the board's form: the blanks, the mark, one blank
// and the text; the blanks and the mark alone for an empty text. A form
// without a mark gives the blanks and the text as it stands.
std::string continuation_line(const ContinuationForm& form, std::string_view text);

// The text of a continuation line of another board's list: behind its blanks,
// behind one mark (any of `marks`) and the blanks after it, trimmed, without
// the line feed.
std::string continued_text(std::string_view line, std::string_view marks);

// The DOS path of an area's files.bbs (C:\Files\Games\Files.Bbs); nothing when
// the area has no directory.
std::optional<std::string> files_bbs_path(const AreaTable& areas, int area);

// The host file of the files.bbs at `dos_path`: the existing one in whatever
// case; a new one named files.bbs when no name in the directory holds an
// upper-case letter A-Z, else FILES.BBS, as a DOS board spells it.
std::string files_bbs_host_path(const std::string& dos_path);
// The same through `names`, which knows what its unit plans to add and take away.
std::string files_bbs_host_path(const std::string& dos_path, host::NameCache& names);
// The host path of a files.bbs made anew at `host_path`, spelled by the names
// its directory holds now in `names`.
std::string new_files_bbs_name(const std::string& host_path, host::NameCache& names);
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
