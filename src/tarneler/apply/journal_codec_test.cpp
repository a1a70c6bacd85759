// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/journal_codec.h"

#include <cstdio>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tarneler/apply/receipt.h"
#include "common/fatal.h"
#include "work_entries.h"
#include "recorded_outcomes.h"
#include "work_plan_fixture.h"

namespace {

namespace fs = std::filesystem;

// A text field is read back only in the one spelling put_text gives it:
// its length without a leading zero, a colon, that many bytes, a blank.
TEST(FieldCodec, ReadsTextFieldsOnlyAsTheyAreWritten) {
  struct Case {
    std::string_view record;
    bool good;
    std::string_view text;
  } cases[] = {
      {"5:hello ", true, "hello"},
      {"0: ", true, ""},
      {"7:a: b c  ", true, "a: b c "},
      {"2:\n\n ", true, "\n\n"},
      {"05:hello ", false, ""},                    // leading zero
      {"00: ", false, ""},                         // leading zero of an empty one
      {"6:hello ", false, ""},                     // too long a length: the blank is taken for text
      {"9:hello ", false, ""},                     // a length past the end
      {"99999999999999999999:x ", false, ""},      // more than any length
      {"4:hello ", false, ""},                     // a missing blank: a byte of text where it belongs
      {"5:hello", false, ""},                      // a missing blank at the end
      {"-1:x ", false, ""},
      {"+1:x ", false, ""},
      {":x ", false, ""},
      {"1x ", false, ""},                          // no colon
      {"", false, ""},
  };
  for (const Case& c : cases) {
    fields::Reader in(c.record);
    const std::string text = in.text();
    EXPECT_EQ(in.ok(), c.good) << c.record;
    EXPECT_TRUE(!c.good || in.at_end()) << c.record;
    if (c.good) {
      EXPECT_EQ(text, c.text) << c.record;
    }
  }
}

TEST(FieldCodec, ReadsNumbersAndHexOnlyAsTheyAreWritten) {
  struct Case {
    std::string_view record;
    bool good;
    long long n;
  } numbers[] = {
      {"0 ", true, 0},   {"12 ", true, 12},  {"-5 ", true, -5}, {"012 ", false, 0}, {"00 ", false, 0},
      {"-0 ", false, 0}, {"-05 ", false, 0}, {"+5 ", false, 0}, {"5", false, 0},    {" 5 ", false, 0},
      {"5x ", false, 0}, {"", false, 0},
  };
  for (const Case& c : numbers) {
    fields::Reader in(c.record);
    const long long n = in.number();
    EXPECT_EQ(in.ok(), c.good) << c.record;
    EXPECT_TRUE(!c.good || in.at_end()) << c.record;
    if (c.good) {
      EXPECT_EQ(n, c.n) << c.record;
    }
  }
  struct Hex {
    std::string_view record;
    bool good;
    std::uint64_t n;
  } hexes[] = {
      {"0 ", true, 0}, {"ff ", true, 255}, {"0f ", false, 0}, {"FF ", false, 0}, {"ff", false, 0}, {"g ", false, 0},
  };
  for (const Hex& c : hexes) {
    fields::Reader in(c.record);
    const std::uint64_t n = in.hex();
    EXPECT_EQ(in.ok(), c.good) << c.record;
    EXPECT_TRUE(!c.good || in.at_end()) << c.record;
    if (c.good) {
      EXPECT_EQ(n, c.n) << c.record;
    }
  }
  // A number beyond its bound is refused, as a negative one is.
  for (std::string_view record : {"65536 ", "-1 "}) {
    fields::Reader in(record);
    in.number_up_to(0xFFFF);
    EXPECT_FALSE(in.ok()) << record;
  }
  fields::Reader in("65535 ");
  EXPECT_EQ(in.number_up_to(0xFFFF), 0xFFFFu);
  EXPECT_TRUE(in.ok());
}

// What the writers write reads back field by field, whatever the text holds.
TEST(FieldCodec, WhatIsWrittenReadsBack) {
  std::string record;
  const std::string texts[] = {"", "a b", "12:3 ", "line\nend\r\n", std::string(1000, ':')};
  for (const std::string& t : texts) fields::put_text(record, t);
  fields::put_number(record, -32768);
  fields::put_number(record, 0);
  fields::put_hex(record, 0xfedcba9876543210u);
  fields::Reader in(record);
  for (const std::string& t : texts) EXPECT_EQ(in.text(), t);
  EXPECT_EQ(in.number(), -32768);
  EXPECT_EQ(in.number(), 0);
  EXPECT_EQ(in.hex(), 0xfedcba9876543210u);
  EXPECT_TRUE(in.ok());
  EXPECT_TRUE(in.at_end());
}

// The receipt's order is read with the same fields: a leading zero in any of
// them makes it no order, as in the journal.
TEST(FieldCodec, TheReceiptOrderRefusesLeadingZeros) {
  ReceiptOrder order;
  order.to_name = "Sam";
  order.to = {2, 241, 5, 0};
  order.own = {2, 241, 123, 1};
  order.netmail = "C:\\FD\\NETMAIL\\";
  order.serial = 7;
  const std::string text = receipt_order_text(order);
  ASSERT_TRUE(parse_receipt_order(text));
  ASSERT_EQ(text.substr(0, 6), "3:Sam ");
  EXPECT_FALSE(parse_receipt_order("03:Sam " + text.substr(6)));  // in a length
  ASSERT_EQ(text.substr(6, 2), "2 ");
  EXPECT_FALSE(parse_receipt_order(text.substr(0, 6) + "02 " + text.substr(8)));  // in a number
  ASSERT_TRUE(text.ends_with(" 7 "));
  EXPECT_FALSE(parse_receipt_order(text.substr(0, text.size() - 2) + "07 "));  // in the serial
}

// A description of several lines: its continuation lines are in the journal
// and come out of a stopped run as out of a whole one.
TEST_F(WorkPlan, ContinuationLinesGoThroughTheJournal) {
  tree.put("AREA1/FILES.BBS", dos("OK.ZIP     old\n    | old second\nGAME.ZIP   [12]  A game\n"));
  const std::string board_now = tree.get("AREA1/FILES.BBS");
  EntryList work{describe(1, "OK.ZIP", "First"), describe(1, "GAME.ZIP", "Game")};
  work.front().further = {"    | second\n", "    |\n", "    | fourth\n"};
  const std::string out = apply(work);
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"),
            dos("OK.ZIP       First\n    | second\n    |\n    | fourth\nGAME.ZIP     [12]  Game\n"));
  EXPECT_NE(out.find("\nArea 1 OK.ZIP: old (+1 line) -> First (+3 lines)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nArea 1 GAME.ZIP: [12]  A game -> [12]  Game\n"), std::string::npos) << out;
  const std::string whole = tree.get("AREA1/FILES.BBS");

  tree.put("AREA1/FILES.BBS", board_now);
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work(work, tree.areas);
  }
  const std::string text = journal_text(plan);
  std::optional<Plan> back = parse_journal(text, journal().host);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->steps[0].further, work.front().further);
  EXPECT_TRUE(back->steps[1].further.empty());
  EXPECT_EQ(journal_text(*back), text);
  write_file(journal().host, text);
  {
    CapturedConsole console;
    RecordedOutcomes outcomes;
    EXPECT_FALSE(finish_interrupted_work(journal(), false, {}, outcomes).stop);
  }
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), whole);
  EXPECT_FALSE(tree.has("TARNELER.JNL"));
}

// The sets of a step's areas go through the journal, so that a run that
// finishes the unit shows its change lines and carries its receipt in them;
// a step of an older tarneler's journal has none: code page 437.
TEST_F(WorkPlan, TheSetsOfAStepGoThroughTheJournal) {
  tree.put("AREA1/FILES.BBS", dos("OK.ZIP     old\n"));
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work({describe(1, "OK.ZIP", "First")}, tree.areas);
  }
  ASSERT_EQ(plan.steps.size(), 1u);
  const std::string cp437 = journal_text(plan);
  plan.steps[0].charset = Charset::CP866;
  plan.steps[0].target_charset = Charset::Utf8;
  const std::string text = journal_text(plan);
  EXPECT_NE(text, cp437);
  std::optional<Plan> back = parse_journal(text, journal().host);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->steps[0].charset, Charset::CP866);
  EXPECT_EQ(back->steps[0].target_charset, Charset::Utf8);
  EXPECT_EQ(back->lists[0].charset, Charset::CP866);
  EXPECT_EQ(journal_text(*back), text);
  std::optional<Plan> old = parse_journal(cp437, journal().host);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->steps[0].charset, Charset::CP437);
  // One spelling of each journal: the sets only when one is not code page 437, as written.
  auto sealed = [](std::string body) {
    body = body.substr(0, body.rfind("end "));
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", (unsigned long long)journal_checksum(body));
    return body + "end " + hex + " \n";
  };
  const std::string written = "5:CP866 5:UTF-8 \n";
  ASSERT_NE(text.find(written), std::string::npos);
  for (const char* other : {"5:CP437 5:CP437 \n", "5:cp866 5:UTF-8 \n", "5:KOI-8 5:UTF-8 \n"}) {
    std::string changed = text;
    changed.replace(changed.find(written), written.size(), other);
    EXPECT_FALSE(parse_journal(sealed(changed), journal().host)) << other;
  }
  EXPECT_TRUE(parse_journal(sealed(text), journal().host));
}

// A files.bbs made anew in LF (LineEnds LF, or the files.bbs read before
// it) is named so in the journal: a stopped run's unit is finished in LF too.
TEST_F(WorkPlan, TheLineEndsOfANewFilesBbsGoThroughTheJournal) {
  tree.put("AREA1/FILES.BBS", dos("GAME.ZIP   A game\n"));
  ASSERT_TRUE(std::filesystem::remove(tree.host("AREA2/FILES.BBS")));
  for (bool lf : {true, false}) {
    SCOPED_TRACE(lf);
    NewListEnds ends;
    ends.lf_setting = lf;
    Plan plan;
    {
      CapturedConsole console;
      plan = plan_entries(EntryList{move(1, 2, "GAME.ZIP", "Moved")}, tree.areas, {}, no_outcomes(), &ends);
      settle(plan);
    }
    ASSERT_EQ(plan.lists.size(), 2u);
    EXPECT_FALSE(plan.lists[1].existed);
    const std::string text = journal_text(plan);
    std::optional<Plan> back = parse_journal(text, journal().host);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->lists[1].new_lf, lf);
    EXPECT_EQ(journal_text(*back), text);
    write_file(journal().host, text);
    {
      CapturedConsole console;
      RecordedOutcomes outcomes;
      EXPECT_FALSE(finish_interrupted_work(journal(), false, {}, outcomes).stop);
    }
    EXPECT_EQ(tree.get("AREA2/FILES.BBS"), lf ? "GAME.ZIP     Moved\n" : dos("GAME.ZIP     Moved\n"));
    // Back as it was for the other turn.
    ASSERT_TRUE(std::filesystem::remove(tree.host("AREA2/FILES.BBS")));
    std::filesystem::rename(tree.host("AREA2/GAME.ZIP"), tree.host("AREA1/GAME.ZIP"));
    tree.put("AREA1/FILES.BBS", dos("GAME.ZIP   A game\n"));
  }
  // A line of the journal that names a files.bbs it has not is no journal.
  NewListEnds ends;
  ends.lf_setting = true;
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_entries(EntryList{move(1, 2, "GAME.ZIP", "Moved")}, tree.areas, {}, no_outcomes(), &ends);
    settle(plan);
  }
  std::string text = journal_text(plan);
  text = text.substr(0, text.rfind("end "));
  const std::size_t at = text.find("lf 1 \n");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 7, "lf 2 \n");
  text += "end ";
  fields::put_hex(text, journal_checksum(text.substr(0, text.size() - 4)));
  text += "\n";
  EXPECT_FALSE(parse_journal(text, journal().host));
}

TEST_F(WorkPlan, JournalReadsBackWholeOrNotAtAll) {
  tree.put("AREA1/FILES.BBS", dos("OK.ZIP     old\nGAME.ZIP   12:3 odd \x01\x7f bytes\nno line end"));
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work({describe(1, "OK.ZIP", "a: b 3:x\n"), move(1, 2, "GAME.ZIP"), kill(1, "TOOL.ZIP")}, tree.areas);
  }
  plan.what = "D:\\Netmail\\1.Msg";
  plan.reply = tree.host("1.MSG");
  plan.kill_reply = true;
  plan.steps[1].failed = true;
  plan.notes.refused = {"File 'A.ZIP' is ambiguous in area 1 - skipping", "Skipping!"};
  plan.notes.unanswered = {"No answer for B.ZIP - left as it is"};
  plan.receipt = "to 2:10/3.4 \n refused ";  // its own text, whatever it holds
  const std::string text = journal_text(plan);
  std::optional<Plan> back = parse_journal(text, journal().host);
  ASSERT_TRUE(back);
  EXPECT_EQ(journal_text(*back), text);
  EXPECT_EQ(back->lists.size(), 2u);
  // The journal keeps no files.bbs whole: checksums of what it held and will hold.
  EXPECT_TRUE(back->lists[0].lines.empty());
  EXPECT_EQ(back->lists[0].before, plan.lists[0].before);
  EXPECT_EQ(back->lists[0].after, plan.lists[0].after);
  EXPECT_NE(back->lists[0].before, back->lists[0].after);
  // A move without a text carries its entry whole, in its step.
  EXPECT_EQ(back->steps[1].carried, "GAME.ZIP   12:3 odd \x01\x7f bytes\n");
  EXPECT_TRUE(back->steps[1].failed);
  EXPECT_EQ(back->notes.refused, plan.notes.refused);
  EXPECT_EQ(back->notes.unanswered, plan.notes.unanswered);
  EXPECT_EQ(back->receipt, plan.receipt);
  // A journal cut anywhere, or with bytes behind its end, is no journal.
  for (std::size_t cut : {std::size_t(0), std::size_t(5), text.size() / 2, text.size() - 1})
    EXPECT_FALSE(parse_journal(text.substr(0, cut), journal().host)) << cut;
  EXPECT_FALSE(parse_journal(text + "x", journal().host));

  // One that cannot be read ends the run and is kept for the sysop.
  write_file(journal().host, text.substr(0, text.size() / 2));
  RecordedOutcomes outcomes;
  EXPECT_EQ(finish_interrupted_work(journal(), false, {}, outcomes).stop,
            (Stop{StopReason::JournalDamaged, "D:\\Tarneler.Jnl"}));
  EXPECT_TRUE(outcomes.records.empty());
  EXPECT_TRUE(tree.has("TARNELER.JNL"));
}

// A reply of a message base is named by the base and its stable name of the
// message; a base anywhere but beside the journal is no place a unit writes.
TEST_F(WorkPlan, JournalNamesABaseReplyByItsBaseAndStableName) {
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work({describe(1, "OK.ZIP", "new")}, tree.areas);
  }
  plan.what = "/srv/ftn/msg/NETMAIL message 4";
  plan.kill_reply = true;
  const struct {
    NetmailKind kind;
    std::uint32_t id;
    const char* msgid;
  } kinds[] = {{NetmailKind::Jam, 0x4d2, "2:2454/101 5f000004"}, {NetmailKind::Squish, 77, ""}};
  for (const auto& k : kinds) {
    plan.base_reply = BaseReply{k.kind, tree.host("NETMAIL"), "/srv/ftn/msg/NETMAIL", {k.kind, k.id, k.msgid}};
    const std::string text = journal_text(plan);
    std::optional<Plan> back = parse_journal(text, journal().host);
    ASSERT_TRUE(back);
    EXPECT_EQ(journal_text(*back), text);
    EXPECT_EQ(back->base_reply.kind, k.kind);
    EXPECT_EQ(back->base_reply.base, tree.host("NETMAIL"));
    EXPECT_EQ(back->base_reply.shown, "/srv/ftn/msg/NETMAIL");
    EXPECT_EQ(back->base_reply.ref.kind, k.kind);
    EXPECT_EQ(back->base_reply.ref.id, k.id);
    EXPECT_EQ(back->base_reply.ref.msgid, k.msgid);
    EXPECT_TRUE(back->reply.empty());
  }
  for (const std::string& elsewhere : {tree.host("AREA1/NETMAIL"), std::string("/etc/NETMAIL"), tree.host("../NETMAIL"),
                                       tree.host("")}) {
    plan.base_reply.base = elsewhere;
    EXPECT_FALSE(parse_journal(journal_text(plan), journal().host)) << elsewhere;
  }
}

}  // namespace
