// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/base_receipt.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "captured_console.h"

namespace {

SystemFiles own_system() {
  SystemFiles sys;
  sys.ADR = Address{2, 2454, 100, 0};
  sys.NETMAILpath = "/srv/ftn/msg/";
  return sys;
}

BaseMessage reply_from(const std::string& name, const Address& orig, const std::string& msgid) {
  BaseMessage m;
  m.from = name;
  m.orig = orig;
  if (!msgid.empty()) m.kludges = {"PID: GoldED+ 1.1.5", "MSGID: " + msgid};
  return m;
}

// The sender is the header's address, with its zone and point; a header
// without a zone takes the zone of the MSGID, else the own one, and says so.
TEST(BaseReceipt, TheOrderGoesToTheHeadersSenderOrSaysWhyNot) {
  const struct {
    const char* what;
    BaseMessage m;
    const char* to;     // "" for no receipt
    const char* line;   // a console line that must come
  } cases[] = {
      {"a point of another zone", reply_from("Sam", {1, 234, 5, 7}, "1:234/5.7 abcd"), "1:234/5.7", ""},
      {"no zone, a MSGID", reply_from("Sam", {0, 234, 5, 0}, "3:234/5 abcd"), "3:234/5",
       "its header's address in the zone of its MSGID"},
      {"no zone, no MSGID", reply_from("Sam", {0, 234, 5, 0}, ""), "2:234/5", "its header's address in the own zone"},
      {"an empty name", reply_from("", {2, 234, 5, 0}, ""), "", "its sender's name is empty"},
      {"a control byte", reply_from("Sa\x1bm", {2, 234, 5, 0}, ""), "", "holds control bytes"},
      {"net 0", reply_from("Sam", {2, 0, 5, 0}, ""), "", "has net 0"},
  };
  for (const auto& c : cases) {
    CapturedConsole console;
    std::optional<ReceiptOrder> order = order_base_receipt(c.m, own_system(), "/srv/ftn/msg/NETMAIL message 4");
    if (*c.to == '\0') {
      EXPECT_FALSE(order) << c.what;
    } else {
      ASSERT_TRUE(order) << c.what;
      EXPECT_EQ(address_text(order->to), c.to) << c.what;
      EXPECT_EQ(order->to_name, c.m.from) << c.what;
    }
    EXPECT_NE(console.out().find(c.line), std::string::npos) << c.what << console.out();
  }
  CapturedConsole console;
  EXPECT_EQ(order_base_receipt(reply_from("Sam", {2, 234, 5, 0}, "2:234/5 1"), own_system(), "r")->reply_msgid,
            "2:234/5 1");
}

TEST(BaseReceipt, TheMessageCarriesTheAddressesKludgesAndLines) {
  ReceiptOrder order;
  order.to_name = "Sam Sysop";
  order.to = Address{1, 234, 5, 7};
  order.own = Address{2, 2454, 100, 3};
  order.reply_msgid = "1:234/5.7 abcd";
  order.serial = 0x6b3c3b35;
  const BaseMessage m = receipt_base_message(order, {"Area 1 A.ZIP: killed", std::string("a\0b", 3)}, 1798000000);
  EXPECT_EQ(m.from, "Tarnel");
  EXPECT_EQ(m.to, "Sam Sysop");
  EXPECT_EQ(m.subject, "What tarneler did with your reply");
  EXPECT_EQ(address_text(m.orig), "2:2454/100.3");
  EXPECT_EQ(address_text(m.dest), "1:234/5.7");
  EXPECT_TRUE(m.is_private && m.local && !m.received);
  const std::vector<std::string> want = {"INTL 1:234/5 2:2454/100", "FMPT 3", "TOPT 7",
                                         "MSGID: 2:2454/100.3 6b3c3b35", "REPLY: 1:234/5.7 abcd",
                                         "PID: tarneler 1.20"};
  EXPECT_EQ(m.kludges, want);
  EXPECT_EQ(m.text, "Area 1 A.ZIP: killed\ra b\r");  // a zero byte would end the text for a reader
}

}  // namespace
