// SPDX-License-Identifier: GPL-2.0-or-later
// tarneler --dry-run from the command line, on copies of the sample board, in
// every mode a sysop runs: the dry run leaves every byte of the board as it
// was (no lock file, no journal), ends with the exit code of the real run and
// prints the very changes the real run then makes; the real run leaves no
// journal or temporary file behind, and a dry run after it finds nothing to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "system_files_fixture.h"
#include "program_output.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A copy of the sample board as drive C:, with its system files and the
// foreign lists in C:\LISTS, as the demo makes it.
struct SampleBoard {
  TempDir t;
  std::map<std::string, std::string> env;
  SampleBoard() {
    fs::copy(std::string(SAMPLE_DIR) + "/board", t.path(), fs::copy_options::recursive);
    fs::create_directories(t / "LISTS");
    for (const char* list : {"BIGBOX.LST", "OLDNODE.LST"})
      fs::copy_file(std::string(SAMPLE_DIR) + "/foreign/" + list, t / (std::string("LISTS/") + list));
    env = {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\BBS"}};
    write_sample_board_system_files(t.path());
  }
  RunResult run(const char* program, const std::vector<std::string>& args) const {
    return run_program(program, args, t.path(), env);
  }
  // Every file and directory of the board, hidden ones too, with its bytes.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(t.path()))
      files[fs::relative(e.path(), t.path()).string()] = e.is_directory() ? "<dir>" : read_file(e.path().string());
    return files;
  }
};

// The lines of a run that name a change to the board (an entry left as it is names none).
std::vector<std::string> changes(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    for (const char* start : {"Area ", "Moving ", "Killing file ", "Saving "})
      if (line.starts_with(start) && !line.ends_with(" - left as it is")) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

struct Mode {
  const char* name;
  bool message;                   // the reply cycle; else the report of tarnel -L
  std::vector<std::string> args;  // tarneler's, --dry-run aside
  int code;                       // of the dry run and of the real run
  std::vector<std::string> some_changes;
};

// The mode's name in test lists, not the bytes of the record.
void PrintTo(const Mode& mode, std::ostream* os) { *os << mode.name; }

class DryRunCli : public testing::TestWithParam<Mode> {};

TEST_P(DryRunCli, ChangesNothingAndShowsWhatTheRealRunDoes) {
  const Mode& mode = GetParam();
  SampleBoard board;
  if (mode.message) {
    ASSERT_EQ(board.run(TARNEL_BIN, {"-O"}).code, 1);
    RunResult reply = board.run("/bin/sh", {"-c", std::string("exec bash '") + SAMPLE_DIR +
                                                      "/reply/write_reply.sh' --initials FD/NETMAIL SECRET"});
    ASSERT_EQ(reply.code, 0) << reply.err;
  } else {
    ASSERT_EQ(board.run(TARNEL_BIN, {"-L"}).code, 1);
  }
  const auto before = board.tree();
  std::vector<std::string> dry_args = mode.args;
  dry_args.insert(dry_args.begin(), "--dry-run");

  RunResult dry = board.run(TARNELER_BIN, dry_args);
  const std::string dry_out = without_banner(dry.out, Program::Tarneler);
  EXPECT_EQ(dry.code, mode.code) << dry_out;
  EXPECT_TRUE(dry_out.starts_with("\nDry run - nothing on the board is changed\n")) << dry_out;
  EXPECT_EQ(board.tree(), before) << dry_out;
  for (const std::string& change : mode.some_changes)
    EXPECT_NE(dry_out.find("\n" + change + "\n"), std::string::npos) << change << dry_out;

  RunResult real = board.run(TARNELER_BIN, mode.args);
  EXPECT_EQ(real.code, mode.code) << real.out;
  if (std::find(mode.args.begin(), mode.args.end(), "--quiet") != mode.args.end()) {
    EXPECT_EQ(real.out.find('\r'), std::string::npos) << "a progress counter under --quiet";
  }
  EXPECT_EQ(real.out.find("Dry run"), std::string::npos) << real.out;
  EXPECT_FALSE(changes(real.out).empty()) << real.out;
  EXPECT_EQ(joined(changes(dry.out)), joined(changes(real.out)));
  EXPECT_NE(board.tree(), before);
  for (const auto& [path, bytes] : board.tree()) {
    EXPECT_EQ(path.find("tarnel-tmp"), std::string::npos) << path;
    EXPECT_FALSE(path.ends_with("TARNELER.JNL")) << path;
  }

  const auto after = board.tree();
  RunResult again = board.run(TARNELER_BIN, dry_args);
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_EQ(joined(changes(again.out)), "");
  EXPECT_EQ(board.tree(), after);
}

const Mode kModes[] = {
    {"replies",
     true,
     {},
     0,
     {"Area 1 NEWUTIL.ZIP: No description -> A handy new utility for DOS", "Area 2 OLDGAME.ZIP: moved to area 4",
      "Area 3 BBSLIST.TXT: killed", "Killing file C:\\Bbs\\Files\\Texts\\Bbslist.Txt"}},
    {"replies_kill_option", true, {"-K", "--quiet"}, 0, {"Area 2 NEWGAME.ZIP: No description yet -> A new game"}},
    {"foreign_lists",
     false,
     {"-FC:\\LISTS\\BIGBOX.LST", "-FC:\\LISTS\\OLDNODE.LST"},
     1,
     {"Area 1 NEWUTIL.ZIP: No description -> NewUtil 1.0 - sorts directories by date"}},
#ifdef TARNEL_HAVE_LIBARCHIVE
    {"archives",
     false,
     {"--archives"},
     1,
     {"Area 2 OLDGAME.ZIP: no description -> Text adventure from 1989, in English"}},
    {"archives_and_lists",
     false,
     {"--archives", "--quiet", "-FC:\\LISTS\\OLDNODE.LST"},
     1,
     {"Area 1 NEWUTIL.ZIP: No description -> NewUtil 1.0 - sorts directories by date, size or name. Freeware.",
      "Area 3 BBSLIST.TXT: Description missing -> Boxes of the region with their numbers"}},
#endif
};

INSTANTIATE_TEST_SUITE_P(Modes, DryRunCli, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

}  // namespace
