// SPDX-License-Identifier: GPL-2.0-or-later
// The report is a file of its own: OutFile may name no file of the board, and
// the areas keep apart from the netmail directory and from each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/text.h"
#include "program_output.h"
#include "system_files_fixture.h"
#include "test_support.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Gives the bare names of all entries, subdirectories included. A directory iterator promises no
// order, so the sort is what lets two listings be compared with ==. It sorts by byte value,
// capitals first: "FILES.BBS" comes before "b.zip". A directory that isn't there throws.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A DOS board: FD.SYS and FILES.RA, drive C: under the test directory.
struct DosBoard {
  TempDir t;
  // Handed to every run of the board. The tarneler test passes it to run_program itself, since
  // run() starts tarnel only.
  std::map<std::string, std::string> env;
  // The areas go into FILES.RA and nowhere else. The files made below are the same whatever areas
  // a test asks for, so UTILS and GAMES are on disk even where FILES.RA doesn't list them.
  explicit DosBoard(const std::vector<std::string>& areas = {"C:\\BBS\\FILES\\UTILS", "C:\\BBS\\FILES\\GAMES"}) {
    // Drive C: is the test directory, so C:\BBS\NOTES.TXT is BBS/NOTES.TXT below it. FD and RA
    // both name C:\FD, so FD.SYS and FILES.RA must be written there.
    env = {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}};
    write_file(t / "BBS/ALLFILES.LST", dos(box(1, "Utilities") + file_line("A.ZIP", "No description")));
    write_file(t / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 2454, 100));
    write_file(t / "FD/FILES.RA", build_files_ra(areas));
    write_file(t / "FD/NETMAIL/1.MSG", "the tosser's high-water mark");
    write_file(t / "BBS/FILES/UTILS/FILES.BBS", dos("A.ZIP        No description\n"));
    // Only UTILS gets an archive on disk. This is what makes an OutFile of A.ZIP "a file of area
    // 1", while NEW.TXT beside it is merely "in the directory of area 1".
    write_file(t / "BBS/FILES/UTILS/A.ZIP", "an upload");
    // The name is in small letters here and in capitals in UTILS. An OutFile of
    // C:\BBS\FILES\GAMES\FILES.BBS has to be matched to it regardless of case.
    write_file(t / "BBS/FILES/GAMES/files.bbs", dos("B.ZIP        Real description\n"));
    // Lies outside the areas, the netmail directory and C:\FD, so its content is the only ground
    // for refusing it.
    write_file(t / "BBS/NOTES.TXT", "the sysop's notes\n");
  }
  // Writes the configuration anew each time, so one board can serve several runs. The program
  // starts in the test directory, where it finds Tarnel.Cfg, and the banner is taken off so that
  // tests see only the run's own messages.
  RunResult run(const std::vector<std::string>& args, const std::string& cfg) {
    write_file(t / "Tarnel.Cfg", dos(cfg));
    RunResult r = run_program(TARNEL_BIN, args, t.path(), env);
    r.out = without_banner(r.out, Program::Tarnel);
    return r;
  }
};

// A Linux-native board: the configuration names the system and its areas.
struct LinuxBoard {
  TempDir t;
  // The slash binds tighter than the plus, so the whole literal from "ftn/netmail" to "OutFile "
  // is joined to the test directory as one string, line breaks included. Netmail has to stay the
  // first line that holds its path: AreasThatClashAreRefused replaces the first match.
  std::string config(const std::string& out_file, const std::string& areas) const {
    return "Netmail " + t / "ftn/netmail\nAddress 2:2454/100\nSysop Sam Sysop\nAdoptComment No description\n"
           "OutFile " + out_file + "\n" + areas;
  }
  // Area 1 has a description and area 2 has none, so both forms of the line are read. The text
  // ends in a line break, so callers can append further lines directly.
  std::string areas() const {
    return "Area 1 " + t / "ftn/files/utils" + " Utilities\nArea 2 " + t / "ftn/files/games" + "\n";
  }
  LinuxBoard() {
    write_file(t / "ftn/netmail/1.msg", "the tosser's high-water mark");
    write_file(t / "ftn/files/utils/files.bbs", dos("a.zip        No description\n"));
    write_file(t / "ftn/files/utils/a.zip", "an upload");
    write_file(t / "ftn/files/games/FILES.BBS", dos("b.zip        Real description\n"));
    write_file(t / "ftn/files/games/b.zip", "a game");
    write_file(t / "notes.txt", "the sysop's notes\n");
    // A directory outside both areas, the netmail directory and ftn itself, which counts as the
    // journal's directory. A report may therefore be written here.
    make_dirs(t / "ftn/reports");
  }
  RunResult run(const std::vector<std::string>& args, const std::string& cfg) {
    write_file(t / "tarnel.cfg", dos(cfg));
    // This board has no FD.SYS or FILES.RA: the netmail directory and the areas come from the
    // configuration alone.
    RunResult r = run_program(TARNEL_BIN, args, t.path(), {{"FD", ""}, {"RA", ""}, {"TZ", "UTC"}});
    r.out = without_banner(r.out, Program::Tarnel);
    return r;
  }
};

// The end of each OutFile refusal. The Linux test looks for it separately, because in the netmail
// and journal cases a path stands between the reason and this text.
const char* const kOwnFile = " - choose a file of its own";

TEST(ReportPlace, OutFileNamingAFileOfADosBoardIsRefusedBeforeAnythingIsWritten) {
  const struct {
    std::string out_file;  // as OutFile gives it
    // Spelled as on disk, since the test opens it itself and case counts there: OutFile says
    // GAMES\FILES.BBS, the file is GAMES/files.bbs.
    std::string at;        // the file or directory named, under the test directory
    // The narrowest reason is expected: FILES.BBS is "the files.bbs of area 1", not just "a file
    // of area 1". A new check must not come in ahead of a more exact one.
    std::string what;      // the message's naming of it
  } cases[] = {
      {"C:\\BBS\\FILES\\UTILS\\FILES.BBS", "BBS/FILES/UTILS/FILES.BBS", "the files.bbs of area 1"},
      {"C:\\BBS\\FILES\\GAMES\\FILES.BBS", "BBS/FILES/GAMES/files.bbs", "the files.bbs of area 2"},
      {"c:\\bbs\\files\\utils\\a.zip", "BBS/FILES/UTILS/A.ZIP", "a file of area 1"},
      {"C:\\BBS\\FILES\\UTILS\\NEW.TXT", "BBS/FILES/UTILS/NEW.TXT", "in the directory of area 1"},
      {"C:\\BBS\\FILES\\GAMES", "BBS/FILES/GAMES", "the directory of area 2"},
      {"C:\\FD\\NETMAIL\\1.MSG", "FD/NETMAIL/1.MSG", "a file of the netmail directory C:\\Fd\\Netmail\\"},
      {"C:\\FD\\NETMAIL\\UNDESC.TXT", "FD/NETMAIL/UNDESC.TXT", "in the netmail directory C:\\Fd\\Netmail\\"},
      {"C:\\FD\\NETMAIL", "FD/NETMAIL", "the netmail directory C:\\Fd\\Netmail\\"},
      {"C:\\FD\\UNDESC.TXT", "FD/UNDESC.TXT", "in the journal's directory C:\\Fd\\"},
      {"C:\\FD\\TARNELER.JNL", "FD/TARNELER.JNL", "in the journal's directory C:\\Fd\\"},
      {"C:\\BBS\\NOTES.TXT", "BBS/NOTES.TXT", "a file that is no report"},
  };
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-L"}, std::vector<std::string>{"-O"}}) {
    for (const auto& c : cases) {
      // A new board for each case, so that a file wrongly written in one can't change the outcome
      // of the next.
      DosBoard b;
      // Taken before the run, because the cases differ: 1.MSG must keep its bytes, while NEW.TXT
      // must still be absent afterwards.
      const bool existed = file_exists(b.t / c.at);
      const std::string before = existed ? read_file(b.t / c.at) : "";
      // The whole listing is kept, so a message posted by -O shows up as well as a report written
      // there.
      const auto netmail = names_in(b.t / "FD/NETMAIL");
      RunResult r = b.run(args, "XlistFile C:\\BBS\\ALLFILES.LST\nOutFile " + c.out_file +
                                    "\nAdoptComment No description\n");
      EXPECT_EQ(r.code, 2) << args[0] << " " << c.out_file << r.out;
      // Paths are shown in mixed case. The last entry, for instance, gives "OutFile
      // C:\Bbs\Notes.Txt is a file that is no report - choose a file of its own".
      EXPECT_TRUE(holds(r.out, "\nOutFile " + shown_path(c.out_file) + " is " + c.what + kOwnFile)) << r.out;
      EXPECT_FALSE(holds(r.out, "Searching")) << r.out;
      EXPECT_EQ(file_exists(b.t / c.at), existed) << c.out_file;
      if (existed) {
        EXPECT_EQ(read_file(b.t / c.at), before) << c.out_file;
      }
      EXPECT_EQ(names_in(b.t / "FD/NETMAIL"), netmail) << c.out_file;
      // Where OutFile lies in UTILS, a lock file beside it would itself be a stray file in the
      // area, so the refusal has to come before any lock is taken.
      EXPECT_FALSE(file_exists(b.t / "BBS/FILES/UTILS/TARNEL.LCK")) << c.out_file;
    }
  }
}

TEST(ReportPlace, OutFileNamingAFileOfALinuxBoardIsRefusedBeforeAnythingIsWritten) {
  const struct {
    std::string at;    // OutFile, under the test directory
    std::string what;
  } cases[] = {
      {"ftn/files/utils/files.bbs", "the files.bbs of area 1"},
      {"ftn/files/games/FILES.BBS", "the files.bbs of area 2"},
      {"ftn/files/utils/a.zip", "a file of area 1"},
      {"ftn/files/utils/undesc.txt", "in the directory of area 1"},
      {"ftn/files/utils/", "the directory of area 1"},
      {"ftn/netmail/1.msg", "a file of the netmail directory "},
      {"ftn/netmail/undesc.txt", "in the netmail directory "},
      {"ftn/undesc.txt", "in the journal's directory "},
      {"notes.txt", "a file that is no report"},
      // Through links: where they lead counts.
      {"ftn/reports/link-to-files.bbs", "the files.bbs of area 1"},
      {"ftn/utils-link/undesc.txt", "in the directory of area 1"},
      // A link in an area to a place of its own: the link is a file of the area.
      {"ftn/files/utils/report-link", "a file of area 1"},
      {"ftn/files/utils/dangling", "a file of area 1"},
  };
  for (const char* mode : {"-L", "-O"}) {
    for (const auto& c : cases) {
      LinuxBoard b;
      // The link lies in the permitted reports directory, so only following it to its target can
      // lead to the refusal.
      std::filesystem::create_symlink(b.t / "ftn/files/utils/files.bbs", b.t / "ftn/reports/link-to-files.bbs");
      // By its spelling, ftn/utils-link/undesc.txt is below ftn and not in an area. Resolving the
      // directory link puts it in area 1, though undesc.txt itself doesn't exist.
      std::filesystem::create_directory_symlink(b.t / "ftn/files/utils", b.t / "ftn/utils-link");
      // Has the form of a report, so the content check would let it pass. Refusing report-link
      // must therefore rest on the link's own place in area 1.
      write_file(b.t / "ftn/reports/old.txt", dos("\n" + box(1, "Utilities") + "\na.zip  No description\n"));
      std::filesystem::create_symlink(b.t / "ftn/reports/old.txt", b.t / "ftn/files/utils/report-link");
      // The target none.txt is never made. The link is still an entry of area 1, so the check has
      // to look at the link itself and not only at where it leads.
      std::filesystem::create_symlink(b.t / "ftn/reports/none.txt", b.t / "ftn/files/utils/dangling");
      const std::string out = b.t / c.at;
      const bool existed = file_exists(out);
      const std::string before = existed ? read_file(out) : "";
      RunResult r = b.run({mode}, b.config(out, b.areas()));
      EXPECT_EQ(r.code, 2) << mode << " " << c.at << r.out;
      // Linux paths are shown just as OutFile gives them, a trailing slash included, so no
      // shown_path here. For the netmail and journal cases the text compared stops before the
      // directory's path.
      EXPECT_TRUE(holds(r.out, "\nOutFile " + out + " is " + c.what)) << r.out;
      EXPECT_TRUE(holds(r.out, kOwnFile)) << r.out;
      EXPECT_EQ(file_exists(out), existed) << c.at;
      if (existed) {
        EXPECT_EQ(read_file(out), before) << c.at;
      }
      // With -O a posted report would appear here as a further message.
      EXPECT_EQ(names_in(b.t / "ftn/netmail"), std::vector<std::string>{"1.msg"}) << c.at;
    }
  }
}

// A base's files are the netmail itself: OutFile is refused on each of
// them, whether it is there or not yet, and through a link to one, by name.
TEST(ReportPlace, OutFileNamingAFileOfTheMessageBaseIsRefused) {
  const struct {
    const char* kind;
    // Squish differs from named: .sql is not created but must be refused all the same, as a name
    // that belongs to the base.
    std::vector<const char*> made;  // the base's files that are there
    std::vector<const char*> named;
  } kinds[] = {
      {"JAM", {".jhr", ".jdt", ".jdx", ".jlr"}, {".jhr", ".jdt", ".jdx", ".jlr"}},
      {"Squish", {".sqd", ".sqi"}, {".sqd", ".sqi", ".sql"}},
  };
  for (const auto& k : kinds) {
    std::vector<std::string> outs;
    // One board serves all the names of a kind. That works because each run must leave the base as
    // it was.
    LinuxBoard b;
    for (const char* e : k.made) write_file(b.t / ("ftn/msg/NETMAIL" + std::string(e)), "the base");
    // Points to the first file made, .jhr for JAM and .sqd for Squish, from a directory where a
    // report would otherwise be allowed.
    std::filesystem::create_symlink(b.t / ("ftn/msg/NETMAIL" + std::string(k.made[0])), b.t / "ftn/reports/base-link");
    for (const char* e : k.named) outs.push_back(b.t / ("ftn/msg/NETMAIL" + std::string(e)));
    outs.push_back(b.t / "ftn/reports/base-link");
    for (const std::string& out : outs) {
      // Built by hand, because config() names a netmail directory without a kind. Here the first
      // line ends in "ftn/msg/NETMAIL JAM" or "ftn/msg/NETMAIL Squish": a base name without
      // extension, then the kind.
      const std::string cfg = "Netmail " + b.t / "ftn/msg/NETMAIL" + " " + k.kind +
                              "\nAddress 2:2454/100\nSysop Sam Sysop\nAdoptComment No description\nOutFile " + out +
                              "\n" + b.areas();
      const auto before = read_file(out);
      RunResult r = b.run({"-O"}, cfg);
      EXPECT_EQ(r.code, 2) << k.kind << " " << out << r.out;
      EXPECT_TRUE(holds(r.out, "\nOutFile " + out + " is a file of the message base " + b.t / "ftn/msg/NETMAIL" + kOwnFile))
          << r.out;
      EXPECT_EQ(read_file(out), before) << out;
    }
  }
}

// A report left by an earlier run is a report: it is written anew.
TEST(ReportPlace, AnEarlierReportAndANewFileOfItsOwnAreWritten) {
  LinuxBoard b;
  const std::string out = b.t / "ftn/reports/undesc.txt";
  RunResult r = b.run({"-L"}, b.config(out, b.areas()));
  // Code 1 is what a run that found files and wrote its report ends with; code 2 is the refusal.
  // The rest of the test needs this report, hence ASSERT.
  ASSERT_EQ(r.code, 1) << r.out;
  const std::string report = read_file(out);
  EXPECT_TRUE(holds(report, "a.zip")) << report;
  r = b.run({"-L"}, b.config(out, b.areas()));
  EXPECT_EQ(r.code, 1) << r.out;
  // The same bytes after a second run: the old report was replaced, not added to.
  EXPECT_EQ(read_file(out), report);
  // One whose boxes are drawn in UTF-8 as well.
  write_file(out, dos("\n" + utf8_box(box(1, "Utilities")) + "\na.zip  No description\n"));
  r = b.run({"-L"}, b.config(out, b.areas() + "Charset UTF-8\n"));
  EXPECT_EQ(r.code, 1) << r.out;

  DosBoard d;
  write_file(d.t / "BBS/UNDESC.TXT", dos("\n" + box(1, "Utilities") + "\nA.ZIP  No description\n"));
  r = d.run({"-L"}, "XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n");
  EXPECT_EQ(r.code, 1) << r.out;
  // Built from the same box and file_line calls as ALLFILES.LST in the DosBoard constructor, with
  // a blank line before and after the box.
  EXPECT_EQ(read_file(d.t / "BBS/UNDESC.TXT"), dos("\n" + box(1, "Utilities") + "\n" +
                                                   file_line("A.ZIP", "No description")));
  // An empty file, or one of text without a box, is no report.
  for (const std::string& text : {std::string(), dos("A.ZIP  No description\n"), dos("\n\n" + box(1, "U").substr(0, 5)),
                                  dos("A.ZIP  No description\nB.ZIP  Another\nC.ZIP  And one more\n")}) {
    // Replaces the report left by the step before. Among the texts is a box cut off after five
    // bytes, so the start of a box is not enough. The empty file is refused too: creating OutFile
    // beforehand stops the run.
    write_file(d.t / "BBS/UNDESC.TXT", text);
    r = d.run({"-L"}, "XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(holds(r.out, "\nOutFile C:\\Bbs\\Undesc.Txt is a file that is no report - choose a file of its own"))
        << r.out;
    EXPECT_EQ(read_file(d.t / "BBS/UNDESC.TXT"), text);
  }
}

TEST(ReportPlace, AreasThatClashAreRefused) {
  // DOS boards: the areas of FILES.RA.
  const struct {
    // Numbered by position: the first entry is area 1.
    std::vector<std::string> areas;
    std::string message;
  } dos_cases[] = {
      {{"C:\\FD\\NETMAIL"}, "\nArea 1 C:\\Fd\\Netmail is the netmail directory"},
      {{"C:\\BBS\\FILES\\UTILS", "C:\\FD\\NETMAIL\\FILES\\"}, "\nArea 2 C:\\Fd\\Netmail\\Files\\ lies inside the netmail directory"},
      {{"C:\\BBS\\FILES\\UTILS", "c:\\bbs\\files\\utils\\"}, "\nArea 2 C:\\Bbs\\Files\\Utils\\ is the directory of area 1 as well"},
  };
  for (const auto& c : dos_cases) {
    DosBoard b(c.areas);
    // The second case has an area here. Since every DOS case gets the directory, FILES belongs in
    // each listing of the netmail directory below.
    make_dirs(b.t / "FD/NETMAIL/FILES");
    for (const char* mode : {"-L", "-O"}) {
      RunResult r = b.run({mode}, "OutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n");
      EXPECT_EQ(r.code, 2) << mode << r.out;
      EXPECT_TRUE(holds(r.out, c.message + " - give each area a directory of its own")) << r.out;
      EXPECT_FALSE(file_exists(b.t / "BBS/UNDESC.TXT"));
      EXPECT_EQ(names_in(b.t / "FD/NETMAIL"), (std::vector<std::string>{"1.MSG", "FILES"}));
    }
  }
  // Linux-native boards: the Area lines, and Netmail set to an area.
  LinuxBoard l;
  make_dirs(l.t / "ftn/netmail/in");
  // Shared by all the Linux cases on one board. It must be absent after each run, so a single
  // report written by mistake fails the later cases too.
  const std::string out = l.t / "ftn/reports/undesc.txt";
  const struct {
    // Added after areas 1 and 2 but numbered 7, so the message has to take the number from the
    // Area line and not from its position.
    std::string areas;
    std::string message;
  } linux_cases[] = {
      {"Area 7 " + l.t / "ftn/netmail/" + "\n",
       "\nArea 7 " + l.t / "ftn/netmail/" + " is the netmail directory - give each area a directory of its own"},
      {"Area 7 " + l.t / "ftn/netmail/in" + "\n",
       "\nArea 7 " + l.t / "ftn/netmail/in" + " lies inside the netmail directory - give each area a directory of its own"},
      // The report's directory: the report is the one to move.
      {"Area 7 " + l.t / "ftn/reports" + "\n",
       "\nOutFile " + out + " is in the directory of area 7 - choose a file of its own"},
      {"Area 7 " + l.t / "ftn/files/utils/" + "\n",
       "\nArea 7 " + l.t / "ftn/files/utils/" + " is the directory of area 1 as well - give each area a directory of its own"},
  };
  for (const auto& c : linux_cases) {
    for (const char* mode : {"-L", "-O"}) {
      RunResult r = l.run({mode}, l.config(out, l.areas() + c.areas));
      EXPECT_EQ(r.code, 2) << mode << r.out;
      EXPECT_TRUE(holds(r.out, c.message)) << r.out;
      EXPECT_FALSE(file_exists(out));
      EXPECT_EQ(names_in(l.t / "ftn/netmail"), (std::vector<std::string>{"1.msg", "in"}));
    }
  }
  // Netmail set to an area's directory.
  std::string cfg = l.config(out, l.areas());
  // Turns the first line into "Netmail" with the path of ftn/files/games and leaves the rest
  // alone. Area 2 then clashes without any change to its own line.
  cfg.replace(cfg.find(l.t / "ftn/netmail"), (l.t / "ftn/netmail").size(), l.t / "ftn/files/games");
  RunResult r = l.run({"-O"}, cfg);
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_TRUE(holds(r.out, "\nArea 2 " + l.t / "ftn/files/games" + " is the netmail directory")) << r.out;
  // A report posted by -O would have landed among the area's files.
  EXPECT_EQ(names_in(l.t / "ftn/files/games"), (std::vector<std::string>{"FILES.BBS", "b.zip"}));
}

// Each area owns the files directly in its directory, never those of a
// directory below it: an area may lie inside another.
TEST(ReportPlace, AnAreaInsideAnotherIsAllowed) {
  LinuxBoard b;
  write_file(b.t / "ftn/files/utils/old/files.bbs", dos("c.zip        No description\n"));
  write_file(b.t / "ftn/files/utils/old/c.zip", "old");
  const std::string out = b.t / "ftn/reports/undesc.txt";
  // Area 3 lies inside area 1. Only an area inside the netmail directory, or two areas with the
  // same directory, are refused.
  RunResult r = b.run({"-L"}, b.config(out, b.areas() + "Area 3 " + b.t / "ftn/files/utils/old" + "\n"));
  EXPECT_EQ(r.code, 1) << r.out;
  // c.zip is listed only in the files.bbs of the inner directory, so finding it shows that area 3
  // was read in its own right.
  EXPECT_TRUE(holds(read_file(out), "c.zip")) << read_file(out);
}

}  // namespace

namespace {

// tarneler reads the same configuration: -F reads OutFile, and both modes
// write the areas.
TEST(ReportPlace, TarnelerRefusesTheSameConfigurations) {
  const struct {
    std::vector<std::string> areas;
    std::string out_file;
    // The second and third cases run without -F, and a bad OutFile is refused there as well.
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"C:\\BBS\\FILES\\UTILS"}, "C:\\BBS\\FILES\\UTILS\\FILES.BBS", {"-F"},
       "\nOutFile C:\\Bbs\\Files\\Utils\\Files.Bbs is the files.bbs of area 1 - choose a file of its own"},
      {{"C:\\BBS\\FILES\\UTILS"}, "C:\\FD\\NETMAIL\\1.MSG", {},
       "\nOutFile C:\\Fd\\Netmail\\1.Msg is a file of the netmail directory C:\\Fd\\Netmail\\ - choose a file of its own"},
      {{"C:\\FD\\NETMAIL\\"}, "C:\\BBS\\UNDESC.TXT", {},
       "\nArea 1 C:\\Fd\\Netmail\\ is the netmail directory - give each area a directory of its own"},
  };
  for (const auto& c : cases) {
    DosBoard b(c.areas);
    // Written here because b.run() would start tarnel.
    write_file(b.t / "Tarnel.Cfg", dos("OutFile " + c.out_file + "\nPassword Secret\nAdoptComment No description\n"));
    const std::string list = read_file(b.t / "BBS/FILES/UTILS/FILES.BBS");
    RunResult r = run_program(TARNELER_BIN, c.args, b.t.path(), b.env);
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(holds(r.out, c.message)) << r.out;
    EXPECT_EQ(read_file(b.t / "BBS/FILES/UTILS/FILES.BBS"), list);
    // The lock would lie in C:\FD, beside the journal. Its absence shows that the configuration is
    // checked before the lock is taken.
    EXPECT_FALSE(file_exists(b.t / "FD/TARNELER.LCK"));
  }
}

}  // namespace

namespace {

// An area whose directory cannot be read: the report holds what could be
// read, and the run ends with code 2, not as a clean run.
TEST(ReportPlace, AnUnreadableAreaDirectoryEndsTheRunWithCodeTwo) {
  for (const char* mode : {"-L", "-O"}) {
    LinuxBoard b;
    // A plain file can't be listed as a directory by any user, whereas taking away read permission
    // would not stop root.
    write_file(b.t / "ftn/files/broken", "a file where the directory should be");
    const std::string out = b.t / "ftn/reports/undesc.txt";
    RunResult r = b.run({mode}, b.config(out, b.areas() + "Area 3 " + b.t / "ftn/files/broken\n"));
    EXPECT_EQ(r.code, 2) << mode << r.out;
    EXPECT_TRUE(holds(r.out, "\nCannot read the directory " + b.t / "ftn/files/broken" + " of area 3 - passed over\n"))
        << r.out;
    // The count must be the last thing printed, after the line for the single area, so that it
    // isn't lost among the messages of a long run.
    EXPECT_TRUE(r.out.ends_with("\n1 area directories could not be read - the report lacks their files\n")) << r.out;
    // The modes deliver differently: -L writes the report to OutFile, -O posts it as a netmail
    // message.
    if (std::string(mode) == "-L") {
      EXPECT_TRUE(holds(read_file(out), "a.zip")) << read_file(out);
    } else {
      // 1.msg is taken, so the report gets the next number, 2.
      EXPECT_EQ(names_in(b.t / "ftn/netmail"), (std::vector<std::string>{"1.msg", "2.msg"}));
      EXPECT_TRUE(holds(read_file(b.t / "ftn/netmail/2.msg"), "a.zip"));
    }
  }
}

}  // namespace

namespace {

// Without an OutFile line the report has no name: said so, before a lock
// file is made in the current directory.
TEST(ReportPlace, NoOutFileLineIsNamed) {
  for (const char* mode : {"-L", "-O"}) {
    DosBoard b;
    RunResult r = b.run({mode}, "XlistFile C:\\BBS\\ALLFILES.LST\nAdoptComment No description\n");
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(r.out.ends_with("\nNo OutFile line in Tarnel.Cfg - the report needs a file of its own\n")) << r.out;
    // The run's current directory is the test directory, so this is where a lock file made without
    // a report path would appear.
    EXPECT_FALSE(file_exists(b.t / "TARNEL.LCK"));
  }
}

}  // namespace

namespace {

// The checks take what the system files give where they can be read: a log
// run over the list of all files needs neither, and an unusable one does not
// stop it.
TEST(ReportPlace, UnusableSystemFilesDoNotStopALogRun) {
  DosBoard b;
  write_file(b.t / "FD/FD.SYS", "junk");
  std::filesystem::remove(b.t / "FD/FILES.RA");
  // A directory under the name of FILES.RA: the name exists, but it can't be read as a file. This
  // goes further than a missing file would.
  make_dirs(b.t / "FD/FILES.RA");
  RunResult r = b.run({"-L"}, "XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n");
  EXPECT_EQ(r.code, 1) << r.out;
  // A.ZIP comes from ALLFILES.LST, which XlistFile names, so the report is complete without the
  // areas of FILES.RA.
  EXPECT_TRUE(holds(read_file(b.t / "BBS/UNDESC.TXT"), "A.ZIP")) << r.out;
}

}  // namespace
