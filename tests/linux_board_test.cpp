// SPDX-License-Identifier: GPL-2.0-or-later
// A Linux-native board from the command line: no FD.SYS, no FILES.RA and no
// list of all files; the configuration names the netmail directory, the
// address, the sysop and the areas, all with host paths.
#include <gtest/gtest.h>
#include <utime.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "area_box.h"
#ifdef TARNEL_HAVE_LIBARCHIVE
#include "archive_writer.h"
#endif
#include "common/msg_header.h"
#include "program_output.h"
#include "sysfile_builder.h"
#include "common/list_format.h"
#include "test_support.h"

namespace {

// Noon in UTC, and run() sets TZ to UTC, so the date column of the reports reads 12-20-26 whatever
// time zone the test machine is in.
constexpr long kWritten = 1797768000;  // 2026-12-20 12:00 UTC, the files' date on disk
// The expected boxes of areas 1, 12 and 300 are drawn in this shape. The box of area 4711 is spelt
// out in its test, because its number and name need other widths.
constexpr BoxShape kShape{17, 40};

// A bare bool tells nothing when a check fails, which is why the expectations below add the
// searched text with <<.
bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A file of `size` bytes written at kWritten.
void put_file(const std::string& path, std::size_t size) {
  // Only the length counts: it is the number in the size column of the report, such as 48213 for
  // newutil.zip.
  write_file(path, std::string(size, 'x'));
  // Sets the access and the modification time. It has to come after the write, which would set the
  // modification time to now.
  utimbuf times{kWritten, kWritten};
  // A failed ASSERT leaves only this function. The board's constructor goes on, and the test is
  // marked as failed.
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

struct LinuxBoard {
  TempDir t;
  explicit LinuxBoard(const std::string& address = "2:2454/100", const std::string& extra = "") {
    write_file(t / "tarnel.cfg", dos("; the board of a Linux-native system\n"
                                     "Netmail " + t / "netmail\n"
                                     "Address " + address + "\n"
                                     "Sysop   Sam Sysop\n"
                                     "OutFile " + t / "reports/undesc.txt\n"
                                     "AdoptComment No description\n"
                                     "AdoptComment Description missing\n"
                                     "Password SECRET\n"
                                     "Area 1   " + t / "files/utils" + "  Utilities\n"
                                     "Area 12  " + t / "files/games/" + "\n"
                                     "Area 300 " + t / "files/echo" + " Many file echoes\n" + extra));
    make_dirs(t / "netmail");
    make_dirs(t / "reports");  // the report's own directory
    write_file(t / "files/utils/files.bbs",
               dos("PKZIP204.EXE PKZIP 2.04g - the archiver\n"
                   " NEWUTIL.ZIP No description (a continuation line)\n"
                   "NEWUTIL.ZIP  No description\n"
                   "\tNo description: a continuation behind a tab\n"
                   "TOOLBOX.ZIP  [3] Description missing\n"
                   "GONE.ZIP     No description\n"));
    put_file(t / "files/utils/PKZIP204.EXE", 202574);
    put_file(t / "files/utils/newutil.zip", 48213);
    put_file(t / "files/utils/TOOLBOX.ZIP", 30110);
    put_file(t / "files/utils/LOOSE.ARJ", 7);  // no line at all
    put_file(t / "files/utils/.hidden", 1);
    make_dirs(t / "files/utils/SUBDIR");
    put_file(t / "files/games/TETRIS.ZIP", 55810);  // an area without files.bbs
    write_file(t / "files/echo/files.bbs", dos("ECHO.ZIP     Real description\n"));
    put_file(t / "files/echo/ECHO.ZIP", 1);
    // A FILES.RA where the programs would look: the Area lines stand instead of it.
    write_file(t / "FILES.RA", build_files_ra({t / "files/games"}));
  }
  RunResult run(const char* program, const std::vector<std::string>& args) {
    RunResult r = run_program(program, args, t.path(), {{"FD", ""}, {"RA", t.path()}, {"TZ", "UTC"}});
    r.out = without_banner(r.out, program == std::string(TARNEL_BIN) ? Program::Tarnel : Program::Tarneler);
    return r;
  }
  std::string netmail(const std::string& name) const { return t / ("netmail/" + name); }
};

// The report of the board above, as the areas give it.
const std::string kReport =
    "\n" + box(1, "Utilities", kShape) + "\n" +
    "NEWUTIL.ZIP     48213 12-20-26 No description\n"
    "TOOLBOX.ZIP     30110 12-20-26 [3] Description missing\n"
    "GONE.ZIP      missing          No description\n"
    "LOOSE.ARJ           7 12-20-26 No description\n"
    "\n" + box(12, "Area 12", kShape) + "\n" +
    "TETRIS.ZIP      55810 12-20-26 No description\n";

TEST(LinuxBoard, TheReportComesFromTheAreasThemselves) {
  LinuxBoard b;
  RunResult r = b.run(TARNEL_BIN, {"-L"});
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read_file(b.t / "reports/undesc.txt"), dos(kReport));
  EXPECT_TRUE(holds(r.out, "\nSearching for undescribe Files in the areas' files.bbs and directories\n")) << r.out;
}

// A board kept in UTF-8 gets the boxes of its report in UTF-8, as a list drawn so has them.
TEST(LinuxBoard, TheReportOfAUtf8BoardHasItsBoxesInUtf8) {
  LinuxBoard b("2:2454/100", "Charset UTF-8\n");
  RunResult r = b.run(TARNEL_BIN, {"-L"});
  ASSERT_EQ(r.code, 1) << r.out;
  const std::string report = read_file(b.t / "reports/undesc.txt");
  EXPECT_EQ(report, dos(list::box_line_for(kReport, true)));
  EXPECT_TRUE(holds(report, "\xE2\x95\x93")) << report;  // the top left corner, U+2553
}

TEST(LinuxBoard, OneAreaGivesEveryFileOfIt) {
  LinuxBoard b;
  RunResult r = b.run(TARNEL_BIN, {"-L", "-A1"});
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read_file(b.t / "reports/undesc.txt"),
            dos("\n" + box(1, "Utilities", kShape) + "\n" +
                "PKZIP204.EXE   202574 12-20-26 PKZIP 2.04g - the archiver\n"
                "NEWUTIL.ZIP     48213 12-20-26 No description\n"
                "TOOLBOX.ZIP     30110 12-20-26 [3] Description missing\n"
                "GONE.ZIP      missing          No description\n"
                "LOOSE.ARJ           7 12-20-26 No description\n"));
  // An area above the 200 of FILES.RA, its name as its Area line gives it.
  // A box for an area number of four digits and a long name.
  // (In a directory of its own: two areas never share one.)
  put_file(b.t / "files/big/BIG.ZIP", 1);
  write_file(b.t / "tarnel.cfg",
             read_file(b.t / "tarnel.cfg") + dos("Area 4711 " + b.t / "files/big " + std::string(60, 'N') + "\n"));
  r = b.run(TARNEL_BIN, {"-L", "-A4711"});
  ASSERT_EQ(r.code, 1) << r.out;
  const std::string rule(18, '\xC4'), name_rule(58, '\xC4');
  EXPECT_TRUE(read_file(b.t / "reports/undesc.txt")
                  .starts_with(dos("\n\xD6" + rule + "\xD2" + name_rule + "\xB7\n\xBA Area-Number 4711 \xBA " +
                                   std::string(56, 'N') + " \xBA\n\xD3" + rule + "\xD0" + name_rule + "\xBD\n\n")))
      << read_file(b.t / "reports/undesc.txt");
  r = b.run(TARNEL_BIN, {"-L", "-A300"});
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read_file(b.t / "reports/undesc.txt"), dos("\n" + box(300, "Many file echoes", kShape) + "\n" +
                                               "ECHO.ZIP            1 12-20-26 Real description\n"));
}

// The report as the Linux tossers send it: Local, never number 1, named in
// the case of the messages beside it.
TEST(LinuxBoard, TheMessageIsNamedAndNumberedForTheTossers) {
  const struct {
    const char* label;
    std::vector<std::string> there;
    std::string written;
  } cases[] = {
      {"an empty directory", {}, "2.msg"},
      {"the tosser's high-water mark", {"1.msg"}, "2.msg"},
      {"beside lower-case messages", {"1.msg", "11.msg"}, "12.msg"},
      {"beside upper-case messages", {"3.MSG", "11.MSG"}, "12.MSG"},
      {"beside both", {"3.MSG", "4.msg"}, "5.msg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    LinuxBoard b;
    for (const std::string& name : c.there) write_file(b.netmail(name), std::string(190, '\0'));
    RunResult r = b.run(TARNEL_BIN, {"-O"});
    ASSERT_EQ(r.code, 1) << r.out;
    const std::string msg = read_file(b.netmail(c.written));
    ASSERT_GT(msg.size(), msg_header::kSize) << r.out;
    msg_header h;
    std::memcpy(h.bytes.data(), msg.data(), msg_header::kSize);
    EXPECT_EQ(h.word(msg_header::Attribute), 0x0101);
    EXPECT_EQ(h.text(msg_header::toUserName, 36), "Sam Sysop");
    EXPECT_EQ(h.word(msg_header::destNet), 2454);
    EXPECT_EQ(h.word(msg_header::destNode), 100);
    EXPECT_TRUE(msg.ends_with(dos(kReport)));
    EXPECT_TRUE(holds(msg, "\x01MSGID: 2:2454/100 "));
    EXPECT_FALSE(file_exists(b.t / "reports/undesc.txt"));
  }
}

// A point's reply whose TOPT kludge stands fifth, behind the lines that
// editors and tossers put in front of it.
TEST(LinuxBoard, AReplyWithToptAsItsFifthControlLineIsApplied) {
  // The header fields set below carry net and node, so the point number 5 travels in the TOPT and
  // FMPT control lines.
  LinuxBoard b("2:2454/100.5");
  ASSERT_EQ(b.run(TARNEL_BIN, {"-O"}).code, 1);
  const std::string report = read_file(b.netmail("2.msg"));
  // The literal is split before FMPT because F is a hexadecimal digit and would be read as part of
  // the \x01 escape. TOPT and MSGID need no split.
  ASSERT_TRUE(holds(report, "\x01TOPT 5\r\n\x01" "FMPT 5\r\n\x01MSGID: 2:2454/100.5 "));
  msg_header h;
  h.set_text(msg_header::fromUserName, 36, "Sam Sysop");
  h.set_text(msg_header::toUserName, 36, "Tarnel");
  h.set_text(msg_header::subject, 72, "SECRET");
  for (std::size_t field : {msg_header::destNet, msg_header::origNet}) h.set_word(field, 2454);
  for (std::size_t field : {msg_header::destNode, msg_header::origNode}) h.set_word(field, 100);
  h.set_word(msg_header::Attribute, 0x0101);  // Private, Local
  // Lines end in a bare CR here. The area comes from the quoted middle line of its box, and each
  // new description stands unquoted below the quoted line of its file.
  const std::string body =
      "\x01MSGID: 2:2454/100.5 5a5a5a5a\r\x01REPLY: 2:2454/100.5 25f30a1a\r\x01PID: GED+LNX 1.1.5\r"
      "\x01TZUTC: 0100\r\x01TOPT 5\r\x01" "FMPT 5\rHello Tarnel,\r\r"
      " T> " + box_middle(1, "Utilities", kShape) + "\r\r"
      " T> NEWUTIL.ZIP     48213 12-20-26 No description\rA handy new utility\r"
      " T> TOOLBOX.ZIP     30110 12-20-26 [3] Description missing\rAll the tools\r" +
      std::string(1, '\0');  // the end of a stored message's text
  write_file(b.netmail("3.msg"), std::string(h.raw()) + body);
  RunResult r = b.run(TARNELER_BIN, {});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(holds(r.out, "\nProcessing Message '" + b.netmail("3.msg") + "'")) << r.out;
  // The counter [3] of TOOLBOX.ZIP survives its new description. The continuation behind the tab
  // goes with the old NEWUTIL.ZIP entry, while the one that belongs to PKZIP204.EXE stays.
  EXPECT_EQ(read_file(b.t / "files/utils/files.bbs"),
            dos("PKZIP204.EXE PKZIP 2.04g - the archiver\n"
                " NEWUTIL.ZIP No description (a continuation line)\n"
                "NEWUTIL.ZIP  A handy new utility\n"  // the new description replaces the whole entry
                "TOOLBOX.ZIP  [3] All the tools\n"
                "GONE.ZIP     No description\n"));
  // The reply is not deleted: it stays in the directory and is marked as received.
  EXPECT_TRUE(read_file(b.netmail("3.msg"))[msg_header::Attribute] & msg_header::kReceived);
}

// Foreign list mode on areas above the 200 of FILES.RA.
TEST(LinuxBoard, ForeignListModeReachesAreasAbove200) {
  LinuxBoard b;
  write_file(b.t / "files/echo/files.bbs", dos("ECHO.ZIP     No description\n"));
  write_file(b.t / "other.lst", dos("ECHO.ZIP            1 12-20-26 The echo's own description\n"));
  // tarneler -F works on the files named in the report, so the report has to be written first.
  ASSERT_EQ(b.run(TARNEL_BIN, {"-L", "-A300"}).code, 1);
  write_file(b.t / "tarnel.cfg", read_file(b.t / "tarnel.cfg") + dos("FromList " + b.t / "other.lst\n"));
  RunResult r = b.run(TARNELER_BIN, {"--quiet", "-F"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read_file(b.t / "files/echo/files.bbs"), dos("ECHO.ZIP     The echo's own description\n"));
}

// A file that the report names without any line (reported with the first
// adopt comment) gets its line from a foreign list; one whose line went since
// a report that showed a real description does not.
TEST(LinuxBoard, AReportedFileWithoutLineGetsItsLineFromAForeignList) {
  LinuxBoard b;
  ASSERT_EQ(b.run(TARNEL_BIN, {"-L"}).code, 1);
  write_file(b.t / "other.lst", dos("LOOSE.ARJ           7 12-20-26 A loose archive of tools\n"
                                    "GONE.ZIP            1 12-20-26 A file that is not there\n"
                                    "TETRIS.ZIP      55810 12-20-26 Tetris clone with sound\n"));
  write_file(b.t / "tarnel.cfg", read_file(b.t / "tarnel.cfg") + dos("FromList " + b.t / "other.lst\n"));
  RunResult r = b.run(TARNELER_BIN, {"--quiet", "-F"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(holds(r.out, "\nArea 1 LOOSE.ARJ: no line -> A loose archive of tools")) << r.out;
  EXPECT_EQ(read_file(b.t / "files/utils/files.bbs"),
            dos("PKZIP204.EXE PKZIP 2.04g - the archiver\n"
                " NEWUTIL.ZIP No description (a continuation line)\n"
                "NEWUTIL.ZIP  No description\n"
                "\tNo description: a continuation behind a tab\n"
                "TOOLBOX.ZIP  [3] Description missing\n"
                "GONE.ZIP     A file that is not there\n"
                "LOOSE.ARJ    A loose archive of tools\n"));
  EXPECT_EQ(read_file(b.t / "files/games/FILES.BBS"), dos("TETRIS.ZIP   Tetris clone with sound\n"));
}

#ifdef TARNEL_HAVE_LIBARCHIVE
TEST(LinuxBoard, AReportedFileWithoutLineGetsItsLineFromItsDiz) {
  LinuxBoard b;
  write_file(b.t / "files/games/NEWARC.ZIP", archive_of({{"FILE_ID.DIZ", "A new game\r\nin two lines\r\n"},
                                                         {"GAME.EXE", "MZ"}}));
  ASSERT_EQ(b.run(TARNEL_BIN, {"-L", "-A12"}).code, 1);
  RunResult r = b.run(TARNELER_BIN, {"--quiet", "--archives"});
  EXPECT_EQ(r.code, 1) << r.out;
  // An Area line's area, no other files.bbs read: LF.
  EXPECT_EQ(read_file(b.t / "files/games/FILES.BBS"), "NEWARC.ZIP   A new game in two lines\n");
}
#endif

// A bad Area line is refused with its line number by both programs, before
// anything else is read.
TEST(LinuxBoard, BadAreaLinesAreRefusedWithTheirLineNumber) {
  const struct {
    const char* line;
    const char* why;
  } cases[] = {
      {"Area 0 /srv/files", "'0' is no area number from 1 to 32767"},
      {"Area 32768 /srv/files", "'32768' is no area number from 1 to 32767"},
      {"Area 12a /srv/files", "'12a' is no area number from 1 to 32767"},
      {"Area -3 /srv/files", "'-3' is no area number from 1 to 32767"},
      {"Area /srv/files", "'/srv/files' is no area number from 1 to 32767"},
      {"Area 12", "area 12 has no directory"},
      {"Area", "'' is no area number from 1 to 32767"},
      {"Area 1 /srv/other Again", "area 1 is given in line 9 already"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    LinuxBoard b("2:2454/100", std::string(c.line) + "\n");
    for (const char* program : {TARNEL_BIN, TARNELER_BIN}) {
      RunResult r = b.run(program, {"-L"});
      EXPECT_EQ(r.code, 2) << r.out;
      EXPECT_TRUE(holds(r.out, "\nBad Area line 12 of Tarnel.Cfg - " + std::string(c.why) +
                                   "\nEdit your CFG File a little bit to run this programm\n\n"))
          << r.out;
    }
    EXPECT_FALSE(file_exists(b.t / "reports/undesc.txt"));
  }
}

TEST(LinuxBoard, BadSystemLinesAreRefusedToo) {
  // In turn: no node, a dot without a point, zone 0, and a word too many after a good address.
  for (const char* line : {"Address 2:2454", "Address 2:2454/100.", "Address 0:1/2", "Address 2:2454/100 x"}) {
    LinuxBoard b(std::string(line).substr(8));
    RunResult r = b.run(TARNEL_BIN, {"-O"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(holds(r.out, "\nBad Address line 3 of Tarnel.Cfg - '" + std::string(line).substr(8) +
                                 "' is no address zone:net/node[.point]"))
        << r.out;
  }
}

}  // namespace
