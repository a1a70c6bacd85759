#include "tarneler/driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "captured_console.h"
#include "common/fatal.h"
#include "sysfile_builder.h"
#include "tarneler/area_tree_fixture.h"
#include "test_support.h"

namespace {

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
    "\n";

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
  explicit Board(bool fd = true, bool ra = true) {
    if (fd) write_file(dir / "FD.SYS", build_fd_sys({256, "C:\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    if (ra) write_file(dir / "FILES.RA", build_files_ra({"D:\\AREA1", "D:\\AREA2\\"}));
  }
  RunResult run(const std::vector<std::string>& args) const {
    return run_program(TARNELER_BIN, args, dir.path(), {{"FD", ""}, {"RA", ""}});
  }
  TempDir dir;
};

TEST(TarnelerCli, HelpGoesToStandardErrorAndEndsWithZero) {
  Board no_system_files(false, false);  // help comes before the system files
  for (const auto& args : std::vector<std::vector<std::string>>{{"-?"}, {"/h"}, {"-H", "-F"}, {"-K", "-?", "my.cfg"}}) {
    RunResult r = no_system_files.run(args);
    EXPECT_EQ(r.code, 0) << args[0];
    EXPECT_EQ(r.err, kHelp) << args[0];
    EXPECT_FALSE(holds(r.out, "FD.SYS")) << args[0];
  }
}

TEST(TarnelerCli, SystemFilesAreReadBeforeTheConfiguration) {
  Board none(false, false);
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"-F"}, {"-K", "missing.cfg"}}) {
    RunResult r = none.run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(holds(r.out, kFdMissing)) << r.out;
    EXPECT_FALSE(holds(r.out, "Config-File")) << r.out;
  }
  Board fd_only(true, false);
  RunResult r = fd_only.run({"-F"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(holds(r.out, kRaMissing)) << r.out;
  EXPECT_FALSE(holds(r.out, "Config-File")) << r.out;

  Board wrong;
  write_file(wrong.dir / "FD.SYS", build_fd_sys({255, "C:\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
  r = wrong.run({});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(holds(r.out, "Wrong Version Number, Data maybe unusable!\n")) << r.out;
}

TEST(TarnelerCli, ConfigurationFileNameAndFailures) {
  Board board;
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
    EXPECT_TRUE(holds(r.out, std::string("\n\nCannot open '") + c.shown + "' Config-File\n")) << r.out;
  }

  // The command line's lists take the first slots of the ten.
  std::vector<std::string> eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back("-FLIST" + std::to_string(i) + ".LST");
  RunResult r = board.run(eleven);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(holds(r.out, kTooManyLists)) << r.out;

  write_file(board.dir / "Tarnel.Cfg", dos("Password secret\nFromList C:\\CFG.LST\n"));
  std::vector<std::string> ten(eleven.begin(), eleven.end() - 1);
  r = board.run(ten);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(holds(r.out, kTooManyLists)) << r.out;
}

class TarnelerStart : public ::testing::Test {
 protected:
  TarnelerStart() : cwd_(board.dir.path()), fd_("FD", ""), ra_("RA", "") {}
  bool start(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("tarneler")};
    for (auto& a : args) argv.push_back(a.data());
    CapturedConsole console;
    return start_tarneler(run, int(argv.size()), argv.data());
  }
  Board board;
  TarnelerRun run;

 private:
  ScopedCwd cwd_;
  ScopedEnv fd_, ra_;
};

TEST_F(TarnelerStart, CommandLineListsComeBeforeTheConfiguredOnes) {
  write_file(board.dir / "My.Cfg", dos("Password Secret\nFromList c:\\lists\\cfg.lst\nExt ZIP\nXlistFile C:\\X\n"));
  ASSERT_TRUE(start({"-Fc:\\a.lst", "-K", "/fb.lst", "-NOEXT", "my.cfg"}));
  EXPECT_EQ(run.cfg.INLIST, (std::vector<std::string>{"C:\\A.Lst", "B.Lst", "C:\\Lists\\Cfg.Lst"}));
  EXPECT_EQ(run.cfg.password, "Secret");
  EXPECT_EQ(run.cfg.PACK, std::vector<std::string>{"ZIP"});
  EXPECT_TRUE(run.opts.fromlist && run.opts.killmessage && run.opts.noext);
  EXPECT_EQ(run.sys.ADR.net, 241);
  EXPECT_EQ(run.sys.files_ra.directory(2), "D:\\AREA2\\");
  EXPECT_EQ(run.sys.files_ra.directory(3), "");
}

TEST_F(TarnelerStart, HelpReadsNothing) {
  EXPECT_FALSE(start({"-?"}));
  EXPECT_EQ(run.sys.files_ra.directory(1), "");
}

// A run that ends in failure after files were moved still adds their lines.
TEST(SaveMovedLines, WritesEveryTargetAreaThatCanBeWritten) {
  AreaTree tree;
  TarnelerRun run;
  tree.area(1, "D:\\AREA1", "AREA1/FILES.BBS");  // a directory where the file should be
  tree.area(2, "D:\\AREA2", "AREA2");
  run.sys.files_ra = tree.areas;
  file_entry e;
  e.name = "A.ZIP";
  e.area = 1;
  dls_store_move(e, run.moved);
  e.name = "B.ZIP";
  e.area = 2;
  e.description = "kept";
  dls_store_move(e, run.moved);

  CapturedConsole console;
  save_moved_lines(run);
  EXPECT_EQ(console.out(),
            "\nAdding the lines of the moved files to their target areas before ending"
            "\nReading D:\\Area1\\Files.Bbs\ncannot open D:\\Area1\\Files.Bbs"
            "\nThese lines could not be added to D:\\Area1\\Files.Bbs:\nA.ZIP        "
            "\nReading D:\\Area2\\Files.Bbs\nCannot open D:\\Area2\\Files.Bbs\nMaking a new one"
            "\nSaving D:\\Area2\\Files.Bbs back to disk\n");
  EXPECT_EQ(tree.get("AREA2/Files.Bbs"), dos("B.ZIP        kept\n"));
  EXPECT_TRUE(run.moved.empty());
}

}  // namespace
