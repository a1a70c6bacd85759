// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/new_message.h"

#include <gtest/gtest.h>

#include "common/fatal.h"
#include "common/msg_header.h"
#include "test_support.h"

namespace {

// Gives a message file's bytes: a full header, then a short text. The serial goes into the field
// that msgid_serial() reads, and the other three fields are those it compares to recognise our own
// messages.
std::string message_from(const char* from, std::uint16_t net, std::uint16_t node, std::uint32_t serial) {
  msg_header h;
  h.set_text(msg_header::fromUserName, 36, from);
  h.set_word(msg_header::origNet, net);
  h.set_word(msg_header::origNode, node);
  h.set_dword(msg_header::fill, serial);
  return std::string(h.raw()) + "text";
}

// A serial moves past `now` only for messages of ours from that second or later. The reply and the
// other node's message carry now + 5, so counting either by mistake would give now + 6.
TEST(MsgidSerial, TheTimeOrOneAboveTheHighestOfOurOwn) {
  const Address own{2, 2454, 100, 0};
  const std::uint32_t now = 1797912034;
  struct Case {
    const char* what;
    std::vector<std::string> messages;
    std::uint32_t serial;
  } cases[] = {
      {"none", {}, now},
      {"an older one of ours", {message_from("Tarnel", 2454, 100, now - 60)}, now},
      {"ours in the same second", {message_from("Tarnel", 2454, 100, now)}, now + 1},
      {"two of ours in that second",
       {message_from("TARNEL", 2454, 100, now + 1), message_from("Tarnel", 2454, 100, now)}, now + 2},
      {"the sysop's reply", {message_from("Sam Sysop", 2454, 100, now + 5)}, now},
      {"Tarnel of another node", {message_from("Tarnel", 2454, 101, now + 5)}, now},
      {"too short for a header", {"Tarnel"}, now},
  };
  for (const auto& c : cases) {
    TempDir t;
    // Counts up so that each message of a case gets its own file.
    int n = 2;
    for (const auto& m : c.messages) write_file(t / (std::to_string(n++) + ".MSG"), m);
    EXPECT_EQ(msgid_serial(t.path() + "/", own, now), c.serial) << c.what;
  }
}

}  // namespace
