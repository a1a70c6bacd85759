// SPDX-License-Identifier: GPL-2.0-or-later
// The foreign list cycle from the command line: tarnel -L leaves the report,
// tarneler -F adopts descriptions from other systems' lists into files.bbs.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "area_box.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The board software of this board draws its area boxes this wide.
constexpr BoxShape kBoxShape{17, 40};

// A board on drive C: with four areas, its file list, and the foreign lists
// kept with the sample board in C:\LISTS.
class ForeignCycle : public testing::Test {
 protected:
  ForeignCycle() {
    put("FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 240, 1, 0, "Sysop"}));
    put("FILES.RA", build_files_ra({"C:\\BBS\\FILES\\UTILS", "C:\\BBS\\FILES\\GAMES\\", "C:\\BBS\\FILES\\TEXTS",
                                    "C:\\BBS\\FILES\\ARCHIVE"}));
    config("");
    make_dirs(root / "FD/NETMAIL");
    put("BBS/FILES/UTILS/FILES.BBS", dos("PKZIP204.EXE PKZIP 2.04g - the archiver\n"
                                         "NEWUTIL.ZIP  No description\n"
                                         "DISKED.ARJ   [12]  Disk editor for DOS\n"
                                         "TOOLBOX.ZIP  [3] Description missing\n"));
    put("BBS/FILES/GAMES/FILES.BBS", dos("NEWGAME.ZIP  No description yet\n"
                                         "TETRIS.ZIP   Tetris clone with sound\n"
                                         "OLDGAME.ZIP  no description\n"));
    put("BBS/FILES/TEXTS/FILES.BBS", dos("FIDONET.TXT  What FidoNet is, in plain words\n"
                                         "BBSLIST.TXT  Description missing\n"));
    put("BBS/FILES/ARCHIVE/FILES.BBS", dos("OLDDOS.ZIP   Old DOS utilities\n"));
    make_file_list();
    for (const char* list : {"BIGBOX.LST", "OLDNODE.LST"})
      put(std::string("LISTS/") + list, read_file(std::string(SAMPLE_DIR) + "/foreign/" + list));
  }

  // What the board software does between the runs: it lists every area's
  // files from their files.bbs, with size and date columns.
  void make_file_list() {
    std::string list = "All files of the board\n\n";
    const char* const areas[] = {"UTILS", "GAMES", "TEXTS", "ARCHIVE"};
    for (int area = 1; area <= 4; ++area) {
      list += box(area, areas[area - 1], kBoxShape) + "\n";
      std::string bbs = get(std::string("BBS/FILES/") + areas[area - 1] + "/FILES.BBS");
      for (std::size_t at = 0, end; (end = bbs.find("\r\n", at)) != std::string::npos; at = end + 2) {
        std::string line = bbs.substr(at, end - at);
        list += line.substr(0, 12) + "    12345 01-01-95 " + line.substr(13) + "\n";
      }
      list += "\n";
    }
    put("BBS/ALLFILES.LST", dos(list));
  }

  void put(const std::string& relative, const std::string& data) { write_file(root / relative, data); }
  std::string get(const std::string& relative) { return read_file(root / relative); }
  void config(const std::string& more) {
    put("Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\n"
                          "OutFile   C:\\BBS\\UNDESC.TXT\n"
                          "AdoptComment No description\n"
                          "AdoptComment Description missing\n"
                          "Password  SECRET\n" +
                          more));
  }
  // The file's inode: a rewritten files.bbs is a new file.
  ino_t inode(const std::string& relative) {
    struct stat st {};
    stat((root / relative).c_str(), &st);
    return st.st_ino;
  }
  // The reason of a file of drive C: that is not there, and where it was looked for.
  std::string not_found(const std::string& host_relative) const {
    return std::string(std::strerror(ENOENT)) + " - looked for at " + root.path() + "/" + host_relative;
  }
  RunResult run(const char* program, const std::vector<std::string>& args) {
    return run_program(program, args, root.path(), {{"TARNEL_DRIVE_C", root.path()}, {"FD", ""}, {"RA", ""}});
  }
  // tarnel -L, which must leave a report naming `files` file lines.
  void report(int files) {
    make_file_list();
    RunResult r = run(TARNEL_BIN, {"-L"});
    ASSERT_EQ(r.code, 1) << r.out;
    ASSERT_TRUE(holds(r.out, " Found " + std::to_string(files))) << r.out;
    ASSERT_FALSE(holds(r.out, " Found " + std::to_string(files + 1))) << r.out;
  }

  TempDir root;
};

TEST_F(ForeignCycle, DescriptionsComeInOverRunsOfBothPrograms) {
  // Round 1: one list from the command line.
  report(5);
  const ino_t texts = inode("BBS/FILES/TEXTS/FILES.BBS"), archive = inode("BBS/FILES/ARCHIVE/FILES.BBS");
  RunResult r = run(TARNELER_BIN, {"-fc:\\lists\\bigbox.lst"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(holds(r.out, "\nWorking from foreign list(s)\nI hope I'll find some entrys for C:\\Bbs\\Undesc.Txt"
                           "\nReading C:\\Bbs\\Undesc.Txt\n"))
      << r.out;
  EXPECT_TRUE(holds(r.out, " Found 5\nSearching in list C:\\Lists\\Bigbox.Lst\n")) << r.out;
  EXPECT_TRUE(holds(r.out, " Found 2") && !holds(r.out, " Found 6")) << r.out;
  EXPECT_TRUE(holds(r.out, "\nReading C:\\Bbs\\Files\\Utils\\Files.Bbs")) << r.out;
  EXPECT_TRUE(holds(r.out, "\nSaving C:\\Bbs\\Files\\Games\\Files.Bbs back to disk\n\nprocess complete\n")) << r.out;
  EXPECT_FALSE(holds(r.out, "Texts")) << r.out;
  // The list's counter and the blanks behind it are not taken; an adopt
  // comment in the list (TOOLBOX.ZIP's) is not taken either.
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("PKZIP204.EXE PKZIP 2.04g - the archiver\n"
                                                  "NEWUTIL.ZIP  NewUtil 1.0 - sorts directories by date\n"
                                                  "DISKED.ARJ   [12]  Disk editor for DOS\n"
                                                  "TOOLBOX.ZIP  [3] Description missing\n"));
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  Space trading game in 256 colours\n"
                                                  "TETRIS.ZIP   Tetris clone with sound\n"
                                                  "OLDGAME.ZIP  no description\n"));
  EXPECT_EQ(inode("BBS/FILES/TEXTS/FILES.BBS"), texts);
  EXPECT_EQ(inode("BBS/FILES/ARCHIVE/FILES.BBS"), archive);

  // Round 2: the configured list behind a command-line list that is missing.
  report(3);
  config("FromList C:\\LISTS\\OLDNODE.LST\n");
  r = run(TARNELER_BIN, {"-F", "-FC:\\LISTS\\MISSING.LST"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(holds(r.out, "\nCannot open C:\\Lists\\Missing.Lst: " + not_found("LISTS/Missing.Lst") +
                               "\nTrying next if available\nSearching in list C:\\Lists\\Oldnode.Lst\n"))
      << r.out;
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("PKZIP204.EXE PKZIP 2.04g - the archiver\n"
                                                  "NEWUTIL.ZIP  NewUtil 1.0 - sorts directories by date\n"
                                                  "DISKED.ARJ   [12]  Disk editor for DOS\n"
                                                  "TOOLBOX.ZIP  [3] Twelve small tools for the DOS prompt\n"));
  EXPECT_EQ(get("BBS/FILES/TEXTS/FILES.BBS"), dos("FIDONET.TXT  What FidoNet is, in plain words\n"
                                                  "BBSLIST.TXT  Boxes of the region with their numbers\n"));

  // Round 3: OLDGAME.ZIP is in the list only as OLDGAME.ARJ.
  report(1);
  const std::string games = get("BBS/FILES/GAMES/FILES.BBS");
  r = run(TARNELER_BIN, {"-F"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(holds(r.out, "\nNothing found in List(s)")) << r.out;
  EXPECT_FALSE(holds(r.out, "Files.Bbs")) << r.out;
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), games);

  r = run(TARNELER_BIN, {"-F", "-NOEXT"});  // no Ext line: every line is passed over
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(holds(r.out, "\nNothing found in List(s)")) << r.out;

  config("FromList C:\\LISTS\\OLDNODE.LST\nExt ARJ\n");
  r = run(TARNELER_BIN, {"-F", "-noext"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  Space trading game in 256 colours\n"
                                                  "TETRIS.ZIP   Tetris clone with sound\n"
                                                  "OLDGAME.ZIP  Text adventure from 1989\n"));

  // Round 4: nothing is left to describe, and tarnel deletes its empty report.
  make_file_list();
  r = run(TARNEL_BIN, {"-L"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_FALSE(file_exists(root / "BBS/UNDESC.TXT"));
  r = run(TARNELER_BIN, {"-F"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(holds(r.out, "\nCannot open 'C:\\Bbs\\Undesc.Txt' Input-File: " + not_found("BBS/Undesc.Txt") + "\n"))
      << r.out;
}

TEST_F(ForeignCycle, AReportWithoutFileLinesIsNothingToDo) {
  std::string report = "\n";
  report += box(2, "Games", kBoxShape);
  report += "\n";
  put("BBS/UNDESC.TXT", dos(report));
  const std::string games = get("BBS/FILES/GAMES/FILES.BBS");
  RunResult r = run(TARNELER_BIN, {"-FC:\\LISTS\\BIGBOX.LST"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(holds(r.out, "\nNo files in C:\\Bbs\\Undesc.Txt found - nothing to do!\n\n")) << r.out;
  EXPECT_FALSE(holds(r.out, "Searching in list")) << r.out;
  EXPECT_FALSE(holds(r.out, "process complete")) << r.out;
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), games);
}

TEST_F(ForeignCycle, ReportLinesThatCannotBeEntriesArePassedOver) {
  // A line before any area box, a text line, an area the board does not have:
  // one console line each, and the rest of the report is used.
  put("BBS/UNDESC.TXT", dos("STRAY.ZIP       1 01-01-95 No description\n" + box(2, "Games", kBoxShape) +
                            "NEWGAME.ZIP    310443 11-20-95 No description yet\n"
                            "Undescribed-files-of-the-week\n\n" +
                            box(201, "Nowhere", kBoxShape) + "NEWGAME.ZIP    310443 11-20-95 No description yet\n"));
  RunResult r = run(TARNELER_BIN, {"-FC:\\LISTS\\BIGBOX.LST"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(holds(r.out, "\nSkipping STRAY.ZIP - area 0 does not exist\n")) << r.out;
  EXPECT_TRUE(holds(r.out, "\nSkipping Undescribed-files-of-the-week - its name is longer than a DOS name\n")) << r.out;
  EXPECT_TRUE(holds(r.out, "\nSkipping NEWGAME.ZIP - area 201 does not exist\n")) << r.out;
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  Space trading game in 256 colours\n"
                                                  "TETRIS.ZIP   Tetris clone with sound\n"
                                                  "OLDGAME.ZIP  no description\n"));
}

TEST_F(ForeignCycle, AdoptionsNoAreaCanTakeEndWithCodeZero) {
  // Area 2 has no directory in FILES.RA: what it adopts is written nowhere.
  put("FILES.RA", build_files_ra({"C:\\BBS\\FILES\\UTILS", ""}));
  put("BBS/UNDESC.TXT", dos(box(2, "Games", kBoxShape) + "NEWGAME.ZIP    310443 11-20-95 No description yet\n"));
  RunResult r = run(TARNELER_BIN, {"-FC:\\LISTS\\BIGBOX.LST"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(holds(r.out, "\nArea 2 has no directory! Skipping its entries")) << r.out;
}

// A files.bbs that is a link out of its area's directory is never written
// through: its area is passed over with a line that says where the link
// leads, the other areas get their descriptions, and the run ends with exit
// code 2 so that the batch file sees it.
TEST_F(ForeignCycle, AFilesBbsLinkedOutOfItsAreaIsPassedOver) {
  report(5);
  const std::string games = get("BBS/FILES/GAMES/FILES.BBS");
  put("ELSEWHERE/games.bbs", games);
  std::remove((root / "BBS/FILES/GAMES/FILES.BBS").c_str());
  ASSERT_EQ(symlink((root / "ELSEWHERE/games.bbs").c_str(), (root / "BBS/FILES/GAMES/FILES.BBS").c_str()), 0);
  char* real = realpath((root / "ELSEWHERE/games.bbs").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  const std::string leads_to = real;
  free(real);
  RunResult r = run(TARNELER_BIN, {"-FC:\\LISTS\\BIGBOX.LST"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(holds(r.out, "\nC:\\Bbs\\Files\\Games\\Files.Bbs is a symbolic link to " + leads_to +
                               ", outside the areas - passed over"))
      << r.out;
  EXPECT_FALSE(holds(r.out, "Saving C:\\Bbs\\Files\\Games")) << r.out;
  EXPECT_EQ(get("ELSEWHERE/games.bbs"), games);
  EXPECT_TRUE(holds(get("BBS/FILES/UTILS/FILES.BBS"), "NEWUTIL.ZIP  NewUtil 1.0 - sorts directories by date\r\n"));
  struct stat st {};
  ASSERT_EQ(lstat((root / "BBS/FILES/GAMES/FILES.BBS").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace

namespace {

// Lists that are all missing (a mistyped directory, a drive not mapped) are a
// failure that a batch file can see, not an empty search; files.bbs stays.
TEST_F(ForeignCycle, EveryListMissingEndsWithCodeTwo) {
  report(5);
  config("FromList C:\\LISTS\\GONE.LST\n");
  const std::string utils = get("BBS/FILES/UTILS/FILES.BBS");
  RunResult r = run(TARNELER_BIN, {"-FC:\\NOWHERE\\BIGBOX.LST"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(holds(r.out, "\nCannot open C:\\Nowhere\\Bigbox.Lst: " + not_found("Nowhere/Bigbox.Lst") +
                               "\nTrying next if available"
                               "\nCannot open C:\\Lists\\Gone.Lst: " + not_found("LISTS/Gone.Lst") +
                               "\nTrying next if available"
                               "\nNothing found in List(s) - no list could be opened\n"))
      << r.out;
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), utils);
}

// The report is older than files.bbs whenever a reply was applied since it
// was made: what was typed since is never overwritten, and exit code 1 says
// exactly that a files.bbs was written.
TEST_F(ForeignCycle, DescriptionsTypedSinceTheReportStay) {
  report(5);
  // Typed since the report, as a reply applied in between leaves it.
  put("BBS/FILES/UTILS/FILES.BBS", dos("PKZIP204.EXE PKZIP 2.04g - the archiver\n"
                                       "NEWUTIL.ZIP  LIST 9.0 - fast text file viewer for DOS\n"
                                       "DISKED.ARJ   [12]  Disk editor for DOS\n"
                                       "TOOLBOX.ZIP  [3] Description missing\n"));
  RunResult r = run(TARNELER_BIN, {"-fc:\\lists\\bigbox.lst"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(holds(r.out, "\nArea 1 NEWUTIL.ZIP: described since the report - left as it is")) << r.out;
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("PKZIP204.EXE PKZIP 2.04g - the archiver\n"
                                                  "NEWUTIL.ZIP  LIST 9.0 - fast text file viewer for DOS\n"
                                                  "DISKED.ARJ   [12]  Disk editor for DOS\n"
                                                  "TOOLBOX.ZIP  [3] Description missing\n"));
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  Space trading game in 256 colours\n"
                                                  "TETRIS.ZIP   Tetris clone with sound\n"
                                                  "OLDGAME.ZIP  no description\n"));

  // The same stale report once more: every entry is described since, nothing is written.
  const ino_t utils = inode("BBS/FILES/UTILS/FILES.BBS"), games = inode("BBS/FILES/GAMES/FILES.BBS");
  r = run(TARNELER_BIN, {"-fc:\\lists\\bigbox.lst"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(holds(r.out, "\nArea 2 NEWGAME.ZIP: described since the report - left as it is")) << r.out;
  EXPECT_FALSE(holds(r.out, "Saving")) << r.out;
  EXPECT_EQ(inode("BBS/FILES/UTILS/FILES.BBS"), utils);
  EXPECT_EQ(inode("BBS/FILES/GAMES/FILES.BBS"), games);
}

// A report of a whole area (tarnel -A) shows real descriptions: while
// files.bbs still holds them, they are redescribed; a line that went since is
// left alone.
TEST_F(ForeignCycle, AWholeAreaReportStillRedescribesItsArea) {
  put("BBS/UNDESC.TXT", dos(box(2, "Games", kBoxShape) + "\n" +
                            "NEWGAME.ZIP    310443 11-20-95 No   description yet\n"
                            "TETRIS.ZIP      12345 01-01-95 [9] Tetris clone with sound\n"
                            "OLDGAME.ZIP     12345 01-01-95 gone from files.bbs since\n"));
  put("LISTS/MORE.LST", dos("TETRIS.ZIP      12345 01-01-95 Tetris with music and sound\n"
                            "OLDGAME.ZIP     12345 01-01-95 Text adventure from 1989\n"));
  put("BBS/FILES/GAMES/FILES.BBS", dos("NEWGAME.ZIP  No description yet\nTETRIS.ZIP   Tetris  clone with sound\n"));
  put("BBS/FILES/GAMES/OLDGAME.ZIP", "a game");
  RunResult r = run(TARNELER_BIN, {"-fc:\\lists\\bigbox.lst", "-fc:\\lists\\more.lst"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(holds(r.out, "\nArea 2 OLDGAME.ZIP: described since the report - left as it is")) << r.out;
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"),
            dos("NEWGAME.ZIP  Space trading game in 256 colours\nTETRIS.ZIP   Tetris with music and sound\n"));
}

}  // namespace

namespace {

// ContinuationMarks from the configuration: a blank-led comment line of the
// board stays under a new description; without marks it is taken for the
// old description's further line and goes with it.
TEST_F(ForeignCycle, ContinuationMarksKeepTheBoardsCommentLines) {
  for (bool marks : {false, true}) {
    SCOPED_TRACE(marks ? "ContinuationMarks |" : "no marks");
    config(marks ? "ContinuationMarks |\n" : "");
    put("BBS/FILES/UTILS/FILES.BBS", dos("NEWUTIL.ZIP  No description\n"
                                         "             | uploaded by a user\n"
                                         "   ---- checked files below ----\n"
                                         "PKZIP204.EXE PKZIP 2.04g - the archiver\n"));
    make_file_list();
    ASSERT_EQ(run(TARNEL_BIN, {"-L"}).code, 1);
    RunResult r = run(TARNELER_BIN, {"-fc:\\lists\\bigbox.lst"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"),
              dos(std::string("NEWUTIL.ZIP  NewUtil 1.0 - sorts directories by date\n") +
                  (marks ? "   ---- checked files below ----\n" : "") + "PKZIP204.EXE PKZIP 2.04g - the archiver\n"));
  }
}

}  // namespace

namespace {

// A file line of a list whose descriptions start at column 33, as some board
// software writes its lists: two blanks more behind the date.
std::string wide_line(const std::string& name, const std::string& description) {
  std::string line = name;
  line.resize(12, ' ');
  return line + "    12345 01-01-95   " + description + "\n";
}

// The board's own list and another system's both put the descriptions at
// column 33; the other list says the placeholder for files it does not know
// and leaves some without any text. Neither is ever written into files.bbs:
// the files stay in the next report, and a later list is searched for them.
TEST_F(ForeignCycle, PlaceholdersAndEmptyDescriptionsOfAWideListAreNeverAdopted) {
  put("BBS/ALLFILES.LST",
      dos("All files of the board\n\n" + box(1, "UTILS", kBoxShape) + "\n" +
          wide_line("PKZIP204.EXE", "PKZIP 2.04g - the archiver") + wide_line("NEWUTIL.ZIP", "No description") +
          wide_line("TOOLBOX.ZIP", "[3] Description missing") + "\n" + box(2, "GAMES", kBoxShape) + "\n" +
          wide_line("NEWGAME.ZIP", "No description yet") + wide_line("OLDGAME.ZIP", "no description") + "\n"));
  put("LISTS/WIDE.LST", dos(wide_line("NEWUTIL.ZIP", "No description available") +
                            wide_line("TOOLBOX.ZIP", "[2]  No description available") +
                            wide_line("NEWGAME.ZIP", "          ") + wide_line("OLDGAME.ZIP", "Text adventure") +
                            wide_line("BBSLIST.TXT", "")));
  put("LISTS/LATER.LST", dos(wide_line("NEWUTIL.ZIP", "Sorts directories by date") +
                             wide_line("NEWGAME.ZIP", "[7] Space trading game")));
  config("FromList C:\\LISTS\\WIDE.LST\nFromList C:\\LISTS\\LATER.LST\n");
  RunResult r = run(TARNEL_BIN, {"-L"});
  ASSERT_EQ(r.code, 1) << r.out;
  ASSERT_TRUE(holds(r.out, " Found 4") && !holds(r.out, " Found 5")) << r.out;

  r = run(TARNELER_BIN, {"-F"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_FALSE(holds(r.out, "No description available")) << r.out;
  EXPECT_TRUE(holds(r.out, "\nSearching in list C:\\Lists\\Later.Lst\n")) << r.out;
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("PKZIP204.EXE PKZIP 2.04g - the archiver\n"
                                                  "NEWUTIL.ZIP  Sorts directories by date\n"
                                                  "DISKED.ARJ   [12]  Disk editor for DOS\n"
                                                  "TOOLBOX.ZIP  [3] Description missing\n"));
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  Space trading game\n"
                                                  "TETRIS.ZIP   Tetris clone with sound\n"
                                                  "OLDGAME.ZIP  Text adventure\n"));
}

}  // namespace
