// SPDX-License-Identifier: GPL-2.0-or-later
// tarneler --archives from the command line: the description inside each
// reported file, in every archive format a board holds, written into
// files.bbs; one console line for each file that gives none; with -F the
// foreign lists describe what the archives left.
#include <gtest/gtest.h>

#ifdef TARNEL_HAVE_LIBARCHIVE

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "board_fixture.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

// Runs the tarneler program on a temporary board and checks what a user would see: exit code,
// console lines and the bytes of each FILES.BBS. ArchivesBoard lays out the configuration, the
// archives, the FILES.BBS of two areas and the report that names the files to describe; these must
// agree, because the expected texts and counts follow from them. Each test builds its own board,
// since a run rewrites FILES.BBS. The PATH given to a run decides whether it can find an arj
// program.
std::string fixture(const std::string& name) { return read_file(std::string(TEST_DATA_DIR) + "/" + name); }

// The arj program on the PATH, or "".
std::string arj_directory() {
  const char* path = std::getenv("PATH");
  std::string rest = path ? path : "";
  while (!rest.empty()) {
    std::string dir = rest.substr(0, rest.find(':'));
    // Drops the entry and its colon: "/usr/bin:/bin" loses 9 characters and leaves "/bin". The
    // last entry has no colon, so the count is held to what is left, here 4 and not 5, and the
    // loop ends.
    rest.erase(0, std::min(rest.size(), dir.size() + 1));
    // An empty PATH entry is passed over; otherwise it would be tested as "/arj" in the root
    // directory.
    if (!dir.empty() && access((dir + "/arj").c_str(), X_OK) == 0) return dir;
  }
  return "";
}

// Two areas on drive C: and the report of tarnel -L on their files: one
// archive of each kind, and files that hold no description a run can take.
class ArchivesBoard {
 public:
  ArchivesBoard() {
    write_file(t / "FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 240, 1, 0, "Sysop"}));
    write_file(t / "FD/FILES.RA", build_files_ra({"C:\\BBS\\AREA1", "C:\\BBS\\AREA2"}));
    make_dirs(t / "FD/NETMAIL");
    // OutFile is the report written at the end of this constructor, and the AdoptComment text is
    // the one that the undescribed files carry in both FILES.BBS and the report.
    write_file(t / "Tarnel.Cfg", dos("OutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n"));

    // Two lines with runs of blanks, expected back as the single line "Good tool 1.0 for DOS".
    put(1, "GOOD.ZIP", archive_of({{"FILE_ID.DIZ", "Good tool 1.0\r\n  for   DOS\r\n"}, {"GOOD.EXE", "MZ"}}));
    // The lower-case member name must be found too, and the colour sequences must not reach
    // FILES.BBS: "Red text" is expected.
    put(1, "LOWER.ZIP", archive_of({{"file_id.diz", "\x1B[1;31mRed\x1B[0m text\r\n"}}));
    put(1, "SDI.ZIP", archive_of({{"DESC.SDI", "From DESC.SDI\r\n"}}));
    put(1, "DEEP.ZIP", archive_of({{"docs/FILE_ID.DIZ", "Not at the top\r\n"}}));
    // A ZIP's first local header has 30 fixed bytes and then the 11 of "FILE_ID.DIZ"; 40 bytes end
    // one short of that name, yet the start still looks like a ZIP.
    put(1, "BROKEN.ZIP", archive_of({{"FILE_ID.DIZ", "Cut short\r\n"}}).substr(0, 40));
    put(1, "TEXT.ZIP", "just a text file\r\n");
    put(1, "LOCKED.ZIP", fixture("LOCKED.ZIP"));
    // Ready-made files, as libarchive has no writer for RAR, LZH or ARJ. All four are expected to
    // give the same description.
    for (const char* name : {"DISKED.7Z", "DISKED.RAR", "DISKED.LZH", "DISKED.ARJ"}) put(1, name, fixture(name));
    // The same name as in area 1 with another text, so a description that went to the wrong area
    // would show.
    put(2, "GOOD.ZIP", archive_of({{"FILE_ID.DIZ", "The other good one\r\n"}}));

    // KEEP.ZIP has a line here but is not in the report, so its line must come through unchanged.
    // GONE.ZIP has a line and a place in the report, but no file on the disk.
    write_file(t / "BBS/AREA1/FILES.BBS",
               dos("KEEP.ZIP     Described already\n"
                   "GOOD.ZIP     [5] No description\n"
                   "LOWER.ZIP    No description\nSDI.ZIP      No description\nDEEP.ZIP     No description\n"
                   "BROKEN.ZIP   No description\nTEXT.ZIP     No description\nLOCKED.ZIP   No description\n"
                   "DISKED.7Z    No description\nDISKED.RAR   No description\nDISKED.LZH   No description\n"
                   "DISKED.ARJ   No description\nGONE.ZIP     No description\n"));
    write_file(t / "BBS/AREA2/FILES.BBS", dos("GOOD.ZIP     No description\n"));
    std::string report = box(1, "Utilities");
    for (const char* name : {"GOOD.ZIP", "LOWER.ZIP", "SDI.ZIP", "DEEP.ZIP", "BROKEN.ZIP", "TEXT.ZIP", "LOCKED.ZIP",
                             "DISKED.7Z", "DISKED.RAR", "DISKED.LZH", "DISKED.ARJ", "GONE.ZIP"})
      report += file_line(name, std::string(name) == "GOOD.ZIP" ? "[5] No description" : "No description");
    write_file(t / "BBS/UNDESC.TXT", dos("\n" + report + "\n" + box(2, "Games") + file_line("GOOD.ZIP", "No description")));
  }

  // `path` is the PATH of the run: the arj program is found through it.
  RunResult run(const std::vector<std::string>& args, const std::string& path) const {
    return run_program(TARNELER_BIN, args, t.path(),
                       {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}, {"PATH", path}});
  }
  std::string files_bbs(int area) const { return read_file(t / ("BBS/AREA" + std::to_string(area) + "/FILES.BBS")); }

  TempDir t;

 private:
  void put(int area, const std::string& name, const std::string& bytes) {
    write_file(t / ("BBS/AREA" + std::to_string(area) + "/" + name), bytes);
  }
};

// Parts that begin with "\n" match only at the start of a line, and not on the very first line of
// the output.
bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ArchivesCli, EachFormatDescribesItsFileAndEachOtherFileIsNamed) {
  const std::string arj = arj_directory();
  for (bool with_arj : {true, false}) {
    SCOPED_TRACE(with_arj ? "arj installed" : "no arj");
    // Without an arj program the first round would only repeat the second, so it is left out.
    if (with_arj && arj.empty()) continue;  // the case without it still runs
    ArchivesBoard board;
    // A PATH that leads nowhere hides an installed arj from the run.
    RunResult r = board.run({"--archives"}, with_arj ? arj : "/nonexistent");
    EXPECT_EQ(r.code, 1) << r.out;
    const std::string disk_editor = "Disk editor for DOS sectors and FATs";
    // The whole file is compared, so order, column layout and the "[5]" before GOOD.ZIP's new text
    // must all survive.
    EXPECT_EQ(board.files_bbs(1),
              dos("KEEP.ZIP     Described already\n"
                  "GOOD.ZIP     [5] Good tool 1.0 for DOS\n"
                  "LOWER.ZIP    Red text\nSDI.ZIP      From DESC.SDI\nDEEP.ZIP     No description\n"
                  "BROKEN.ZIP   No description\nTEXT.ZIP     No description\nLOCKED.ZIP   No description\n"
                  "DISKED.7Z    " + disk_editor + "\nDISKED.RAR   " + disk_editor + "\nDISKED.LZH   " + disk_editor +
                  "\nDISKED.ARJ   " + disk_editor + "\nGONE.ZIP     No description\n"));
    EXPECT_EQ(board.files_bbs(2), dos("GOOD.ZIP     The other good one\n"));
    // The console shows paths in mixed case, while the change lines keep the name as FILES.BBS
    // spells it.
    for (const char* line : {"\nFile C:\\Bbs\\Area1\\Broken.Zip of area 1 is damaged - its description cannot be read\n",
                             "\nFile C:\\Bbs\\Area1\\Text.Zip of area 1 is not an archive\n",
                             "\nFile C:\\Bbs\\Area1\\Locked.Zip of area 1 is encrypted - its description cannot be read\n",
                             "\nFile C:\\Bbs\\Area1\\Gone.Zip of area 1 not found\n",
                             "\nFile C:\\Bbs\\Area1\\Deep.Zip of area 1 holds no FILE_ID.DIZ or DESC.SDI\n",
                             "\nArea 1 LOWER.ZIP: No description -> Red text\n",
                             "\nArea 2 GOOD.ZIP: No description -> The other good one\n"})
      EXPECT_TRUE(holds(r.out, line)) << line << r.out;
    EXPECT_FALSE(holds(r.out, "\nCannot read ARJ archives - install arj")) << r.out;  // read without it
    // The report has 12 files in area 1 and 1 in area 2. GOOD, LOWER, SDI and the four DISKED
    // files make 7, and area 2's GOOD.ZIP is the eighth.
    EXPECT_TRUE(holds(r.out, "\nDescriptions found in 8 of 13 files")) << r.out;
    // In capitals and with the colon this could only be a change line; the refusal line says
    // "Deep.Zip of area 1".
    EXPECT_FALSE(holds(r.out, "DEEP.ZIP: ")) << r.out;

    // The same report once more: every description is there, nothing is written.
    const std::string area1 = board.files_bbs(1);
    RunResult again = board.run({"--archives"}, with_arj ? arj : "/nonexistent");
    // The exit code is 0 this time, although files such as DEEP.ZIP still have no description.
    EXPECT_EQ(again.code, 0) << again.out;
    EXPECT_FALSE(holds(again.out, "Saving ")) << again.out;
    EXPECT_EQ(board.files_bbs(1), area1);
  }
}

TEST(ArchivesCli, WithForeignListsTheArchivesComeFirstAndTheListsDescribeTheRest) {
  ArchivesBoard board;
  // GOOD.ZIP is listed although its archive describes it, which shows who comes first. DEEP.ZIP
  // and BROKEN.ZIP get nothing from their archives, and TEXT.ZIP is left out of the list, so it
  // must stay undescribed.
  write_file(board.t / "OTHER.LST", dos(file_line("GOOD.ZIP", "Good tool from a list") +
                                        file_line("DEEP.ZIP", "Deep from a list") +
                                        file_line("BROKEN.ZIP", "Broken from a list")));
  RunResult r = board.run({"--quiet", "--archives", "-FC:\\OTHER.LST"}, "/nonexistent");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(r.out.find('\r'), std::string::npos) << "a progress counter under --quiet";
  const std::string area1 = board.files_bbs(1);
  // The "\r\n" at the end of each part makes sure that nothing follows the description on its
  // line.
  for (const char* line : {"GOOD.ZIP     [5] Good tool 1.0 for DOS\r\n", "DEEP.ZIP     Deep from a list\r\n",
                           "BROKEN.ZIP   Broken from a list\r\n", "TEXT.ZIP     No description\r\n"})
    EXPECT_TRUE(holds(area1, line)) << line << area1;
  // The list's GOOD.ZIP goes to the first entry of that name still without a
  // description; area 2's took its own from its archive.
  EXPECT_EQ(board.files_bbs(2), dos("GOOD.ZIP     The other good one\n"));
  // Both headings are expected even under --quiet.
  EXPECT_TRUE(holds(r.out, "\nWorking from the descriptions inside the files")) << r.out;
  EXPECT_TRUE(holds(r.out, "\nSearching in list C:\\Other.Lst\n")) << r.out;
}

// A files.bbs that is a link to a file outside the areas is never written
// through by --archives, alone or with -F: its area is passed over, the
// other area gets its description, and the run ends with exit code 2.
TEST(ArchivesCli, AFilesBbsLinkedOutOfItsAreaIsPassedOver) {
  for (bool with_lists : {false, true}) {
    SCOPED_TRACE(with_lists ? "--archives -F" : "--archives");
    ArchivesBoard board;
    const std::string area1 = board.files_bbs(1);
    write_file(board.t / "ELSEWHERE/area1.bbs", area1);
    write_file(board.t / "OTHER.LST", dos(file_line("GOOD.ZIP", "Good tool from a list")));
    unlink((board.t / "BBS/AREA1/FILES.BBS").c_str());
    ASSERT_EQ(symlink("../../ELSEWHERE/area1.bbs", (board.t / "BBS/AREA1/FILES.BBS").c_str()), 0);
    char* real = realpath((board.t / "ELSEWHERE/area1.bbs").c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string leads_to = real;
    free(real);
    std::vector<std::string> args = {"--archives"};
    if (with_lists) args.push_back("-FC:\\OTHER.LST");
    RunResult r = board.run(args, "/nonexistent");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(holds(r.out, "\nC:\\Bbs\\Area1\\Files.Bbs is a symbolic link to " + leads_to +
                                 ", outside the areas - passed over"))
        << r.out;
    EXPECT_EQ(read_file(board.t / "ELSEWHERE/area1.bbs"), area1);
    EXPECT_EQ(board.files_bbs(2), dos("GOOD.ZIP     The other good one\n"));
  }
}

}  // namespace

#endif  // TARNEL_HAVE_LIBARCHIVE
