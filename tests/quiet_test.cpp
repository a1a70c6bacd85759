// SPDX-License-Identifier: GPL-2.0-or-later
// --quiet: both programs, both cycles, on copies of the sample board. The quiet
// output is the normal one, byte for byte, without the progress counters.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "system_files_fixture.h"
#include "test_support.h"

namespace {

// A copy of the sample board as drive C:, with its system files, as the demo makes it.
struct SampleBoard {
  TempDir t;
  std::map<std::string, std::string> env;
  SampleBoard() {
    std::filesystem::copy(std::string(SAMPLE_DIR) + "/board", t.path(), std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(t / "LISTS");
    for (const char* list : {"BIGBOX.LST", "OLDNODE.LST"})
      std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/foreign/" + list, t / (std::string("LISTS/") + list));
    env = {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\BBS"}};
    write_sample_board_system_files(t.path());
  }

  // Both cycles, every program run's standard output and exit code in one text.
  std::string cycles(bool quiet) {
    std::string all;
    auto run = [&](const char* program, std::vector<std::string> args) {
      if (quiet) args.insert(args.begin(), "--quiet");
      RunResult r = run_program(program, args, t.path(), env);
      all += r.out + "\n-- exit code " + std::to_string(r.code) + "\n";
    };
    run(TARNEL_BIN, {"-L"});
    run(TARNELER_BIN, {"-FC:\\LISTS\\BIGBOX.LST", "-FC:\\LISTS\\OLDNODE.LST"});
    run(TARNEL_BIN, {"-O"});
    RunResult reply = run_program("/bin/sh", {"-c", std::string("exec bash '") + SAMPLE_DIR +
                                                         "/reply/write_reply.sh' FD/NETMAIL SECRET"},
                                  t.path(), env);
    EXPECT_EQ(reply.code, 0) << reply.err;
    run(TARNELER_BIN, {});
    return all;
  }
};

std::string without_counters(const std::string& out) {
  // " Found n" first: the blanks behind a line count stand before it.
  static const std::regex found(" Found [0-9]+"), others("\rLine [0-9]+ *|\rMessage [^ \r\n]*         ");
  return std::regex_replace(std::regex_replace(out, found, ""), others, "");
}

TEST(Quiet, OutputIsTheNormalOneWithoutTheCounters) {
  SampleBoard normal, quiet;
  const std::string loud = normal.cycles(false), still = quiet.cycles(true);
  // The normal runs show every kind of counter, or the comparison would prove nothing.
  for (const char* counter : {"\rLine 1", " Found 1", "\rMessage C:\\FD\\NETMAIL\\2.msg"})
    EXPECT_NE(loud.find(counter), std::string::npos) << counter;
  EXPECT_EQ(still, without_counters(loud));
  EXPECT_NE(still.find("\nprocess complete"), std::string::npos);
}

}  // namespace
