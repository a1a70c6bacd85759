// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/base_mode.h"

#include <gtest/gtest.h>

namespace {

// The tests of a reply in a base, each case one message against the own
// address 2:2454/100 (or its point 3) and the password SECRET.
TEST(BaseReplySelection, TheTestsOfAReplyInAMessageBase) {
  using S = ReplySelection;
  // The starting message passes every test of select_base_reply, so a case's result comes from its
  // own change alone.
  auto reply = [] {
    BaseMessage m;
    m.to = "Tarnel";
    m.subject = "SECRET";
    m.dest = Address{2, 2454, 100, 0};
    return m;
  };
  // Each change is a plain function pointer, so the lambdas in the table must capture nothing.
  const struct {
    const char* what;
    // With 0 the message's point is not compared, so a message for point 5 is still a Reply. With
    // 3 the header's point counts first and TOPT only when that is 0: header point 4 with TOPT 3
    // compares 4 with 3 and gives NoReply.
    std::uint16_t own_point;
    void (*change)(BaseMessage&);
    // The subject is compared last, so OtherSubject also shows that addressee, received mark and
    // address passed: "SECRETS" at the own address gives it, while a wrong node gives NoReply
    // whatever the subject.
    S want;
  } cases[] = {
      {"a reply", 0, [](BaseMessage&) {}, S::Reply},
      {"to TARNEL", 0, [](BaseMessage& m) { m.to = "TARNEL"; }, S::Reply},
      {"to Tarnel and a blank", 0, [](BaseMessage& m) { m.to = "Tarnel "; }, S::NoReply},
      {"to Tarnel Report", 0, [](BaseMessage& m) { m.to = "Tarnel Report"; }, S::NoReply},
      {"received", 0, [](BaseMessage& m) { m.received = true; }, S::NoReply},
      {"another node", 0, [](BaseMessage& m) { m.dest.node = 101; }, S::NoReply},
      {"another net", 0, [](BaseMessage& m) { m.dest.net = 2455; }, S::NoReply},
      {"another zone", 0, [](BaseMessage& m) { m.dest.zone = 1; }, S::NoReply},
      {"no zone", 0, [](BaseMessage& m) { m.dest.zone = 0; }, S::Reply},
      {"a point, on a system that is none", 0, [](BaseMessage& m) { m.dest.point = 5; }, S::Reply},
      {"the own point", 3, [](BaseMessage& m) { m.dest.point = 3; }, S::Reply},
      {"another point", 3, [](BaseMessage& m) { m.dest.point = 4; }, S::NoReply},
      {"no point on a point", 3, [](BaseMessage&) {}, S::NoReply},
      {"the point in TOPT", 3, [](BaseMessage& m) { m.kludges = {"MSGID: 2:2454/101 1", "TOPT 3"}; }, S::Reply},
      {"TOPT 03", 3, [](BaseMessage& m) { m.kludges = {"TOPT 03"}; }, S::NoReply},
      {"TOPT 3 behind a header point 4", 3, [](BaseMessage& m) { m.dest.point = 4, m.kludges = {"TOPT 3"}; },
       S::NoReply},
      {"the password in small letters", 0, [](BaseMessage& m) { m.subject = "secret"; }, S::Reply},
      {"a subject that begins with it", 0, [](BaseMessage& m) { m.subject = "SECRETS"; }, S::OtherSubject},
      {"the editor's Re:", 0, [](BaseMessage& m) { m.subject = "Re: SECRET"; }, S::OtherSubject},
  };
  for (const auto& c : cases) {
    // A fresh message for each case, so that no change carries over into the next.
    BaseMessage m = reply();
    c.change(m);
    EXPECT_EQ(select_base_reply(m, Address{2, 2454, 100, c.own_point}, "SECRET"), c.want) << c.what;
  }
  // Without a password no message is a reply.
  EXPECT_EQ(select_base_reply(reply(), Address{2, 2454, 100, 0}, ""), S::NoReply);
}

}  // namespace
