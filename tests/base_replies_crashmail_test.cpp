// SPDX-License-Identifier: GPL-2.0-or-later
// A reply tossed into the board's JAM base by an outside tosser (Debian's
// crashmail, from a packet its crashwrite made) is applied by tarneler,
// marked received in place, answered by a receipt in the base; crashmail then
// tosses the next packet into the base behind them. Skipped when crashmail is
// not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base_board.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Crashmail {
 public:
  explicit Crashmail(const BaseBoard& board) : board_(board) {
    const std::string d = board.root() + "/cm";
    for (const char* sub : {"inb", "outb", "tmp", "pkt"}) make_dirs(d + "/" + sub);
    write_file(d + "/cm.prefs", "SYSOP \"Sam Sysop\"\nLOGFILE \"" + d + "/cm.log\"\nDUPEFILE \"" + d +
                                    "/dupes\" 200\nINBOUND \"" + d + "/inb\"\nOUTBOUND \"" + d + "/outb\"\nTEMPDIR \"" +
                                    d + "/tmp\"\nCREATEPKTDIR \"" + d + "/tmp\"\nPACKETDIR \"" + d +
                                    "/outb\"\nSTATSFILE \"" + d + "/stats\"\nAKA 2:2454/100\nDOMAIN \"FidoNet\"\n" +
                                    "NETMAIL \"NETMAIL\" 2:2454/100 JAM \"" + board.base() + "\"\nAREA \"BAD\" 2:2454/100 JAM \"" +
                                    d + "/BAD\"\n");
  }
  // A netmail from the sysop's other node to Tarnel, tossed into the base.
  RunResult toss(const std::string& subject, const std::string& text) const {
    const std::string d = board_.root() + "/cm";
    write_file(d + "/text.txt", text);
    RunResult w = run_program("/usr/bin/crashwrite",
                              {"DIR", d + "/pkt", "FROMNAME", "Sam Sysop", "FROMADDR", "2:2454/101", "TONAME", "Tarnel",
                               "TOADDR", "2:2454/100", "SUBJECT", subject, "TEXT", d + "/text.txt"},
                              d);
    if (w.code != 0) return w;
    return run_program("/usr/bin/crashmail", {"SETTINGS", d + "/cm.prefs", "TOSSDIR", d + "/pkt", "NOSECURITY"}, d);
  }

 private:
  const BaseBoard& board_;
};

TEST(BaseRepliesCrashmail, AReplyItTossedIsAppliedMarkedAndAnswered) {
  if (access("/usr/bin/crashmail", X_OK) != 0 || access("/usr/bin/crashwrite", X_OK) != 0)
    GTEST_SKIP() << "crashmail is not installed";
  BaseBoard board(BaseKind::Jam, "Receipt Yes\n");
  Crashmail cm(board);
  const std::string answers = file_line("KEEP.ZIP", "No description") + "Kept by the tossed reply\n";
  RunResult t = cm.toss("SECRET", box(1, "Utilities") + answers);
  ASSERT_EQ(t.code, 0) << t.out << t.err;
  ASSERT_EQ(board.messages().size(), 6u);
  // crashmail's index record holds another CRC of the to-name than the JAM
  // proposal's (of the name in small letters); every other check passes.
  const std::string tossed = board.check();
  ASSERT_EQ(tossed, "record 5: index CRC of the to-name");

  std::string out;
  ASSERT_EQ(board.run(host::real_disk(), &out), 0) << out;
  EXPECT_TRUE(holds(out, "\nProcessing Message '" + board.base() + " message 6'")) << out;
  EXPECT_TRUE(holds(read_file(board.area() + "/files.bbs"), "KEEP.ZIP     Kept by the tossed reply\r\n"));
  auto after = board.messages();
  ASSERT_EQ(after.size(), 8u);  // its receipt and the other reply's
  EXPECT_TRUE(after[5].received);
  EXPECT_EQ(after[5].from, "Sam Sysop");
  bool answered = false;
  for (std::size_t i = 6; i < after.size(); ++i)
    answered = answered || (after[i].from == "Tarnel" && after[i].reply_to == after[5].id &&
                            address_text(after[i].dest) == "2:2454/101");
  EXPECT_TRUE(answered);
  EXPECT_EQ(board.check(), tossed);

  // The tosser goes on behind what tarneler wrote, and the base stays sound.
  t = cm.toss("Hello", "Not for the report\n");
  ASSERT_EQ(t.code, 0) << t.out << t.err;
  after = board.messages();
  ASSERT_EQ(after.size(), 9u);
  EXPECT_EQ(after[8].subject, "Hello");
  EXPECT_TRUE(after[5].received);
  EXPECT_EQ(board.check(), tossed);
}

}  // namespace
