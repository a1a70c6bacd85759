// SPDX-License-Identifier: GPL-2.0-or-later
// Descriptions of several lines as the board shows them: with
// ContinuationForm, tarneler --archives writes a FILE_ID.DIZ line by line and
// -F takes a foreign entry's continuation lines along, each written in the
// board's own form; without it both write today's one line.
#include <gtest/gtest.h>

#ifdef TARNEL_HAVE_LIBARCHIVE

#include <string>
#include <vector>

#include "archive_writer.h"
#include "board_fixture.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A continuation line: `blanks` blanks, the mark, and the text behind one
// blank; an empty one has no blank behind the mark. Without a mark: the
// blanks and the text.
std::string further(std::size_t blanks, char mark, const std::string& text) {
  if (mark == 0) return std::string(blanks, ' ') + text + "\n";
  return std::string(blanks, ' ') + mark + (text.empty() ? "" : " " + text) + "\n";
}

// One area on drive C: whose files all still say "No description", and the
// report of tarnel -L on them.
class MultilineBoard {
 public:
  explicit MultilineBoard(const std::string& cfg) {
    write_file(t / "FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 240, 1, 0, "Sysop"}));
    write_file(t / "FD/FILES.RA", build_files_ra({"C:\\BBS\\AREA1"}));
    make_dirs(t / "FD/NETMAIL");
    write_file(t / "Tarnel.Cfg",
               dos("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n" + cfg));
  }
  void put(const std::string& name, const std::string& bytes) { write_file(t / ("BBS/AREA1/" + name), bytes); }
  void files_bbs(const std::string& text) { write_file(t / "BBS/AREA1/FILES.BBS", dos(text)); }
  std::string files_bbs() const { return read_file(t / "BBS/AREA1/FILES.BBS"); }
  // What tarnel -L reports from the board's list of all files, which the
  // board software makes from files.bbs, its continuation lines as they are.
  std::string tarnel_report() {
    std::string list = box(1, "Utilities"), bbs = read_file(t / "BBS/AREA1/FILES.BBS");
    for (std::size_t at = 0, end; (end = bbs.find("\r\n", at)) != std::string::npos; at = end + 2) {
      const std::string line = bbs.substr(at, end - at);
      list += line.starts_with(' ') ? line + "\n" : file_line(line.substr(0, 12), line.substr(13));
    }
    write_file(t / "BBS/ALLFILES.LST", dos(list));
    RunResult r = run_program(TARNEL_BIN, {"-L"}, t.path(), {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}});
    EXPECT_EQ(r.code, 1) << r.out;
    return read_file(t / "BBS/UNDESC.TXT");
  }
  void report(const std::vector<std::string>& names) {
    std::string report = box(1, "Utilities");
    for (const std::string& name : names) report += file_line(name, "No description");
    write_file(t / "BBS/UNDESC.TXT", dos("\n" + report));
  }
  RunResult run(const std::vector<std::string>& args) const {
    return run_program(TARNELER_BIN, args, t.path(),
                       {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}});
  }

  TempDir t;
};

struct DizShape {
  const char* name;
  std::string diz;
  std::string one_line;            // without ContinuationForm: today's joined line
  std::vector<std::string> lines;  // with it: the file's line, then the continuation lines
};

std::string numbered(const char* stem, int from, int to, const char* tail) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    char n[8];
    std::snprintf(n, sizeof n, "%02d", i);
    out += std::string(stem) + n + tail + "\r\n";
  }
  return out;
}

std::vector<DizShape> diz_shapes() {
  std::vector<std::string> ten, twelve;
  for (int i = 1; i <= 10; ++i) ten.push_back("L" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " text");
  for (int i = 1; i <= 10; ++i) twelve.push_back("T" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  return {
      {"ONE.ZIP", "Tiny tool 1.0\r\n", "Tiny tool 1.0", {"Tiny tool 1.0"}},
      {"TEN.ZIP", numbered("L", 1, 10, " text"), "L01 text L02 text L03 text L04 text L05 text", ten},
      // DizLines 10 keeps the first ten; the joined line knows no such count.
      {"TWELVE.ZIP", numbered("T", 1, 12, ""), "T01 T02 T03 T04 T05 T06 T07 T08 T09 T10 T11", twelve},
      // Empty lines around go, a run of them inside becomes one; a line of
      // blanks and tabs is empty; blanks inside are folded, those in front
      // of a line's text kept.
      {"EMPTIES.ZIP", "\r\n \r\n  Spaced   out  title \r\n\r\n\r\nBody one\r\n\t\r\nBody two\r\n\r\n\r\n",
       "Spaced out title Body one Body two",
       {"  Spaced out title", "", "Body one", "", "Body two"}},
      // ANSI art: escape sequences and control bytes go, CP437 stays, a line
      // of colours alone is empty, the SAUCE record behind Ctrl-Z is no text.
      {"ANSI.ZIP",
       "\x1B[1;33m\xDC\xDB\xDB\xDC \x1B[0mCOOL\x1B[5C DEMO\x07\r\n\x1B[36m  by the crew \x1B[0m\r\n\x1B[0m\r\n"
       "\x1ASAUCE00 Cool demo",
       "\xDC\xDB\xDB\xDC COOL DEMO by the crew",
       {"\xDC\xDB\xDB\xDC COOL DEMO", "  by the crew"}},
      // Art keeps its alignment: each line's own indent stays.
      {"ART.ZIP", "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF\r\n\xB3 GAME \xB3\r\n \xB3 v2 \xB3\r\n   \xC0\xC4\xC4\xD9\r\n",
       "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF \xB3 GAME \xB3 \xB3 v2 \xB3 \xC0\xC4\xC4\xD9",
       {"\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3 GAME \xB3", " \xB3 v2 \xB3", "   \xC0\xC4\xC4\xD9"}},
      // Each line is cut at a word within DizWidth; a word longer than it at the width.
      {"LONG.ZIP",
       "A very long first line of the description that goes on past the width\r\n"
       "Supercalifragilisticexpialidociouslyextraordinaryword and more\n",
       "A very long first line of the description",
       {"A very long first line of the description", "Supercalifragilisticexpialidociouslyextraordi"}},
  };
}

// Every shape, in one area, under each configuration: byte for byte.
TEST(MultilineCli, ArchivesWriteEachDizLineInTheBoardsForm) {
  const std::vector<DizShape> shapes = diz_shapes();
  struct Form {
    const char* label;
    const char* cfg;
    std::size_t blanks;  // 0: no ContinuationForm
    char mark;
  };
  const Form forms[] = {
      {"one line, as without the keyword", "DizWidth 45\n", 0, 0},
      {"DizLines alone changes nothing", "DizWidth 45\nDizLines 3\n", 0, 0},
      {"PCBoard's bar in column 32", "DizWidth 45\nContinuationForm 31 |\n", 31, '|'},
      {"a short form under marks", "ContinuationMarks |+\nDizWidth 45\ncontinuationform 13 +\nDizLines 10\n", 13, '+'},
      {"indented 33 blanks without a mark", "DizWidth 45\nContinuationForm 33\n", 33, 0},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.label);
    MultilineBoard board(form.cfg);
    std::string before, expected;
    std::vector<std::string> names;
    for (const DizShape& s : shapes) {
      board.put(s.name, archive_of({{"FILE_ID.DIZ", s.diz}, {"PROGRAM.EXE", "MZ"}}));
      names.push_back(s.name);
      char line[80];
      std::snprintf(line, sizeof line, "%-12s ", s.name);
      before += std::string(line) + "No description\n";
      if (form.blanks == 0) {
        expected += std::string(line) + s.one_line + "\n";
        continue;
      }
      expected += std::string(line) + s.lines.front() + "\n";
      // Without a mark an empty line would be blanks alone: it is left out.
      for (std::size_t i = 1; i < s.lines.size(); ++i)
        if (form.mark || !s.lines[i].empty()) expected += further(form.blanks, form.mark, s.lines[i]);
    }
    board.files_bbs("KEEP.ZIP     Described already\n" + before + "LAST.ZIP     Last one\n");
    board.report(names);
    RunResult r = board.run({"--archives"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(board.files_bbs(), dos("KEEP.ZIP     Described already\n" + expected + "LAST.ZIP     Last one\n"))
        << r.out;
    // The change line: the first lines and the number of further lines.
    const std::string change = form.blanks ? "\nArea 1 TEN.ZIP: No description -> L01 text (+9 lines)\n"
                                           : "\nArea 1 TEN.ZIP: No description -> " + shapes[1].one_line + "\n";
    EXPECT_TRUE(holds(r.out, change)) << r.out;
    EXPECT_TRUE(holds(r.out, "\nArea 1 ONE.ZIP: No description -> Tiny tool 1.0\n")) << r.out;

    // Once more: the entries are as the files say, nothing is written.
    RunResult again = board.run({"--archives"});
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_FALSE(holds(again.out, "Saving ")) << again.out;
  }
}

// The exact bytes of one form, written out: no helper between the test and the file.
TEST(MultilineCli, TheFormsBytes) {
  MultilineBoard board("ContinuationForm 4 :\n");
  board.put("ONE.ZIP", archive_of({{"FILE_ID.DIZ", "First\r\n\r\n\r\nSecond\r\n"}}));
  board.files_bbs("ONE.ZIP      No description\n");
  board.report({"ONE.ZIP"});
  RunResult r = board.run({"--archives"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(board.files_bbs(), "ONE.ZIP      First\r\n    :\r\n    : Second\r\n");
}

// DizLines: the most lines kept, from 1 to 50.
TEST(MultilineCli, DizLinesLimitsTheLines) {
  for (int lines : {1, 2, 50}) {
    SCOPED_TRACE(lines);
    MultilineBoard board("ContinuationForm 13 +\nDizLines " + std::to_string(lines) + "\n");
    board.put("MANY.ZIP", archive_of({{"FILE_ID.DIZ", numbered("N", 1, 60, "")}}));
    board.files_bbs("MANY.ZIP     No description\n");
    board.report({"MANY.ZIP"});
    ASSERT_EQ(board.run({"--archives"}).code, 1);
    std::string expected = "MANY.ZIP     N01\n";
    for (int i = 2; i <= lines; ++i) expected += further(13, '+', (i < 10 ? "N0" : "N") + std::to_string(i));
    EXPECT_EQ(board.files_bbs(), dos(expected));
  }
}

// A foreign list of one form adopted into a board of the other: the first
// line and the continuation lines below it, by the board's own rule, written
// in the board's form, in place of the whole old entry.
TEST(MultilineCli, ForeignContinuationLinesAreAdoptedInTheBoardsForm) {
  const std::string bar(31, ' ');
  // PCBoard's form, with a line of blanks and an entry whose comment has no mark.
  const std::string pcboard_list =
      file_line("NEWUTIL.ZIP", "NewUtil 1.0 - sorts directories") + bar + "| by date, size or name\n" + bar + "|\n" +
      bar + "|   Free\x1B[1mware\x07 \n" + bar + "|\n" + file_line("GAME.ZIP", "Space game") + "   (a comment of that list)\n" +
      file_line("SOLO.ZIP", "Alone");
  // The short form, continued by '+'.
  const std::string short_list = file_line("NEWUTIL.ZIP", "NewUtil 1.0 - sorts directories") +
                                 "             + by date, size or name\n             +\n"
                                 "             + Freeware\n" +
                                 file_line("GAME.ZIP", "Space game") + "   (a comment of that list)\n" +
                                 file_line("SOLO.ZIP", "Alone");
  const char* const board_before =
      "NEWUTIL.ZIP  No description\n"
      "             + an old further line\n"
      "PKZIP204.EXE PKZIP 2.04g\n"
      "GAME.ZIP     No description\n"
      "   (checked by the sysop)\n"
      "SOLO.ZIP     No description\n";
  struct Case {
    const char* label;
    const char* cfg;
    const std::string* list;
    std::string after;
    const char* further = " (+3 lines)";  // what the change line says of the new entry
  };
  const Case cases[] = {
      {"PCBoard list into a short-form board with marks", "ContinuationMarks +|\nContinuationForm 13 +\n",
       &pcboard_list,
       "NEWUTIL.ZIP  NewUtil 1.0 - sorts directories\n             + by date, size or name\n             +\n"
       "             + Freeware\nPKZIP204.EXE PKZIP 2.04g\nGAME.ZIP     Space game\n   (checked by the sysop)\n"
       "SOLO.ZIP     Alone\n"},
      // Without a mark the empty line inside goes; the list's marks do not come along.
      {"PCBoard list into a board indented 33 blanks without a mark", "ContinuationForm 33\n", &pcboard_list,
       "NEWUTIL.ZIP  NewUtil 1.0 - sorts directories\n" + further(33, 0, "by date, size or name") +
           further(33, 0, "Freeware") + "PKZIP204.EXE PKZIP 2.04g\nGAME.ZIP     Space game\n" +
           further(33, 0, "(a comment of that list)") + "SOLO.ZIP     Alone\n",
       " (+2 lines)"},
      // Without marks every blank-led line continues: the board's comment
      // goes with the old entry, the list's comment comes with the new one.
      {"short list into a PCBoard board without marks", "ContinuationForm 31 |\n", &short_list,
       "NEWUTIL.ZIP  NewUtil 1.0 - sorts directories\n" + further(31, '|', "by date, size or name") +
           further(31, '|', "") + further(31, '|', "Freeware") + "PKZIP204.EXE PKZIP 2.04g\nGAME.ZIP     Space game\n" +
           further(31, '|', "(a comment of that list)") + "SOLO.ZIP     Alone\n"},
      {"without the keyword: the first line alone", "ContinuationMarks +|\n", &pcboard_list,
       "NEWUTIL.ZIP  NewUtil 1.0 - sorts directories\nPKZIP204.EXE PKZIP 2.04g\nGAME.ZIP     Space game\n"
       "   (checked by the sysop)\nSOLO.ZIP     Alone\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MultilineBoard board(c.cfg);
    board.files_bbs(board_before);
    write_file(board.t / "OTHER.LST", dos("Files of another board\n\n" + *c.list));
    // The report shows each file's first line alone.
    const std::string report = board.tarnel_report();
    EXPECT_TRUE(holds(report, "NEWUTIL.ZIP     12345 11-20-95 No description\r\nGAME.ZIP")) << report;
    EXPECT_FALSE(holds(report, "old further line")) << report;
    EXPECT_FALSE(holds(report, "checked by the sysop")) << report;
    RunResult r = board.run({"-FC:\\OTHER.LST"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(board.files_bbs(), dos(c.after)) << r.out;
    const bool form = std::string(c.cfg).find("Form") != std::string::npos;
    EXPECT_TRUE(holds(r.out, "\nArea 1 NEWUTIL.ZIP: No description (+1 line) -> NewUtil 1.0 - sorts directories" +
                                 std::string(form ? c.further : "") + "\n"))
        << r.out;
  }
}

// Continuation lines go only with a line that is adopted: not with an adopt
// comment, nor with the line of another file, nor across an empty line.
TEST(MultilineCli, OnlyTheAdoptedLineTakesItsContinuationLines) {
  MultilineBoard board("ContinuationForm 13 +\n");
  board.files_bbs("TOOL.ZIP     No description\n");
  write_file(board.t / "FIRST.LST", dos(file_line("TOOL.ZIP", "No description") + "    | under an adopt comment\n" +
                                        file_line("OTHER.ZIP", "Other") + "    | other's line\n"));
  write_file(board.t / "SECOND.LST", dos(file_line("TOOL.ZIP", "Tool 2") + "\t+ its own line\n\n    | not below the line\n"));
  board.report({"TOOL.ZIP"});
  RunResult r = board.run({"-FC:\\FIRST.LST", "-FC:\\SECOND.LST"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(board.files_bbs(), dos("TOOL.ZIP     Tool 2\n             + its own line\n"));
}

// A board in another character set: each line, the first and the further
// ones, is converted from the DIZ's code page 437 or the list's UTF-8; the
// blanks and the mark are the form's.
TEST(MultilineCli, EachLineIsWrittenInTheBoardsCharacterSet) {
  MultilineBoard utf8("Charset UTF-8\nContinuationForm 13 +\n");
  utf8.put("ONE.ZIP", archive_of({{"FILE_ID.DIZ", "Caf\x82 one\r\n\xB3 Stra\xE1" "e\r\n"}}));
  utf8.files_bbs("ONE.ZIP      No description\n");
  utf8.report({"ONE.ZIP"});
  RunResult r = utf8.run({"--archives"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(utf8.files_bbs(), dos("ONE.ZIP      Caf\xC3\xA9 one\n             + \xE2\x94\x82 Stra\xC3\x9F" "e\n"));

  MultilineBoard latin1("Charset LATIN-1\nContinuationForm 13 +\n");
  latin1.files_bbs("TOOL.ZIP     No description\n");
  write_file(latin1.t / "UTF8.LST",
             dos(file_line("TOOL.ZIP", "Gr\xC3\xBC\xC3\x9F" "e") + "             | Caf\xC3\xA9 \xE2\x94\x82\n"));
  latin1.report({"TOOL.ZIP"});
  r = latin1.run({"-FC:\\UTF8.LST"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(latin1.files_bbs(), dos("TOOL.ZIP     Gr\xFC\xDF" "e\n             + Caf\xE9 ?\n"));
  EXPECT_TRUE(holds(r.out, "(+1 line) (1 character not in LATIN-1 written as '?')")) << r.out;
}

// A form the board would not read back as continuation lines is refused with its line.
TEST(MultilineCli, AFormTheBoardCannotReadIsRefused) {
  const std::string edit = "\nEdit your CFG File a little bit to run this programm\n\n";
  struct Case {
    const char* cfg;
    const char* message;
  };
  const Case cases[] = {
      {"ContinuationMarks |\nContinuationForm 13 +\n",
       "\nBad ContinuationForm line 5 of Tarnel.Cfg - its mark '+' is not one of the ContinuationMarks '|'"},
      // The marks may come after the form.
      {"ContinuationForm 13 +\nContinuationMarks |\n",
       "\nBad ContinuationForm line 4 of Tarnel.Cfg - its mark '+' is not one of the ContinuationMarks '|'"},
      {"ContinuationForm 0 |\n",
       "\nBad ContinuationForm line 4 of Tarnel.Cfg - '0 |' is not a number of blanks from 1 to 200 and at most one mark"},
      {"ContinuationForm 31 ||\n",
       "\nBad ContinuationForm line 4 of Tarnel.Cfg - '31 ||' is not a number of blanks from 1 to 200 and at most one "
       "mark"},
      // Without a mark the lines are blank-led lines that the marks leave to no file.
      {"ContinuationForm 31\nContinuationMarks |\n",
       "\nBad ContinuationForm line 4 of Tarnel.Cfg - it has no mark, and the ContinuationMarks '|' need one"},
      {"DizLines 51\n", "\nBad DizLines line 4 of Tarnel.Cfg - '51' is not a number of lines from 1 to 50"},
      {"DizLines 0\n", "\nBad DizLines line 4 of Tarnel.Cfg - '0' is not a number of lines from 1 to 50"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cfg);
    MultilineBoard board(c.cfg);
    board.files_bbs("ONE.ZIP      No description\n");
    board.report({"ONE.ZIP"});
    RunResult r = board.run({"--archives"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(holds(r.out, c.message + edit)) << r.out;
    EXPECT_EQ(board.files_bbs(), dos("ONE.ZIP      No description\n"));
  }
}

}  // namespace

#endif  // TARNEL_HAVE_LIBARCHIVE
