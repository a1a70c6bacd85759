// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/message_base.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "message_base_support.h"
#include "test_support.h"

namespace {

// Three messages in a base of `kind`; the refs of them.
std::vector<base::MessageRef> three(NetmailKind kind, const std::string& path) {
  if (kind == NetmailKind::Jam) EXPECT_TRUE(jam::Base::create(path, 0).ok());
  else EXPECT_TRUE(squish::Base::create(path).ok());
  base::MessageBase b(kind, path);
  std::vector<base::MessageRef> refs(3);
  for (std::uint32_t s = 0; s < 3; ++s) EXPECT_TRUE(b.append(report_netmail("Sam", "t\r", s + 1), 0, &refs[s]).ok());
  return refs;
}

TEST(MessageBase, FindsEachMessageByItsStableNameInEitherKind) {
  for (NetmailKind kind : {NetmailKind::Jam, NetmailKind::Squish}) {
    TempDir dir;
    const auto refs = three(kind, dir / "NETMAIL");
    base::MessageBase b(kind, dir / "NETMAIL");
    ASSERT_TRUE(b.open().ok());
    ASSERT_EQ(b.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      base::Listed l;
      ASSERT_TRUE(b.find(refs[i], l).ok());
      EXPECT_EQ(l.number, i + 1);
      const std::string msgid = "MSGID: 2:2454/100.3 " + std::to_string(i + 1);
      EXPECT_NE(std::find(l.message.kludges.begin(), l.message.kludges.end(), msgid), l.message.kludges.end()) << i;
      EXPECT_EQ(l.ref.id, refs[i].id);
    }
    base::MessageRef none = refs[0];
    none.id = 999;
    none.msgid = "2:2454/100.3 ff";
    base::Listed l;
    EXPECT_EQ(b.find(none, l).outcome, base::Outcome::Gone);
  }
}

// JAM: a deleted message is found where it was (a run that deleted it finds
// it done); one whose header moved is found by its MSGID, but not a deleted one.
TEST(MessageBase, JamFindsADeletedMessageInItsPlaceAndAMovedOneByItsMsgid) {
  TempDir dir;
  const auto refs = three(NetmailKind::Jam, dir / "NETMAIL");
  base::MessageBase b(NetmailKind::Jam, dir / "NETMAIL");
  ASSERT_TRUE(b.remove(refs[1], 0).ok());
  ASSERT_TRUE(b.open().ok());
  base::Listed l;
  ASSERT_TRUE(b.find(refs[1], l).ok());
  EXPECT_TRUE(l.deleted);
  base::MessageRef moved = refs[2];
  moved.id += 1;
  ASSERT_TRUE(b.find(moved, l).ok());
  EXPECT_EQ(l.number, 3u);
  moved = refs[1];
  moved.id += 1;
  EXPECT_EQ(b.find(moved, l).outcome, base::Outcome::Gone);
}

// Squish: a deleted message is out of the index, found gone; the others stay.
TEST(MessageBase, SquishDeletesOutOfTheIndex) {
  TempDir dir;
  const auto refs = three(NetmailKind::Squish, dir / "NETMAIL");
  base::MessageBase b(NetmailKind::Squish, dir / "NETMAIL");
  ASSERT_TRUE(b.remove(refs[0], 0).ok());
  ASSERT_TRUE(b.open().ok());
  EXPECT_EQ(b.size(), 2u);
  base::Listed l;
  EXPECT_EQ(b.find(refs[0], l).outcome, base::Outcome::Gone);
  ASSERT_TRUE(b.find(refs[2], l).ok());
  EXPECT_EQ(l.number, 2u);
}

}  // namespace
