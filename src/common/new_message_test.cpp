#include "common/new_message.h"

#include <gtest/gtest.h>

#include "common/fatal.h"
#include "common/msg_header.h"
#include "test_support.h"

namespace {

TEST(FreeMessageSlot, OneAboveTheHighestNeverOneInCapitalsOnlyBesideCapitals) {
  struct Case {
    std::vector<std::string> files;
    int number;
    const char* name;
  } cases[] = {
      {{}, 2, "2.msg"},                       // 1 is the tossers' high-water mark
      {{"1.MSG"}, 2, "2.MSG"},
      {{"1.msg"}, 2, "2.msg"},
      {{"3.msg", "12.msg"}, 13, "13.msg"},    // beside lower-case messages
      {{"3.msg", "12.MSG"}, 13, "13.msg"},    // capitals only beside capitals alone
      {{"3.MSG", "12.MSG"}, 13, "13.MSG"},
      {{"7.Msg"}, 8, "8.msg"},
      {{"NOTES.MSG", "9.TXT"}, 2, "2.MSG"},
  };
  for (const auto& c : cases) {
    TempDir t;
    for (const auto& f : c.files) write_file(t / f, "x");
    MessageSlot slot = free_message_slot(t.path() + "/");
    EXPECT_EQ(slot.number, c.number) << (c.files.empty() ? "" : c.files.back());
    EXPECT_EQ(slot.name(), c.name) << (c.files.empty() ? "" : c.files.back());
  }
}

TEST(FreeMessageSlot, NoNumberLeftEndsTheRun) {
  TempDir t;
  write_file(t / "32767.MSG", "x");
  try {
    free_message_slot(t.path() + "/");
    FAIL() << "a 16-bit number above 32767";
  } catch (const Fatal& f) {
    EXPECT_EQ(f.text, "\nNo free message number left in " + t.path() + "/\n\n");
  }
  EXPECT_EQ(next_message_slot(t.path() + "/", MessageSlot{41, true}).name(), "42.msg");
}

std::string message_from(const char* from, std::uint16_t net, std::uint16_t node, std::uint32_t serial) {
  msg_header h;
  h.set_text(msg_header::fromUserName, 36, from);
  h.set_word(msg_header::origNet, net);
  h.set_word(msg_header::origNode, node);
  h.set_dword(msg_header::fill, serial);
  return std::string(h.raw()) + "text";
}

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
    int n = 2;
    for (const auto& m : c.messages) write_file(t / (std::to_string(n++) + ".MSG"), m);
    EXPECT_EQ(msgid_serial(t.path() + "/", own, now), c.serial) << c.what;
  }
}

}  // namespace
