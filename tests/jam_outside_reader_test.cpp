// SPDX-License-Identifier: GPL-2.0-or-later
// A JAM base that our writer wrote, read by an outside JAM reader (the npm
// package fidonet-jam, installed in tests/jam_reader): every header, every
// subfield it decodes and every text must be what was written. Skipped only
// when node or the package is not there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/jam_base.h"
#include "message_base_support.h"
#include "test_support.h"

namespace {

const std::string kReaderDir = std::string(TEST_DATA_DIR) + "/../jam_reader";

// The backslash is escaped too, so a literal backslash followed by r in a message can't be taken
// for an escaped CR. With CR and LF escaped, each field stays on one line of the compared output.
std::string esc(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

TEST(JamOutsideReader, ReadsEveryMessageOurWriterWrites) {
  if (access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "node is not installed";
  if (!file_exists(kReaderDir + "/node_modules/fidonet-jam/fidonet-jam.js"))
    GTEST_SKIP() << "fidonet-jam is not installed (npm install in tests/jam_reader)";
  TempDir dir;
  const std::string path = dir / "NETMAIL";
  ASSERT_TRUE(jam::Base::create(path, 1798000000).ok());
  jam::Base b(path);
  std::vector<BaseMessage> written = {
      report_netmail("Sam Sysop", "Area 12\r\rNEWGAME.ZIP  placeholder\r", 0x25f3c0a1),
      report_netmail("Tarnel", "$MOVE 7,A new game\r", 0x25f3c0a2),
      report_netmail("Sam Sysop", "", 0x25f3c0a3),
  };
  written[1].orig = Address{2, 10, 26, 0};
  // Replaces the whole kludge list, so MSGID now stands at index 0 and PID at 2, where the
  // expectations below look for them; the other two messages keep them at 2 and 3.
  written[1].kludges = {"MSGID: 2:10/26 25f3c0a2", "REPLY: 2:2454/100.3 25f3c0a1", "PID: GoldED+ 1.1.5", "CHRS: CP866 2"};
  std::vector<jam::Ref> refs;
  for (const auto& m : written) {
    jam::Ref r;
    ASSERT_TRUE(b.append(m, 0, &r).ok());
    refs.push_back(r);
  }
  // Linking needs the refs of both messages, so it comes after the appends. The expected output
  // shows it from both ends: replies=2 on message 1, parent=1 on message 2.
  ASSERT_TRUE(b.link_reply(refs[0], refs[1], 0).ok());
  ASSERT_TRUE(b.mark_received(refs[1], 0).ok());

  std::string want = "active=3 size=3\n";
  for (std::size_t i = 0; i < written.size(); ++i) {
    const BaseMessage& m = written[i];
    // Only the second message was marked received, so only it carries kRead.
    std::uint32_t attr = jam::kLocal | jam::kPrivate | jam::kTypeNet | (i == 1 ? jam::kRead : 0);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", attr);
    want += "message " + std::to_string(i + 1) + " number=" + std::to_string(i + 1) + " attr=" + hex + "\n";
    want += "from=" + esc(m.from) + " to=" + esc(m.to) + " subj=" + esc(m.subject) + "\n";
    // 7 and 5 are the lengths of "MSGID: " and "PID: ", which leaves the bare values.
    std::string msgid = m.kludges[i == 1 ? 0 : 2].substr(7), pid = m.kludges[i == 1 ? 2 : 3].substr(5);
    want += "orig=" + address_text(m.orig) + " dest=" + address_text(m.dest) + " msgid=" + msgid + " pid=" + pid +
            " reply=" + (i == 1 ? "2:2454/100.3 25f3c0a1" : "-") + " parent=" + (i == 1 ? "1" : "-") + "\n";
    // MSGID, PID and REPLY have fields of their own above, which leaves CHRS as the one plain
    // kludge.
    want += std::string("kludge=") + (i == 1 ? "CHRS: CP866 2" : "CHRS: IBMPC 2") + "\n";
    want += "tocrc=ok msgidcrc=ok\n";
    want += std::string("replies=") + (i == 0 ? "2" : "") + "\n";
    std::string text = m.text;
    for (char& c : text)
      if (c == '\r') c = '\n';  // the reader gives the text with LF line ends
    // Escaping follows the change to LF, so "Area 12\r\r" is expected as "Area 12\n\n", spelled
    // with backslashes. The empty third text gives a bare "text=".
    want += "text=" + esc(text) + "\n";
  }
  RunResult r = run_program("/usr/bin/node", {kReaderDir + "/read_base.js", path}, dir.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, want);
}

}  // namespace
