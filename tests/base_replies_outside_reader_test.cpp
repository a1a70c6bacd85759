// SPDX-License-Identifier: GPL-2.0-or-later
// The JAM base after tarneler applied a reply in it and wrote the receipt,
// read by an outside JAM reader (the npm package fidonet-jam, installed in
// tests/jam_reader): the reply marked read, the receipt whole, both linked.
// Skipped only when node or the package is not there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "base_board.h"

namespace {

const std::string kReaderDir = std::string(TEST_DATA_DIR) + "/../jam_reader";

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(BaseRepliesOutsideReader, ReadsTheMarkedReplyAndTheReceiptWithTheirLink) {
  if (access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "node is not installed";
  if (!file_exists(kReaderDir + "/node_modules/fidonet-jam/fidonet-jam.js"))
    GTEST_SKIP() << "fidonet-jam is not installed (npm install in tests/jam_reader)";
  BaseBoard board(BaseKind::Jam, "Receipt Yes\n");
  std::string out;
  ASSERT_EQ(board.run(host::real_disk(), &out), 0) << out;
  RunResult r = run_program("/usr/bin/node", {kReaderDir + "/read_base.js", board.base()}, board.root());
  ASSERT_EQ(r.code, 0) << r.err;
  // Local, Private, TypeNet; the reply READ besides.
  EXPECT_TRUE(holds(r.out, "active=6 size=6\n")) << r.out;
  EXPECT_TRUE(holds(r.out, "message 4 number=4 attr=200000d\nfrom=Sam Sysop to=Tarnel subj=Secret\n")) << r.out;
  EXPECT_TRUE(holds(r.out, "message 5 number=5 attr=200000d\n")) << r.out;  // received before, as it was
  EXPECT_TRUE(holds(r.out, "message 3 number=3 attr=2000005\n")) << r.out;
  EXPECT_TRUE(holds(r.out, "message 6 number=6 attr=2000005\nfrom=Tarnel to=Sam Sysop "
                           "subj=What tarneler did with your reply\norig=2:2454/100 dest=2:2454/101 msgid=2:2454/100 "))
      << r.out;
  EXPECT_TRUE(holds(r.out, " pid=tarneler 1.20 reply=2:2454/101 5f000004 parent=4\n")) << r.out;
  EXPECT_TRUE(holds(r.out, "tocrc=ok msgidcrc=ok\nreplies=\ntext=Area 1 NEWUTIL.ZIP: No description -> A handy new utility\\n")) << r.out;
  EXPECT_TRUE(holds(r.out, "No answer for KEEP.ZIP")) << r.out;
  // The reply lists its receipt.
  const std::size_t reply = r.out.find("message 4 number=4");
  ASSERT_NE(reply, std::string::npos);
  EXPECT_TRUE(holds(r.out.substr(reply, r.out.find("message 5") - reply), "\nreplies=6\n")) << r.out;
}

}  // namespace
