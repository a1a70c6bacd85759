// SPDX-License-Identifier: GPL-2.0-or-later
// A JAM base that our writer made, tossed into by an outside tosser (Debian's
// crashmail, with a packet that its crashwrite made): crashmail takes the
// same lock, appends behind our messages and leaves ours as they were; our
// reader reads its message, and our writer goes on behind it. Skipped when
// crashmail is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "common/jam_base.h"
#include "message_base_support.h"
#include "test_support.h"

namespace {

TEST(CrashmailInterop, TossesIntoOurBaseAndWeReadItsMessage) {
  if (access("/usr/bin/crashmail", X_OK) != 0 || access("/usr/bin/crashwrite", X_OK) != 0)
    GTEST_SKIP() << "crashmail is not installed";
  TempDir dir;
  for (const char* d : {"inb", "outb", "tmp", "pkt", "msg"}) make_dirs(dir / d);
  const std::string path = dir / "msg/NETMAIL";
  ASSERT_TRUE(jam::Base::create(path, 1798000000).ok());
  jam::Base b(path);
  for (std::uint32_t s = 1; s <= 2; ++s) ASSERT_TRUE(b.append(report_netmail("Sam Sysop", "ours\r", s), 0).ok());
  const std::string ours_before = read_file(path + ".jdt");
  write_file(dir / "cm.prefs",
             "SYSOP \"Sam Sysop\"\nLOGFILE \"" + dir / "cm.log" + "\"\nDUPEFILE \"" + dir / "dupes" + "\" 200\n" +
                 "INBOUND \"" + dir / "inb" + "\"\nOUTBOUND \"" + dir / "outb" + "\"\nTEMPDIR \"" + dir / "tmp" +
                 "\"\nCREATEPKTDIR \"" + dir / "tmp" + "\"\nPACKETDIR \"" + dir / "outb" + "\"\nSTATSFILE \"" +
                 dir / "stats" + "\"\nAKA 2:2454/100.3\nDOMAIN \"FidoNet\"\n" + "NETMAIL \"NETMAIL\" 2:2454/100.3 JAM \"" +
                 path + "\"\nAREA \"BAD\" 2:2454/100.3 JAM \"" + dir / "msg/BAD" + "\"\n");
  write_file(dir / "text.txt", "$MOVE 7,A new game\n");
  RunResult w = run_program("/usr/bin/crashwrite", {"DIR", dir / "pkt", "FROMNAME", "Sam Sysop", "FROMADDR", "2:2454/100.3",
                                                    "TONAME", "Tarnel", "TOADDR", "2:2454/100.3", "SUBJECT", "SECRET",
                                                    "TEXT", dir / "text.txt"},
                            dir.path());
  ASSERT_EQ(w.code, 0) << w.out << w.err;
  RunResult t = run_program("/usr/bin/crashmail", {"SETTINGS", dir / "cm.prefs", "TOSSDIR", dir / "pkt", "NOSECURITY"},
                            dir.path());
  ASSERT_EQ(t.code, 0) << t.out << t.err;

  ASSERT_TRUE(b.open().ok()) << b.open().text();
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(read_file(path + ".jdt").substr(0, ours_before.size()), ours_before);
  for (std::size_t i = 0; i < 2; ++i) {
    jam::Message m;
    ASSERT_TRUE(b.read(i, m).ok());
    EXPECT_EQ(m.to, "Sam Sysop");
    EXPECT_EQ(m.text, "ours\r");
  }
  jam::Message theirs;
  ASSERT_TRUE(b.read(2, theirs).ok());
  EXPECT_EQ(theirs.from, "Sam Sysop");
  EXPECT_EQ(theirs.to, "Tarnel");
  EXPECT_EQ(theirs.subject, "SECRET");
  EXPECT_EQ(theirs.dest, (Address{2, 2454, 100, 3}));
  EXPECT_EQ(theirs.number, 3u);
  EXPECT_FALSE(theirs.received);
  EXPECT_EQ(theirs.text, "$MOVE 7,A new game\r");
  EXPECT_FALSE(theirs.msgid.empty());

  // Ours behind theirs, and theirs marked received in place.
  ASSERT_TRUE(b.mark_received(jam::Ref{theirs.header, theirs.msgid}, 0).ok());
  ASSERT_TRUE(b.append(report_netmail("Sam Sysop", "after\r", 3), 0).ok());
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b.active(), 4u);
  jam::Message again, last;
  ASSERT_TRUE(b.read(2, again).ok());
  EXPECT_TRUE(again.received);
  EXPECT_EQ(again.text, theirs.text);
  ASSERT_TRUE(b.read(3, last).ok());
  EXPECT_EQ(last.number, 4u);
  EXPECT_EQ(last.text, "after\r");
}

}  // namespace
