// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/reply_mark.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "recorded_outcomes.h"
#include "captured_console.h"
#include "common/fatal.h"
#include "common/msg_header.h"
#include "host/file_errors.h"
#include "test_support.h"

namespace {

std::string reply_bytes() {
  msg_header h;
  h.set_text(msg_header::toUserName, 36, "Tarnel");
  h.set_word(msg_header::Attribute, msg_header::kPrivate);
  return std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size()) + "text\r\n" + '\0';
}

std::uint16_t attribute_of(const std::string& file) {
  msg_header h;
  std::copy(file.begin(), file.begin() + msg_header::kSize, h.bytes.begin());
  return h.word(msg_header::Attribute);
}

// A reply is marked in the file of its own name: one that is a symbolic link
// (put there while an interrupted run's journal waited) is not written
// through, wherever it leads; the run ends and the file it leads to stays.
TEST(ReplyMark, AReplyThatIsALinkIsNotMarkedThroughIt) {
  TempDir t;
  const std::string reply = reply_bytes();
  write_file(t / "ELSEWHERE/9.MSG", reply);
  write_file(t / "NETMAIL/4.MSG", reply);
  ASSERT_EQ(symlink((t / "ELSEWHERE/9.MSG").c_str(), (t / "NETMAIL/3.MSG").c_str()), 0);
  ASSERT_EQ(symlink("4.MSG", (t / "NETMAIL/5.MSG").c_str()), 0);
  for (const char* name : {"3.MSG", "5.MSG"}) {
    SCOPED_TRACE(name);
    RecordedOutcomes outcomes;
    const Stop stop = until_stopped([&] {
      mark_reply_received(std::string("C:\\FD\\NETMAIL\\") + name, t / (std::string("NETMAIL/") + name), true, false,
                          outcomes);
    });
    EXPECT_TRUE(outcomes.records.empty());
    EXPECT_EQ(stop.reason, StopReason::ReplyNotOpened);
    EXPECT_EQ(stop.path, std::string("C:\\FD\\NETMAIL\\") + name);
    EXPECT_EQ(host::error_text(stop.error), "a symbolic link, which is not written through");
    struct stat st;
    ASSERT_EQ(lstat((t / (std::string("NETMAIL/") + name)).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));  // not deleted under -K either
  }
  EXPECT_EQ(read_file(t / "ELSEWHERE/9.MSG"), reply);
  EXPECT_EQ(read_file(t / "NETMAIL/4.MSG"), reply);
  // The reply itself is marked, every other byte as it was.
  RecordedOutcomes outcomes;
  mark_reply_received("C:\\FD\\NETMAIL\\4.MSG", t / "NETMAIL/4.MSG", false, false, outcomes);
  const std::string marked = read_file(t / "NETMAIL/4.MSG");
  EXPECT_EQ(attribute_of(marked), msg_header::kPrivate | msg_header::kReceived);
  EXPECT_EQ(marked.substr(msg_header::kSize), reply.substr(msg_header::kSize));
  EXPECT_TRUE(outcomes.records.empty());
}

// Under -K the reply goes once it is marked, and the unit tells of it; in a
// dry run only the telling.
TEST(ReplyMark, AKilledReplyIsGoneAndTold) {
  for (bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run);
    TempDir t;
    write_file(t / "NETMAIL/4.MSG", reply_bytes());
    RecordedOutcomes outcomes;
    mark_reply_received("C:\\FD\\NETMAIL\\4.MSG", t / "NETMAIL/4.MSG", true, dry_run, outcomes);
    const std::vector<OutcomeRecord> want{{.kind = OutcomeKind::ReplyKilled, .what = "C:\\FD\\NETMAIL\\4.MSG"}};
    EXPECT_EQ(outcomes.records, want);
    EXPECT_EQ(file_exists(t / "NETMAIL/4.MSG"), dry_run);
  }
}

}  // namespace
