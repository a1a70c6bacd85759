// SPDX-License-Identifier: GPL-2.0-or-later
// A Linux-native board whose directories hold blanks and UTF-8, each written
// in double quotes in the configuration: the report, the message, a reply
// that moves a file between two such areas, and a foreign list all reach them.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstring>
#include <string>
#include <vector>

#include "area_box.h"
#include "common/msg_header.h"
#include "program_output.h"
#include "test_support.h"

namespace {

constexpr long kWritten = 1797768000;  // 2026-12-20 12:00 UTC
constexpr BoxShape kShape{17, 40};
// The literal is split because a hex escape takes in every hex digit that follows: without the
// break, the 'c' of "cher" would become part of \xBC. The 'r' after the second one is no hex digit
// and needs no break.
const std::string kBooks = "files/B\xC3\xBC" "cher f\xC3\xBCr Kinder";  // UTF-8, as the disk names it

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Fixes the file's time so that the reports show 12-20-26 whenever the tests run. The ASSERT needs
// a function returning void and leaves just this one, not the caller.
void put_file(const std::string& path, const std::string& data) {
  write_file(path, data);
  utimbuf times{kWritten, kWritten};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

// A fresh board for each test: two areas, an empty netmail directory and an empty one for the
// report. Three files carry the adopted comment "No description"; OLD.ZIP has a real text and so
// must stay out of the report and unchanged.
struct BlankBoard {
  TempDir t;
  BlankBoard() {
    // Eight lines, a count that the open quote test relies on. Comments stand behind closed
    // quotes, and a tab instead of a blank follows the second area's path.
    write_file(t / "tarnel.cfg",
               dos("Netmail  \"" + t / "net mail" + "\"   ; the tosser's\n"
                   "Address  2:2454/100\n"
                   "Sysop    Sam Sysop\n"
                   "OutFile  \"" + t / "my reports/undesc.txt" + "\"\n"
                   "AdoptComment No description\n"
                   "Password SECRET\n"
                   "Area 1 \"" + t / "files/my area" + "\" My area ; the first\n"
                   "Area 2 \"" + t / kBooks + "\"\tBooks\n"));
    make_dirs(t / "net mail");
    make_dirs(t / "my reports");
    write_file(t / "files/my area/files.bbs", dos("CWTRAIN.ZIP  No description\n"
                                                  "LOG.ZIP      No description\n"
                                                  "OLD.ZIP      A real description\n"));
    put_file(t / "files/my area/CWTRAIN.ZIP", "cwt");
    put_file(t / "files/my area/LOG.ZIP", "logs");
    put_file(t / "files/my area/OLD.ZIP", "o");
    write_file(t / (kBooks + "/files.bbs"), dos("TALES.ZIP    No description\n"));
    put_file(t / (kBooks + "/TALES.ZIP"), "tales");
  }
  RunResult run(const char* program, const std::vector<std::string>& args) {
    // TZ is fixed because the reports print a date: in a zone 13 hours ahead of UTC, noon on the
    // 20th is already the 21st.
    RunResult r = run_program(program, args, t.path(), {{"FD", ""}, {"RA", ""}, {"TZ", "UTC"}});
    // The program is compared as a std::string, by its text and not by its pointer, to choose
    // which banner and credit to take off.
    r.out = without_banner(r.out, program == std::string(TARNEL_BIN) ? Program::Tarnel : Program::Tarneler);
    return r;
  }
};

// The sizes 3, 4 and 5 are the lengths of "cwt", "logs" and "tales" written by BlankBoard; change
// those and this text must follow.
const std::string kReport = "\n" + box(1, "My area", kShape) + "\n" +
                            "CWTRAIN.ZIP         3 12-20-26 No description\n"
                            "LOG.ZIP             4 12-20-26 No description\n"
                            "\n" + box(2, "Books", kShape) + "\n" +
                            "TALES.ZIP           5 12-20-26 No description\n";

TEST(QuotedPaths, TheReportAndItsMessageReachDirectoriesWithBlanks) {
  BlankBoard b;
  RunResult r = b.run(TARNEL_BIN, {"-L"});
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read_file(b.t / "my reports/undesc.txt"), dos(kReport));

  r = b.run(TARNEL_BIN, {"-O"});
  ASSERT_EQ(r.code, 1) << r.out;
  // The first message in the empty netmail directory is number 2, which is why the reply in the
  // next test is written as 3.msg.
  const std::string msg = read_file(b.t / "net mail/2.msg");
  ASSERT_GT(msg.size(), msg_header::kSize) << r.out;
  EXPECT_TRUE(msg.ends_with(dos(kReport)));
  // The report file was there after -L; the run with -O has put its text into the message and left
  // no file behind.
  EXPECT_FALSE(file_exists(b.t / "my reports/undesc.txt"));
}

// The reply has to match the configuration: the subject is its Password, both addresses are its
// 2454/100. The quoted box names area 1 for the file lines under it, and the text after each file
// line is the answer to it.
TEST(QuotedPaths, AReplyDescribesAndMovesBetweenSuchAreas) {
  BlankBoard b;
  ASSERT_EQ(b.run(TARNEL_BIN, {"-O"}).code, 1);
  msg_header h;
  h.set_text(msg_header::fromUserName, 36, "Sam Sysop");
  h.set_text(msg_header::toUserName, 36, "Tarnel");
  h.set_text(msg_header::subject, 72, "SECRET");
  for (std::size_t field : {msg_header::destNet, msg_header::origNet}) h.set_word(field, 2454);
  for (std::size_t field : {msg_header::destNode, msg_header::origNode}) h.set_word(field, 100);
  h.set_word(msg_header::Attribute, 0x0101);  // Private, Local
  // A plain answer becomes the new description; "$MOVE 2,..." sends the file to area 2 with the
  // text behind the comma. The closing zero is added as a std::string, since one inside the
  // literal would end it there.
  const std::string body = "\x01MSGID: 2:2454/100 5a5a5a5a\rHello Tarnel,\r\r"
                           " T> " + box_middle(1, "My area", kShape) + "\r\r"
                           " T> CWTRAIN.ZIP         3 12-20-26 No description\rMorse trainer\r"
                           " T> LOG.ZIP             4 12-20-26 No description\r$MOVE 2,A ham radio logbook\r" +
                           std::string(1, '\0');
  write_file(b.t / "net mail/3.msg", std::string(h.raw()) + body);
  RunResult r = b.run(TARNELER_BIN, {});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(holds(r.out, "\nProcessing Message '" + b.t / "net mail/3.msg" + "'")) << r.out;
  // LOG.ZIP's line has left this list, and OLD.ZIP, which the reply does not mention, is as
  // before.
  EXPECT_EQ(read_file(b.t / "files/my area/files.bbs"), dos("CWTRAIN.ZIP  Morse trainer\n"
                                                            "OLD.ZIP      A real description\n"));
  EXPECT_EQ(read_file(b.t / (kBooks + "/files.bbs")), dos("TALES.ZIP    No description\n"
                                                          "LOG.ZIP      A ham radio logbook\n"));
  EXPECT_EQ(read_file(b.t / (kBooks + "/LOG.ZIP")), "logs");
  EXPECT_FALSE(file_exists(b.t / "files/my area/LOG.ZIP"));
  // The reply was written with Private and Local set, so the received bit found here comes from
  // the run.
  EXPECT_TRUE(read_file(b.t / "net mail/3.msg")[msg_header::Attribute] & msg_header::kReceived);
}

TEST(QuotedPaths, AForeignListInADirectoryWithBlanksDescribesTheirFiles) {
  BlankBoard b;
  ASSERT_EQ(b.run(TARNEL_BIN, {"-L"}).code, 1);
  // Sizes and dates are those of the board's own files. CWTRAIN.ZIP is not listed and so must keep
  // "No description" below.
  write_file(b.t / "other lists/other; bbs.lst", dos("TALES.ZIP           5 12-20-26 Fairy tales to read aloud\n"
                                                     "LOG.ZIP             4 12-20-26 A logbook\n"));
  // The list's name holds a semicolon inside the quotes, where it must not start a comment as the
  // one behind them does.
  const std::string list_line = "FromList \"" + b.t / "other lists/other; bbs.lst" + "\" ; the other board\n";
  write_file(b.t / "tarnel.cfg", read_file(b.t / "tarnel.cfg") + dos(list_line));
  RunResult r = b.run(TARNELER_BIN, {"--quiet", "-F"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read_file(b.t / (kBooks + "/files.bbs")), dos("TALES.ZIP    Fairy tales to read aloud\n"));
  EXPECT_EQ(read_file(b.t / "files/my area/files.bbs"), dos("CWTRAIN.ZIP  No description\n"
                                                            "LOG.ZIP      A logbook\n"
                                                            "OLD.ZIP      A real description\n"));
}

// The same in DOS form, for a board run under an emulator: the paths in
// quotes reach the host directories of drive C: ignoring case, as DOS does.
TEST(QuotedPaths, DosPathsInQuotesMayHoldBlanks) {
  BlankBoard b;
  write_file(b.t / "tarnel.cfg", dos("OutFile \"C:\\My Reports\\undesc.txt\"\n"
                                     "AdoptComment No description\n"
                                     "Area 1 \"C:\\FILES\\MY AREA\" My area\n"
                                     "Area 2 \"C:\\" + std::string(kBooks.substr(0, 6)) + "\\" + kBooks.substr(6) +
                                     "\" Books\n"));
  // Calls run_program() directly because BlankBoard::run() passes a fixed environment without
  // TARNEL_DRIVE_C, which makes the board's directory drive C:.
  RunResult r = run_program(TARNEL_BIN, {"-L"}, b.t.path(),
                            {{"FD", ""}, {"RA", ""}, {"TZ", "UTC"}, {"TARNEL_DRIVE_C", b.t.path()}});
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read_file(b.t / "my reports/undesc.txt"), dos(kReport));
}

// A quote left open would take the name into the directory: both programs
// refuse the line before they touch any file.
TEST(QuotedPaths, AnOpenQuoteEndsBothProgramsWithItsLine) {
  BlankBoard b;
  write_file(b.t / "tarnel.cfg", read_file(b.t / "tarnel.cfg") + dos("Area 3 \"" + b.t / "files/new area Ne\n"));
  for (const char* program : {TARNEL_BIN, TARNELER_BIN}) {
    RunResult r = b.run(program, {"-L"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(holds(r.out, "\nBad Area line 9 of Tarnel.Cfg - the quote of '\"" + b.t / "files/new area Ne" +
                                 "' is not closed\nEdit your CFG File a little bit to run this programm\n\n"))
        << r.out;
  }
  EXPECT_FALSE(file_exists(b.t / "my reports/undesc.txt"));
}

}  // namespace
