// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/base_receipt.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "captured_console.h"
#include "recorded_outcomes.h"

namespace {

// The own zone is 2, so a "2:" in front of a sender whose header and MSGID give no zone can only
// have come from here.
SystemFiles own_system() {
  SystemFiles sys;
  sys.ADR = Address{2, 2454, 100, 0};
  sys.NETMAILpath = "/srv/ftn/msg/";
  return sys;
}

// The PID line stands before the MSGID, so the lookup has to go by keyword and not take the first
// kludge. With an empty `msgid` the message has no kludges at all.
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
  const std::string reply = "/srv/ftn/msg/NETMAIL message 4";
  auto taken = [&](const char* to, OutcomeReason from) {
    return OutcomeRecord{.kind = OutcomeKind::SenderTakenAs, .reason = from, .what = reply, .target = to};
  };
  // The name is checked before the address is worked out, so a refusal over the name has no
  // target, while one over zone or net gives the address but no name.
  auto none = [&](OutcomeReason why, std::string name = {}, std::string to = {}) {
    return OutcomeRecord{.kind = OutcomeKind::NoReceipt, .reason = why, .name = name, .what = reply, .target = to};
  };
  const struct {
    const char* what;
    BaseMessage m;
    const char* to;  // "" for no receipt
    std::vector<OutcomeRecord> records;
  } cases[] = {
      {"a point of another zone", reply_from("Sam", {1, 234, 5, 7}, "1:234/5.7 abcd"), "1:234/5.7", {}},
      {"no zone, a MSGID", reply_from("Sam", {0, 234, 5, 0}, "3:234/5 abcd"), "3:234/5",
       {taken("3:234/5", OutcomeReason::SenderZoneFromMsgid)}},
      {"no zone, no MSGID", reply_from("Sam", {0, 234, 5, 0}, ""), "2:234/5",
       {taken("2:234/5", OutcomeReason::SenderInOwnZone)}},
      {"an empty name", reply_from("", {2, 234, 5, 0}, ""), "", {none(OutcomeReason::SenderNameEmpty)}},
      {"a control byte", reply_from("Sa\x1bm", {2, 234, 5, 0}, ""), "",
       {none(OutcomeReason::SenderNameHasControlBytes, "Sa\x1bm")}},
      {"zone 0 everywhere", reply_from("Sam", {0, 234, 5, 0}, ""), "", {none(OutcomeReason::SenderInZoneZero, {}, "0:234/5")}},
      {"net 0", reply_from("Sam", {2, 0, 5, 0}, ""), "", {none(OutcomeReason::SenderInNetZero, {}, "2:0/5")}},
  };
  for (const auto& c : cases) {
    RecordedOutcomes outcomes;
    SystemFiles sys = own_system();
    // With zone 2 as the own zone this sender would become 2:234/5 and get its order; the zone
    // stays 0 only when the fallback is 0 too.
    if (std::string_view(c.what) == "zone 0 everywhere") sys.ADR.zone = 0;
    std::optional<ReceiptOrder> order = order_base_receipt(c.m, sys, reply, outcomes);
    if (*c.to == '\0') {
      EXPECT_FALSE(order) << c.what;
    } else {
      // Ends the test here when there is no order, since the next lines dereference it.
      ASSERT_TRUE(order) << c.what;
      EXPECT_EQ(address_text(order->to), c.to) << c.what;
      EXPECT_EQ(order->to_name, c.m.from) << c.what;
    }
    // The whole list is compared, so a note too many fails as well: "zone 0 everywhere" also falls
    // back to the own zone, but the refusal returns before that would be noted.
    EXPECT_EQ(outcomes.records, c.records) << c.what;
  }
  EXPECT_EQ(order_base_receipt(reply_from("Sam", {2, 234, 5, 0}, "2:234/5 1"), own_system(), "r", no_outcomes())
                ->reply_msgid,
            "2:234/5 1");
}

TEST(BaseReceipt, TheMessageCarriesTheAddressesKludgesAndLines) {
  ReceiptOrder order;
  order.to_name = "Sam Sysop";
  order.to = Address{1, 234, 5, 7};
  // Another zone than the receiver's and a point on both sides, so that INTL, FMPT and TOPT are
  // all written; each is left out when its condition is not met.
  order.own = Address{2, 2454, 100, 3};
  order.reply_msgid = "1:234/5.7 abcd";
  order.serial = 0x6b3c3b35;
  // The length 3 keeps the zero byte and the "b" in the string. The time goes into `written`
  // alone; the MSGID takes its serial from the order.
  const BaseMessage m = receipt_base_message(order, {"Area 1 A.ZIP: killed", std::string("a\0b", 3)}, 1798000000);
  EXPECT_EQ(m.from, "Tarnel");
  EXPECT_EQ(m.to, "Sam Sysop");
  EXPECT_EQ(m.subject, "What tarneler did with your reply");
  EXPECT_EQ(address_text(m.orig), "2:2454/100.3");
  EXPECT_EQ(address_text(m.dest), "1:234/5.7");
  EXPECT_TRUE(m.is_private && m.local && !m.received);
  // The order of the lines counts here. INTL names the receiver first and carries no points: FMPT
  // is the own point, TOPT the receiver's. The PID follows version_number(), so a new version
  // changes this text.
  const std::vector<std::string> want = {"INTL 1:234/5 2:2454/100", "FMPT 3", "TOPT 7",
                                         "MSGID: 2:2454/100.3 6b3c3b35", "REPLY: 1:234/5.7 abcd",
                                         "PID: tarneler 1.20"};
  EXPECT_EQ(m.kludges, want);
  EXPECT_EQ(m.text, "Area 1 A.ZIP: killed\ra b\r");  // a zero byte would end the text for a reader
}

}  // namespace
