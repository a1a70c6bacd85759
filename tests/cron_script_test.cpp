// SPDX-License-Identifier: GPL-2.0-or-later
// The sample cron script, run as cron runs it (no terminal, no standard input)
// on a copy of the sample board, with the built programs on its PATH: what it
// prints for the mail cron sends, and its exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "system_files_fixture.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs the sample cron script through /bin/sh and checks its output, its error stream and its exit
// code. The fixture copies the sample board into a temporary directory and adds a configuration
// outside the board's own; cron() then starts the script with one action. GoogleTest builds a new
// fixture for each test, so changes to the board last from one cron() call to the next but never
// into another test.
class CronScript : public testing::Test {
 protected:
  CronScript() {
    fs::copy(std::string(SAMPLE_DIR) + "/board", t.path(), fs::copy_options::recursive);
    // The directory has to exist first, as copy_file does not create it.
    fs::create_directories(t / "LISTS");
    fs::copy_file(std::string(SAMPLE_DIR) + "/foreign/OLDNODE.LST", t / "LISTS/OLDNODE.LST");
    // The sample configuration plus a foreign list, kept outside the board.
    write_file(t / "etc/tarnel.cfg",
               read_file(t / "Tarnel.Cfg") + "\r\nProcessDay Mon,Tue,Wed,Thu,Fri,Sat,Sun\r\n"
                                             "FromList C:\\LISTS\\OLDNODE.LST\r\n");
    write_sample_board_system_files(t.path());
  }

  // Starts in the root directory, so the script has to find the board and the configuration
  // through BOARD and CONFIG. The programs' directory comes first on PATH, ahead of any installed
  // copy.
  RunResult cron(const std::string& action) {
    const std::string programs = fs::path(TARNEL_BIN).parent_path().string();
    return run_program("/bin/sh", {std::string(SAMPLE_DIR) + "/cron/tarnel-cron.sh", action}, "/",
                       {{"PATH", programs + ":/usr/bin:/bin"},
                        {"BOARD", t.path()},
                        {"CONFIG", t / "etc/tarnel.cfg"},
                        {"FD", "C:\\FD"},
                        {"RA", "C:\\BBS"},
                        {"LANG", ""},
                        {"LC_ALL", ""},
                        {"TERM", ""}});
  }

  TempDir t;
};

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CronScript, EachActionSaysWhatHappenedAndEndsWithItsCode) {
  // The order of the calls matters: the report puts a message into the netmail, and the replies
  // run after it has to cope with a netmail directory that holds no reply.
  RunResult report = cron("report");
  EXPECT_EQ(report.code, 1) << report.out << report.err;
  EXPECT_TRUE(report.out.ends_with("\ntarnel: report sent to the sysop\n")) << report.out;
  EXPECT_EQ(report.out.find('\r'), std::string::npos) << "a progress counter under --quiet";
  EXPECT_EQ(report.out.find('\x1B'), std::string::npos) << "a control sequence in the mail";
  EXPECT_TRUE(file_exists(t / "FD/NETMAIL/2.msg"));

  // No reply yet: nothing to do is no failure.
  RunResult replies = cron("replies");
  EXPECT_EQ(replies.code, 0) << replies.out << replies.err;
  EXPECT_EQ(replies.err, "");
  EXPECT_TRUE(holds(replies.out, "\nprocess complete")) << replies.out;

  // The result depends on the build: without libarchive this action fails with 2, with it a
  // description is adopted and the code is 1, which the script does not report as a failure.
  RunResult descriptions = cron("descriptions");
#ifndef TARNEL_HAVE_LIBARCHIVE
  EXPECT_EQ(descriptions.code, 2) << descriptions.out;
  EXPECT_EQ(descriptions.err, "tarneler failed with exit code 2\n");
#else
  EXPECT_EQ(descriptions.code, 1) << descriptions.out << descriptions.err;
  EXPECT_EQ(descriptions.err, "");
  EXPECT_TRUE(descriptions.out.ends_with("\ntarneler: descriptions adopted\n")) << descriptions.out;
  EXPECT_TRUE(holds(descriptions.out, "\nArea 2 OLDGAME.ZIP: no description -> Text adventure from 1989, in English"))
      << descriptions.out;
#endif

  // One letter more than a valid action: the name has to match in full.
  RunResult usage = cron("reports");
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.err, "usage: tarnel-cron.sh report|replies|descriptions\n");
}

TEST_F(CronScript, AFailureGoesToStandardErrorWithItsCode) {
  // Both programs need this file, so each action must pass on code 2 and name its own program.
  fs::remove(t / "FD/FD.SYS");
  RunResult report = cron("report");
  EXPECT_EQ(report.code, 2) << report.out;
  EXPECT_EQ(report.err, "tarnel failed with exit code 2\n");
  RunResult replies = cron("replies");
  EXPECT_EQ(replies.code, 2) << replies.out;
  EXPECT_EQ(replies.err, "tarneler failed with exit code 2\n");
}

}  // namespace
