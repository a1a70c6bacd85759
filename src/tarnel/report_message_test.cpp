// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>

#include <ctime>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "captured_console.h"
#include "common/fatal.h"
#include "common/msg_header.h"
#include "tarnel/report_message.h"
#include "test_support.h"

namespace {

constexpr std::time_t kSunday = 1797768000;  // 2026-12-20 12:00 UTC
constexpr std::time_t kDay = 86400;

TEST(ProcessDay, WeekdayBitsBeginWithMonday) {
  ScopedEnv tz("TZ", "UTC");
  tzset();
  const std::uint32_t bits[7] = {0x40, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20};  // Sunday first
  for (int d = 0; d < 7; ++d) {
    EXPECT_EQ(process_day(0x7F, kSunday + d * kDay), bits[d]) << d;
    EXPECT_EQ(process_day(0x7F & ~bits[d], kSunday + d * kDay), 0u) << d;
  }
  EXPECT_NE(process_day(0x41, kSunday), 0u);  // Mon,Sun on a Sunday
  EXPECT_EQ(process_day(0x20, kSunday), 0u);  // Sat on a Sunday
  EXPECT_EQ(process_day(0, kSunday + 3 * kDay), 0u);
}

TEST(HighMsgnbr, CountsNumberedMessagesOnly) {
  struct Case {
    std::vector<std::string> files;
    int highest;
  } cases[] = {
      {{}, 0},
      {{"1.MSG", "7.MSG", "12.MSG", "NOTES.MSG"}, 12},
      {{"40000.MSG"}, 0},            // negative in 16 bits
      {{"65537.MSG"}, 1},
      {{"3.MSG", ".50.MSG"}, 3},      // hidden
      {{"3.msg", "14.Msg"}, 14},      // written by Linux mail tools
      {{"5.MSG", "9.TXT"}, 5},
  };
  for (const auto& c : cases) {
    TempDir t;
    for (const auto& f : c.files) write_file(t / f, "x");
    EXPECT_EQ(high_msgnbr(t.path() + "/"), c.highest) << (c.files.empty() ? "" : c.files[0]);
  }
  TempDir t;
  make_dirs(t / "99.MSG");  // a directory is no message
  write_file(t / "2.MSG", "x");
  EXPECT_EQ(high_msgnbr(t.path() + "\\"), 2);
}

struct Netmail {
  TempDir t;
  SystemFiles sys;
  Config cfg;
  Netmail() {
    make_dirs(t / "netmail");
    sys.NETMAILpath = t.path() + "\\NETMAIL\\";
    sys.ADR = {2, 10, 26, 0};
    sys.USERname = "Sam Sysop";
    cfg.OUTfile = t / "Undesc.Txt";
    write_file(cfg.OUTfile, dos("\nline one\nline two\n"));
  }
  // Message n, named in either case.
  std::string message(int n) {
    std::string lower = read_file(t / ("netmail/" + std::to_string(n) + ".msg"));
    return lower.empty() ? read_file(t / ("netmail/" + std::to_string(n) + ".MSG")) : lower;
  }
};

std::string header_bytes(const std::string& msg) { return msg.substr(0, msg_header::kSize); }

TEST(DateTime, LocalTimeInTheFormOfFts0001) {
  struct Case {
    const char* tz;
    std::time_t now;
    const char* text;
  } cases[] = {
      {"UTC", 1797912034, "22 Dec 26  04:00:34"},
      {"EST5", 1797912034, "21 Dec 26  23:00:34"},  // local time, not UTC
      {"UTC", 946684799, "31 Dec 99  23:59:59"},
      {"UTC", 946684800, "01 Jan 00  00:00:00"},
      {"UTC", 0x25f30a1a, "06 Mar 90  00:53:46"},
  };
  for (const Case& c : cases) {
    ScopedEnv tz("TZ", c.tz);
    tzset();
    EXPECT_EQ(date_time(c.now), c.text) << c.tz << " " << c.now;
  }
  tzset();
}

TEST(WriteMessage, HeaderIsExactAndBodyCarriesTheReport) {
  ScopedEnv tz("TZ", "UTC");
  tzset();
  Netmail m;
  CapturedConsole console;
  const std::uint32_t now = 0x25f30a1a;  // holds the bytes 0x0A and 0x1A
  // Never 1, which the Linux tossers keep as their high-water mark.
  EXPECT_EQ(write_message(m.sys, m.cfg, now), 2);
  EXPECT_EQ(console.out(), "\nWriting message 2");
  EXPECT_TRUE(file_exists(m.t / "netmail/2.msg"));
  std::string msg = m.message(2);
  std::string expected(190, '\0');
  expected.replace(0, 6, "Tarnel");
  expected.replace(36, 9, "Sam Sysop");
  expected.replace(72, 36, "Your Report about undescripted files");
  expected.replace(144, 19, "06 Mar 90  00:53:46");  // the same time as at offset 176, zero-terminated
  expected[166] = 26;  // destNode
  expected[168] = 26;  // origNode
  expected[172] = 10;  // origNet
  expected[174] = 10;  // destNet
  expected.replace(176, 4, "\x1a\x0a\xf3\x25");
  expected[186] = 1;  // Private
  expected[187] = 1;  // Local
  EXPECT_EQ(header_bytes(msg), expected);
  EXPECT_EQ(msg.substr(190), "\x01MSGID: 2:10/26 25f30a1a\r\n\x01PID: tarnel 1.20\r\n\r\nline one\r\nline two\r\n");
}

// The report's lines reach the message as they are, however long, and a zero
// byte, which ends the text for the sysop's reader, is written as a blank.
TEST(WriteMessage, LongLinesStayWholeAndZeroBytesBecomeBlanks) {
  Netmail m;
  const std::string long_line = "LONG.ZIP        12345 11-20-95 No desc " + std::string(200, 'd');
  write_file(m.cfg.OUTfile, dos(long_line + "\nNEXT.ZIP        12345 11-20-95 No desc\n") +
                                std::string("ZERO.ZIP  1 No\0desc\r\nLAST.ZIP\r\n", sizeof "ZERO.ZIP  1 No\0desc\r\nLAST.ZIP\r\n" - 1));
  write_message(m.sys, m.cfg, 1);
  std::string body = m.message(2).substr(190);
  EXPECT_EQ(body.substr(body.find("LONG.ZIP")),
            long_line + "\r\nNEXT.ZIP        12345 11-20-95 No desc\r\nZERO.ZIP  1 No desc\r\nLAST.ZIP\r\n");
}

// A receipt of tarneler's written in the same second holds that second's
// serial: the report takes the next one, at offset 176 and in its MSGID.
TEST(WriteMessage, ItsSerialIsAboveOneOfOursOfTheSameSecond) {
  Netmail m;
  const std::uint32_t now = 0x6b2a54e0;
  msg_header receipt;
  receipt.set_text(msg_header::fromUserName, 36, "Tarnel");
  receipt.set_word(msg_header::origNet, 10);
  receipt.set_word(msg_header::origNode, 26);
  receipt.set_dword(msg_header::fill, now);
  write_file(m.t / "netmail/4.MSG", std::string(receipt.raw()) + "\x01MSGID: 2:10/26 6b2a54e0\r\n");
  EXPECT_EQ(write_message(m.sys, m.cfg, now), 5);
  std::string msg = m.message(5);
  msg_header h;
  std::copy(msg.begin(), msg.begin() + msg_header::kSize, h.bytes.begin());
  EXPECT_EQ(h.dword(msg_header::fill), now + 1);
  EXPECT_TRUE(msg.substr(190).starts_with("\x01MSGID: 2:10/26 6b2a54e1\r\n")) << msg.substr(190);
}

TEST(WriteMessage, PointSystemsGetTheirControlLines) {
  Netmail m;
  m.sys.ADR = {2, 241, 13, 5};
  write_file(m.t / "netmail/12.MSG", "x");
  write_file(m.t / "netmail/7.MSG", "x");
  EXPECT_EQ(write_message(m.sys, m.cfg, 0x1234abcd), 13);
  std::string msg = m.message(13);
  EXPECT_EQ(msg[166], 13);
  EXPECT_EQ(msg.substr(190, 40), std::string("\x01TOPT 5\r\n\x01" "FMPT 5\r\n\x01MSGID: 2:241/13.5 1234abcd\r\n", 40));
}

TEST(WriteMessage, NeverOverwritesAndCutsLongNames) {
  Netmail m;
  m.sys.USERname = std::string(40, 'N');
  write_file(m.t / "netmail/4.MSG", "other");
  // 5.msg appeared under another spelling: the next free number is taken.
  write_file(m.t / "netmail/5.msg", "editor's");
  EXPECT_EQ(write_message(m.sys, m.cfg, 1), 6);
  EXPECT_EQ(read_file(m.t / "netmail/5.msg"), "editor's");
  std::string msg = m.message(6);
  EXPECT_EQ(msg.substr(36, 36), std::string(35, 'N') + '\0');
}

TEST(WriteMessage, FailuresLeaveNoPartialMessage) {
  CapturedConsole console;
  Netmail m;
  write_file(m.t / "netmail/32767.MSG", "x");
  try {
    write_message(m.sys, m.cfg, 1);
    FAIL();
  } catch (const Fatal& f) {
    EXPECT_NE(f.text.find("No free message number"), std::string::npos);
  }
  Netmail n;
  {
    // The netmail directory missing, or a drive without its variable: the
    // message names the file, the reason and where it was looked for.
    ScopedEnv drive("TARNEL_DRIVE_C", n.t.path());
    n.sys.NETMAILpath = "C:\\MISSING\\";
    try {
      write_message(n.sys, n.cfg, 1);
      FAIL();
    } catch (const Fatal& f) {
      EXPECT_EQ(f.text, "\nError opening File C:\\Missing\\2.Msg: " + std::string(std::strerror(ENOENT)) +
                            " - looked for at " + n.t.path() + "/MISSING/2.msg\n\n");
    }
  }
  Netmail r;
  remove((r.t / "Undesc.Txt").c_str());
  try {
    write_message(r.sys, r.cfg, 1);
    FAIL();
  } catch (const Fatal& f) {
    EXPECT_NE(f.text.find("Cannot open"), std::string::npos);
  }
  EXPECT_FALSE(file_exists(r.t / "netmail/2.msg"));
}

}  // namespace
