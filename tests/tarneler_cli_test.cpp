// SPDX-License-Identifier: GPL-2.0-or-later
// Runs of the built tarneler: its help, its system files and its configuration.
#include <gtest/gtest.h>

#include <vector>

#include "sysfile_builder.h"
#include "test_support.h"

namespace {

// The help test compares standard error with this text as a whole, so each blank, line break and
// the missing newline at the end count: a change to the program's help screen has to be made here
// too.
const char* const kHelp =
    "\nHelp-Screen:"
    "\n------------"
    "\n"
    "\nAvailable Options:"
    "\n"
    "\n'-K'     - Kill message after process (only in Messagemode)"
    "\n"
    "\n'-F'                      - force TARNELER to run in foreign list"
    "\n                            mode. You must define some list with"
    "\n                            'FromList' in CFG file."
    "\n'-F[drive][path][list]'   - TARNELER runs in foreign list mode"
    "\n                            including the given List to these"
    "\n                            already defined in CFG file.\n                            e.g.: -FC:\\LIST\\04560007.LST"
    "\n'-NOEXT'                  - ignore extension of filename in"
    "\n                            foreign list. "
    "\n                            e.g: 'THISFILE.ARC' and 'THISFILE.ZIP'"
    "\n                                 would be the same for Tarneler"
    "\n"
    "\nLong options: --help, --version, --config=FILE, --quiet, --dry-run, --archives,"
    "\n              --drop-journal (see 'man tarneler')";

// Searched for within the output and not compared to its end, because the program goes on with the
// host paths where it looked. The spelling has to match the program's letter for letter.
const char* const kFdMissing =
    "\nFD.SYS was not found!\n\nCheck your enviornment for FD\nor change to directory where your\nFD.SYS is located!\n";
const char* const kRaMissing =
    "\nFILES.RA was not found!\n\nCheck your enviornment for RA\nor change to directory where your\nFILES.RA is located!\n";
const char* const kTooManyLists =
    "\nToo many Fromlists! Only 10 supported\nEdit your CFG File a little bit to run this programm\n\n";

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A board directory with the system files; the programs run in it.
class Board {
 public:
  // Passing false leaves that system file out, so a test can tell which of the two the program
  // asks for first.
  explicit Board(bool fd = true, bool ra = true) {
    if (fd) write_file(dir / "FD.SYS", build_fd_sys({256, "C:\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    if (ra) write_file(dir / "FILES.RA", build_files_ra({"D:\\AREA1", "D:\\AREA2\\"}));
  }
  // The output still has its banner here, which is why the tests look for parts of it with holds.
  RunResult run(const std::vector<std::string>& args) const {
    return run_program(TARNELER_BIN, args, dir.path(), {{"FD", ""}, {"RA", ""}});
  }
  TempDir dir;
};

TEST(TarnelerCli, HelpGoesToStandardErrorAndEndsWithZero) {
  Board no_system_files(false, false);  // help comes before the system files
  // Help has to win wherever it stands among the arguments: before -F, or between -K and a
  // configuration name that does not exist on this board.
  for (const auto& args : std::vector<std::vector<std::string>>{{"-?"}, {"/h"}, {"-H", "-F"}, {"-K", "-?", "my.cfg"}, {"-HELP"}, {"/help"}}) {
    RunResult r = no_system_files.run(args);
    EXPECT_EQ(r.code, 0) << args[0];
    EXPECT_EQ(r.err, kHelp) << args[0];
    EXPECT_FALSE(holds(r.out, "FD.SYS")) << args[0];
  }
}

// The configuration first: its keywords can name the system and its areas,
// so that FD.SYS and FILES.RA are not needed.
TEST(TarnelerCli, TheConfigurationIsReadBeforeTheSystemFiles) {
  Board none(false, false);
  // Configuration and system files are all missing here, so the one that is complained about shows
  // which is read first.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-F"}, {"-K", "missing.cfg"}}) {
    RunResult r = none.run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.out, "Config-File")) << r.out;
    EXPECT_FALSE(holds(r.out, "FD.SYS")) << r.out;
  }
  // Password names neither the system nor its areas, so the same board now gets past the
  // configuration and fails at FD.SYS.
  write_file(none.dir / "Tarnel.Cfg", "Password Secret\r\n");
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-F"}}) {
    RunResult r = none.run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.out, kFdMissing)) << r.out;
  }
  // With FD.SYS in place the run gets one step further, and foreign list mode still asks for
  // FILES.RA.
  Board fd_only(true, false);
  write_file(fd_only.dir / "Tarnel.Cfg", "Password Secret\r\n");
  RunResult r = fd_only.run({"-F"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(holds(r.out, kRaMissing)) << r.out;

  Board wrong;
  write_file(wrong.dir / "Tarnel.Cfg", "Password Secret\r\n");
  // Replaces the constructor's FD.SYS with one that differs only in its first field, 255 for 256,
  // so nothing else can cause the message.
  write_file(wrong.dir / "FD.SYS", build_fd_sys({255, "C:\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
  r = wrong.run({});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(holds(r.out, "Wrong Version Number, Data maybe unusable!\n")) << r.out;
}

TEST(TarnelerCli, ConfigurationFileNameAndFailures) {
  Board board;
  // The last name given wins, and a list set apart from -F by a blank is taken as the
  // configuration's name.
  const struct {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{}, "Tarnel.Cfg"},
      {{"my.cfg"}, "My.Cfg"},
      {{"first.cfg", "-k", "second.cfg"}, "Second.Cfg"},
      {{"-F", "C:\\LIST\\X.LST"}, "C:\\List\\X.Lst"},
  };
  for (const auto& c : cases) {
    RunResult r = board.run(c.args);
    EXPECT_EQ(r.code, 2) << c.shown;
    EXPECT_TRUE(holds(r.out, std::string("\n\nCannot open '") + c.shown + "' Config-File: ")) << r.out;
    EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
  }

  // The command line's lists take the first slots of the ten.
  std::vector<std::string> eleven;
  // Makes LIST0.LST to LIST10.LST, one over the limit. The board has no Tarnel.Cfg yet, so the
  // refusal comes without a configuration being there.
  for (int i = 0; i < 11; ++i) eleven.push_back("-FLIST" + std::to_string(i) + ".LST");
  RunResult r = board.run(eleven);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(holds(r.out, kTooManyLists)) << r.out;

  // Ten lists from the command line fit, so it is this FromList, the eleventh, that goes over the
  // limit.
  write_file(board.dir / "Tarnel.Cfg", dos("Password secret\nFromList C:\\CFG.LST\n"));
  std::vector<std::string> ten(eleven.begin(), eleven.end() - 1);
  r = board.run(ten);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(holds(r.out, kTooManyLists)) << r.out;
}

}  // namespace
