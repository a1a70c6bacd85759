// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/base_reply_mark.h"

#include <gtest/gtest.h>

#include "captured_console.h"
#include "tarneler/outcome_console.h"
#include "message_base_support.h"
#include "test_support.h"

namespace {

// A base of `kind` with two messages; the reply is the second.
BaseReply base_with_reply(NetmailKind kind, const std::string& path) {
  if (kind == NetmailKind::Jam) EXPECT_TRUE(jam::Base::create(path, 0).ok());
  else EXPECT_TRUE(squish::Base::create(path).ok());
  base::MessageBase b(kind, path);
  BaseReply reply{kind, path, "NETMAIL", {}};
  EXPECT_TRUE(b.append(report_netmail("Sam", "t\r", 1), 0, nullptr).ok());
  EXPECT_TRUE(b.append(report_netmail("Tarnel", "$KILL\r", 2), 0, &reply.ref).ok());
  return reply;
}

base::Listed now(const BaseReply& reply) {
  base::MessageBase b(reply.kind, reply.base);
  base::Listed l;
  EXPECT_TRUE(b.open().ok() && b.read(1, l).ok());
  return l;
}

// Marked once: a second mark (a run finishing a unit) writes nothing; a dry run nothing either.
TEST(BaseReplyMark, MarksOnceAndFindsItDone) {
  for (NetmailKind kind : {NetmailKind::Jam, NetmailKind::Squish}) {
    TempDir dir;
    const BaseReply reply = base_with_reply(kind, dir / "NETMAIL");
    const auto files = base::MessageBase(kind, reply.base).files();
    const auto unmarked = bytes_of(files);
    CapturedConsole console;
    ConsoleOutcomes sink;
    mark_base_reply("NETMAIL message 2", reply, true, sink);
    EXPECT_EQ(bytes_of(files), unmarked);
    mark_base_reply("NETMAIL message 2", reply, false, sink);
    EXPECT_TRUE(now(reply).message.received);
    const auto marked = bytes_of(files);
    EXPECT_NE(marked, unmarked);
    mark_base_reply("NETMAIL message 2", reply, false, sink);
    EXPECT_EQ(bytes_of(files), marked);
    EXPECT_EQ(console.out(), "");
  }
}

// Deleted once, as the base's tools delete; a second kill (a run finishing a
// unit) writes nothing, and the mark it makes first finds the delete done.
TEST(BaseReplyMark, KillsOnceInEachKind) {
  for (NetmailKind kind : {NetmailKind::Jam, NetmailKind::Squish}) {
    TempDir dir;
    const BaseReply reply = base_with_reply(kind, dir / "NETMAIL");
    const auto files = base::MessageBase(kind, reply.base).files();
    CapturedConsole console;
    ConsoleOutcomes sink;
    mark_base_reply("NETMAIL message 2", reply, false, sink);
    kill_base_reply("NETMAIL message 2", reply, false, sink);
    EXPECT_EQ(console.out(), "\nKill NETMAIL message 2");
    base::MessageBase b(kind, reply.base);
    ASSERT_TRUE(b.open().ok());
    if (kind == NetmailKind::Jam) {
      EXPECT_TRUE(now(reply).deleted);
    } else {
      // Unlinked onto the free chain and out of the index.
      EXPECT_EQ(b.size(), 1u);
      base::Listed found;
      EXPECT_EQ(b.find(reply.ref, found).outcome, base::Outcome::Gone);
    }
    const auto killed = bytes_of(files);
    CapturedConsole again;
    mark_base_reply("NETMAIL message 2", reply, false, sink, true);
    kill_base_reply("NETMAIL message 2", reply, false, sink);
    EXPECT_EQ(bytes_of(files), killed);
    EXPECT_EQ(again.out(), "\nKill NETMAIL message 2");
  }
}

// A dry run names the delete and writes nothing.
TEST(BaseReplyMark, ADryRunKillWritesNothing) {
  for (NetmailKind kind : {NetmailKind::Jam, NetmailKind::Squish}) {
    TempDir dir;
    const BaseReply reply = base_with_reply(kind, dir / "NETMAIL");
    const auto files = base::MessageBase(kind, reply.base).files();
    const auto before = bytes_of(files);
    CapturedConsole console;
    ConsoleOutcomes sink;
    kill_base_reply("NETMAIL message 2", reply, true, sink);
    EXPECT_EQ(console.out(), "\nKill NETMAIL message 2");
    EXPECT_EQ(bytes_of(files), before);
  }
}

TEST(BaseReplyMark, AReplyThatIsGoneIsNamedAndNothingIsWritten) {
  for (NetmailKind kind : {NetmailKind::Jam, NetmailKind::Squish}) {
    TempDir dir;
    BaseReply reply = base_with_reply(kind, dir / "NETMAIL");
    reply.ref.id += 1000;
    reply.ref.msgid = "2:1/1 ffff";
    const auto files = base::MessageBase(kind, reply.base).files();
    const auto before = bytes_of(files);
    CapturedConsole console;
    ConsoleOutcomes sink;
    mark_base_reply("NETMAIL message 2", reply, false, sink);
    EXPECT_EQ(console.out(), "\nMessage NETMAIL message 2 is no longer in the message base NETMAIL - nothing of it is written");
    EXPECT_EQ(bytes_of(files), before);
  }
}

}  // namespace
