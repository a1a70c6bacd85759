// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/receipt.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "recorded_outcomes.h"
#include "captured_console.h"
#include "common/fatal.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/message_mode.h"
#include "tarneler/outcome_console.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Bytes of a stored reply: a header with sender name, origin net and node set, then the body
// straight after it. The defaults, Sam Sysop at 234/5, are what rows without a name or address of
// their own expect back.
std::string reply_with(const std::string& body, const std::string& name = "Sam Sysop", std::uint16_t net = 234,
                       std::uint16_t node = 5) {
  msg_header h;
  h.set_text(msg_header::fromUserName, 36, name);
  h.set_word(msg_header::origNet, net);
  h.set_word(msg_header::origNode, node);
  // The body starts at byte kSize, so a file written from this splits into header and text at that
  // offset.
  return std::string(h.raw()) + body;
}

// A receipt goes only to a plausible sender: its address from one INTL line
// (else its MSGID, else its header in the own zone), its point from one FMPT
// of 1 to 32767, zone and net never 0, a name without control bytes.
TEST(OrderReceipt, OnlyToAPlausibleSenderAtTheAddressTheReplyCameFrom) {
  // Both prefixes spell the path as it is handed over for display, C:\Fd\Netmail\5.Msg, and not as
  // the temporary host file, so a message built from the host path fails the comparison.
  const std::string from_msgid = "\nThe sender of C:\\Fd\\Netmail\\5.Msg is taken as ";
  const std::string none = "\nNo receipt for C:\\Fd\\Netmail\\5.Msg: ";
  // Rows stop at the last field they need; the rest fall back to an empty MSGID, Sam Sysop and
  // 234/5. In the bodies the literal is split between "\x01" and "FMPT" because a \x escape takes
  // each hex digit that follows it, and F is one; INTL and MSGID start with letters that are not
  // hex digits and need no split.
  struct Case {
    const char* what;
    std::string body;
    const char* to;  // nullptr: no receipt
    std::string console;
    const char* msgid = "";
    std::string name = "Sam Sysop";
    // The header's own net and node. When an accepted INTL line names others, a console line is
    // expected: INTL 3:99/8 over a header of 234/5 goes to 3:99/8 and says so. Rows that expect a
    // silent console therefore set these to the INTL line's numbers, such as 123 and 45.
    std::uint16_t net = 234, node = 5;
  } cases[] = {
      {"INTL and FMPT", "\x01INTL 2:241/123 1:234/5\r\n\x01" "FMPT 7\r\n\x01MSGID: 1:234/5.7 abcd\r\ntext\r\n",
       "1:234/5.7", "", "1:234/5.7 abcd"},
      {"INTL and FMPT written with a colon", "\x01INTL: 2:241/123 1:123/45\r\n\x01" "FMPT: 7\r\ntext\r\n",
       "1:123/45.7", "", "", "Sam Sysop", 123, 45},
      {"the own zone without INTL", "\x01" "FMPT 3\rtext\r", "2:234/5.3",
       from_msgid + "2:234/5.3, its header's net and node in the own zone"},
      {"no control line", "text\r\n", "2:234/5", from_msgid + "2:234/5, its header's net and node in the own zone"},
      {"an INTL that is none", "\x01INTL 1:234\r\n", "2:234/5",
       from_msgid + "2:234/5, its header's net and node in the own zone"},
      {"INTL gives the net and node", "\x01INTL 2:241/123 3:99/8\r\n", "3:99/8",
       "\nThe INTL line of C:\\Fd\\Netmail\\5.Msg names the sender 3:99/8, its header 234/5 - the INTL line holds"},
      {"the MSGID's origin without INTL", "\x01MSGID: 1:234/5.7 abcd\r\n", "1:234/5.7",
       from_msgid + "1:234/5.7, the sender's address in its MSGID", "1:234/5.7 abcd"},
      {"the MSGID's origin with a domain", "\x01MSGID: 1:234/5@fidonet abcd\r\n\x01" "FMPT 2\r\n", "1:234/5.2",
       from_msgid + "1:234/5.2, the sender's address in its MSGID", "1:234/5@fidonet abcd"},
      {"a MSGID that is no address", "\x01MSGID: <1234@example.org> 5\r\n", "2:234/5",
       from_msgid + "2:234/5, its header's net and node in the own zone", "<1234@example.org> 5"},
      {"a MSGID with an empty domain", "\x01MSGID: 1:234/5@ 5\r\n", "2:234/5",
       from_msgid + "2:234/5, its header's net and node in the own zone", "1:234/5@ 5"},
      {"a MSGID of zone 0", "\x01MSGID: 0:234/5 5\r\n", "2:234/5",
       from_msgid + "2:234/5, its header's net and node in the own zone", "0:234/5 5"},
      {"quoted, not a control line", " > \x01" "FMPT 4\r\n", "2:234/5",
       from_msgid + "2:234/5, its header's net and node in the own zone"},
      {"two INTL lines", "\x01INTL 2:241/123 2:2454/101\r\n\x01INTL 2:241/123 4:1/1\r\n", nullptr,
       none + "it has 2 INTL lines", "", "Sam Sysop", 2454, 101},
      {"two FMPT lines", "\x01" "FMPT 4\r\n\x01" "FMPT 9\r\n", nullptr, none + "it has 2 FMPT lines"},
      {"FMPT 99999", "\x01" "FMPT 99999\r\n", nullptr, none + "its FMPT line '99999' names no point from 1 to 32767"},
      {"FMPT abc", "\x01" "FMPT: abc\r\n", nullptr, none + "its FMPT line 'abc' names no point from 1 to 32767"},
      {"FMPT -1", "\x01" "FMPT -1\r\n", nullptr, none + "its FMPT line '-1' names no point from 1 to 32767"},
      {"FMPT 0", "\x01" "FMPT 0\r\n", nullptr, none + "its FMPT line '0' names no point from 1 to 32767"},
      {"a header of net 0", "text\r\n", nullptr, none + "the sender's address 2:0/101 has net 0", "", "Sam Sysop", 0,
       101},
      {"a header of 0:0/0", "text\r\n", nullptr, none + "the sender's address 2:0/0 has net 0", "", "Sam Sysop", 0, 0},
      {"an INTL of net 0", "\x01INTL 2:241/123 1:0/5\r\n", nullptr, none + "the sender's address 1:0/5 has net 0"},
      {"a node 0 is a host", "\x01INTL 2:241/123 1:234/0\r\n", "1:234/0", "", "", "Sam Sysop", 234, 0},
      {"an empty name", "\x01INTL 2:241/123 1:234/5\r\n", nullptr, none + "its sender's name is empty", "", ""},
      {"a name with control bytes", "\x01INTL 2:241/123 1:234/5\r\n", nullptr,
       none + "its sender's name 'Sam\\x1b[2J\\x07\\r\\nSysop' holds control bytes", "", "Sam\x1b[2J\x07\r\nSysop"},
      {"a name with DEL", "\x01INTL 2:241/123 1:234/5\r\n", nullptr,
       none + "its sender's name 'Sam\\x7f' holds control bytes", "", "Sam\x7f"},
  };
  SystemFiles sys;
  // The own zone, 2, completes an address that comes from the header alone: 234/5 becomes 2:234/5.
  // The rows with a MSGID in zone 1 show that it is not applied there.
  sys.ADR = {2, 241, 123, 0};
  sys.NETMAILpath = "C:\\FD\\NETMAIL\\";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir t;
    write_file(t / "5.MSG", reply_with(c.body, c.name, c.net, c.node));
    msg_header h;
    std::string bytes = read_file(t / "5.MSG");
    // Takes the header from the file just written, so header and body agree. The copy needs at
    // least kSize bytes in the file, which reply_with always supplies.
    std::copy(bytes.begin(), bytes.begin() + msg_header::kSize, h.bytes.begin());
    RecordedOutcomes outcomes;
    std::optional<ReceiptOrder> order =
        order_receipt(h, t / "5.MSG", sys, message_addresses(h, t / "5.MSG"), "C:\\Fd\\Netmail\\5.Msg", outcomes);
    // One record at most: why there is none, or where the sender came from.
    ASSERT_LE(outcomes.records.size(), 1u);
    // With the limit of one record above, a refused sender leaves exactly the refusal and no
    // second note about where the address came from.
    if (!c.to) {
      EXPECT_EQ(outcomes.of(OutcomeKind::NoReceipt).size(), 1u);
    }
    for (const OutcomeRecord& r : outcomes.records) EXPECT_EQ(r.what, "C:\\Fd\\Netmail\\5.Msg");
    {
      // In the drivers' words.
      CapturedConsole console;
      // Turns the recorded outcomes into console text, so one pass checks both the record and its
      // wording. A row with an empty console text demands that nothing at all is printed.
      ConsoleOutcomes words;
      for (const OutcomeRecord& r : outcomes.records) words.note(r);
      EXPECT_EQ(console.out(), c.console);
    }
    // Must come before the order is read. An ASSERT leaves the whole test function, so the rows
    // after a failing one do not run; the trace names the row.
    ASSERT_EQ(order.has_value(), c.to != nullptr);
    if (!order) continue;
    EXPECT_EQ(order->to_name, c.name);
    EXPECT_EQ(address_text(order->to), c.to);
    EXPECT_EQ(address_text(order->own), "2:241/123");
    EXPECT_EQ(order->netmail, "C:\\FD\\NETMAIL\\");
    EXPECT_EQ(order->reply_msgid, c.msgid);
    // Planning takes no serial; it stays 0 until send_receipt takes one, and that is how an order
    // not yet tried is told from one that was.
    EXPECT_EQ(order->serial, 0u);
  }
}

// An own zone of 0 (an FD.SYS not filled in) gives the header's sender no zone.
TEST(OrderReceipt, NoneToZone0) {
  SystemFiles sys;
  // With neither INTL nor MSGID in the body, the zone can only come from here: 0 and the header's
  // 234/5 make 0:234/5, the address the refusal names.
  sys.ADR = {0, 241, 123, 0};
  TempDir t;
  write_file(t / "5.MSG", reply_with("text\r\n"));
  msg_header h;
  std::string bytes = read_file(t / "5.MSG");
  std::copy(bytes.begin(), bytes.begin() + msg_header::kSize, h.bytes.begin());
  RecordedOutcomes outcomes;
  EXPECT_FALSE(order_receipt(h, t / "5.MSG", sys, message_addresses(h, t / "5.MSG"), "5.MSG", outcomes));
  // Whole records are compared, so a further record, or a field filled in beyond these four, fails
  // as well.
  const std::vector<OutcomeRecord> want{{.kind = OutcomeKind::NoReceipt,
                                         .reason = OutcomeReason::SenderInZoneZero,
                                         .what = "5.MSG",
                                         .target = "0:234/5"}};
  EXPECT_EQ(outcomes.records, want);
}

// An order whose ends lie in different zones and both have a point, 1:234/5.7 and 2:241/123.1, so
// that its message needs INTL, FMPT and TOPT together. The serial stays 0 and both sets stay code
// page 437; tests change what they need.
ReceiptOrder an_order(const std::string& netmail) {
  ReceiptOrder order;
  order.to_name = "Sam Sysop";
  order.to = {1, 234, 5, 7};
  order.own = {2, 241, 123, 1};
  order.netmail = netmail;
  order.reply_msgid = "1:234/5.7 abcd1234";
  return order;
}

TEST(ReceiptOrder, ItsTextReadsBackWholeOrNotAtAll) {
  // Blanks, digits and colons inside the path and the name look like the separators of the journal
  // text, where a set is written as length, colon, value and blank ("5:UTF-8 "). A reader that
  // searched for separators would split "NET MAIL 3:1" in the wrong place.
  ReceiptOrder order = an_order("C:\\FD\\NET MAIL 3:1\\");
  order.to_name = "Name: 12 with blanks";
  // Near the top of the unsigned 32-bit range and too large for a signed one, so reading the
  // serial back through a signed 32-bit type would show.
  order.serial = 0xfffffffe;
  const std::string text = receipt_order_text(order);
  std::optional<ReceiptOrder> back = parse_receipt_order(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(receipt_order_text(*back), text);
  EXPECT_EQ(back->to_name, order.to_name);
  EXPECT_EQ(back->netmail, order.netmail);
  EXPECT_EQ(back->serial, order.serial);
  // The cuts run from nothing at all to all but the last byte. The last is the strict one: text
  // that lacks a single byte is refused, not read as an order with a shortened field.
  for (std::size_t cut : {std::size_t(0), std::size_t(3), text.size() / 2, text.size() - 1})
    EXPECT_FALSE(parse_receipt_order(text.substr(0, cut))) << cut;
  // Bytes after a complete order are refused too, so a damaged journal entry does not pass because
  // it starts well.
  EXPECT_FALSE(parse_receipt_order(text + "1 "));
}

// The receipt's set and the board's travel in the order; an order of an
// older tarneler, without them, is code page 437.
TEST(ReceiptOrder, ItsSetsReadBack) {
  ReceiptOrder order = an_order("C:\\FD\\NETMAIL\\");
  // With both sets at code page 437 the text leaves them out, which makes it the same as the older
  // form. It serves below as the stem to which set fields are added by hand.
  const std::string cp437 = receipt_order_text(order);
  order.charset = Charset::Utf8;
  order.board = Charset::CP866;
  const std::string text = receipt_order_text(order);
  EXPECT_NE(text, cp437);
  std::optional<ReceiptOrder> back = parse_receipt_order(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->charset, Charset::Utf8);
  EXPECT_EQ(back->board, Charset::CP866);
  std::optional<ReceiptOrder> old = parse_receipt_order(cp437);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->charset, Charset::CP437);
  EXPECT_EQ(old->board, Charset::CP437);
  // The lengths are right (6 for KOI8-R, 5 for CP437), so the refusal is for the set's name and
  // not for the form.
  EXPECT_FALSE(parse_receipt_order(cp437 + "6:KOI8-R 5:CP437 "));
  // The two sets come as a pair; one alone is refused.
  EXPECT_FALSE(parse_receipt_order(cp437 + "5:UTF-8 "));
  // One spelling, as written: none for code page 437 alone, the names as the sets write them.
  EXPECT_FALSE(parse_receipt_order(cp437 + "5:CP437 5:CP437 "));
  EXPECT_FALSE(parse_receipt_order(cp437 + "5:utf-8 5:CP437 "));
  // The counterpart to the refusals: the same stem and form with names spelled as written is
  // accepted, even with one of the two at code page 437.
  EXPECT_TRUE(parse_receipt_order(cp437 + "5:UTF-8 5:CP437 "));
}

// A receipt in another set than code page 437 says so, as the report does.
TEST(ReceiptMessage, NamesItsSet) {
  ReceiptOrder order = an_order("C:\\FD\\NETMAIL\\");
  // Same zone and no points on either side, so no INTL, FMPT or TOPT line is due and the body
  // starts with MSGID.
  order.to = {2, 234, 5, 0};
  order.own.point = 0;
  order.reply_msgid.clear();
  order.serial = 1;
  order.charset = Charset::Utf8;
  // Serial 1 appears as "1", without leading zeros. The CHRS line follows PID, and the text line
  // goes out as given, since receipt_message expects lines already in the receipt's set.
  EXPECT_EQ(receipt_message(order, {"F\u00FCr"}, 0).substr(msg_header::kSize),
            "\x01MSGID: 2:241/123 1\r\n\x01PID: tarneler 1.20\r\n\x01" "CHRS: UTF-8 4\r\nF\u00FCr\r\n");
}

// Each line goes into the receipt's set from the set it is in: a change
// line from its area's, a refusal from the board's.
TEST(ReceiptLines, InTheReceiptsSet) {
  Plan plan;
  PlanStep s;
  s.kind = PlanStep::Kind::Describe;
  s.area = 2;
  s.name = "A.ZIP";
  s.charset = Charset::CP866;
  // Set by hand in place of settle, with the area's bytes: 8F E0 in code page 866 must come out as
  // U+041F U+0440.
  s.change_line = "Area 2 A.ZIP: x -> \x8F\xE0";
  plan.steps.push_back(s);
  // The step is reused, so area 2 and the old change line are still in it. The expected "killed"
  // line shows that a kill is worded from its name and area, not from that leftover.
  s.kind = PlanStep::Kind::Kill;
  s.name = "K.ZIP";
  s.charset = Charset::Latin1;
  s.name = "K\xFC.ZIP";
  plan.steps.push_back(s);
  // Here u with diaeresis is byte 81, from code page 437, while the kill above has it as FC, from
  // Latin-1. Both must arrive as U+00FC, so one set used for all lines would garble one of them.
  plan.notes.refused = {"File 'F\x81.ZIP' is not in area 1 - nothing to kill"};
  EXPECT_EQ(receipt_lines(plan, Charset::Utf8, Charset::CP437),
            (std::vector<std::string>{"Area 2 A.ZIP: x -> \u041F\u0440", "Area 2 K\u00FC.ZIP: killed",
                                      "File 'F\u00FC.ZIP' is not in area 1 - nothing to kill",
                                      "1 changed, 0 moved, 1 killed, 1 refused, 0 without an answer"}));
}

TEST(ReceiptMessage, HeaderKludgesAndLines) {
  // The header's date is in local time, so the zone is pinned; tzset makes the C library take it
  // up. 1797912034 is 14434 seconds into its UTC day, which gives 04:00:34.
  ScopedEnv tz("TZ", "UTC");
  tzset();
  ReceiptOrder order = an_order("C:\\FD\\NETMAIL\\");
  order.serial = 0x6b2a54e0;
  const std::string m = receipt_message(order, {"Area 3 FOO.ZIP: old -> new", "1 changed"}, 1797912034);
  msg_header expected;
  expected.set_text(msg_header::fromUserName, 36, "Tarnel");
  expected.set_text(msg_header::toUserName, 36, "Sam Sysop");
  expected.set_text(msg_header::subject, 72, "What tarneler did with your reply");
  expected.set_text(msg_header::DateTime, 20, "22 Dec 26  04:00:34");
  expected.set_word(msg_header::destNode, 5);
  expected.set_word(msg_header::origNode, 123);
  expected.set_word(msg_header::origNet, 241);
  expected.set_word(msg_header::destNet, 234);
  // The serial stands in the header as well as in the MSGID line, there as hex digits: 6b2a54e0.
  expected.set_dword(msg_header::fill, 0x6b2a54e0);
  expected.set_word(msg_header::Attribute, 0x0101);
  // The entire header is compared, so a field that is set but not listed above fails too.
  EXPECT_EQ(m.substr(0, msg_header::kSize), std::string(expected.raw()));
  // INTL names the destination first and then the origin, both without points; these follow as
  // FMPT 1 for the sender and TOPT 7 for the receiver.
  EXPECT_EQ(m.substr(msg_header::kSize),
            "\x01INTL 1:234/5 2:241/123\r\n\x01" "FMPT 1\r\n\x01TOPT 7\r\n\x01MSGID: 2:241/123.1 6b2a54e0\r\n"
            "\x01REPLY: 1:234/5.7 abcd1234\r\n\x01PID: tarneler 1.20\r\n"
            "Area 3 FOO.ZIP: old -> new\r\n1 changed\r\n");
  // Within the zone, to a node, from a node: no INTL, FMPT or TOPT.
  order.to = {2, 234, 5, 0};
  order.own.point = 0;
  // Without a MSGID to answer, the REPLY line is left out altogether and not written empty.
  order.reply_msgid.clear();
  EXPECT_EQ(receipt_message(order, {}, 1797912034).substr(msg_header::kSize),
            "\x01MSGID: 2:241/123 6b2a54e0\r\n\x01PID: tarneler 1.20\r\n");
}

TEST(ReceiptLines, EveryChangeRefusalAndMissingAnswerThenTheCounts) {
  Plan plan;
  PlannedList list;
  list.path = "C:\\A\\Files.Bbs";
  list.existed = true;
  list.lines = {"FOO.ZIP      old\n", "BAR.ZIP      same\n"};
  plan.lists.push_back(list);
  // Builds a step in area 3 without a change line; settle fills those in later. The target area
  // matters only to moves, the description only to Describe and Add.
  auto step = [](PlanStep::Kind kind, const char* name, std::int16_t to, bool failed, const char* description) {
    PlanStep s;
    s.kind = kind;
    s.area = 3;
    s.move_to = to;
    s.name = name;
    s.failed = failed;
    s.description = description;
    return s;
  };
  plan.steps = {step(PlanStep::Kind::Describe, "FOO.ZIP", 0, false, "new"),
                step(PlanStep::Kind::Describe, "BAR.ZIP", 0, false, "same"),  // nothing changes: no line
                step(PlanStep::Kind::Add, "NEW.ZIP", 0, false, "fresh"),
                step(PlanStep::Kind::Move, "M.ZIP", 5, false, ""), step(PlanStep::Kind::Kill, "K.ZIP", 0, false, ""),
                step(PlanStep::Kind::Kill, "RO.ZIP", 0, true, ""), step(PlanStep::Kind::Move, "X.ZIP", 6, true, "")};
  plan.notes.refused = {"File 'S.ZIP' cannot moved to its own path!\nSkipping!"};
  plan.notes.unanswered = {"No answer for N.ZIP - left as it is"};
  // Needs lists and steps in place: it compares each description with the file's line in the list.
  // FOO.ZIP goes from old to new, BAR.ZIP stays the same and gets no line, and NEW.ZIP has none
  // yet.
  settle(plan);  // the change lines, as planning finds them
  // Changed is 2, for FOO.ZIP and NEW.ZIP. Refused is 3: the two steps that failed while being
  // carried out, which do not count as moved or killed, and the one refusal from planning, which
  // counts once despite its line break.
  EXPECT_EQ(receipt_lines(plan),
            (std::vector<std::string>{"Area 3 FOO.ZIP: old -> new", "Area 3 NEW.ZIP: no line -> fresh",
                                      "Area 3 M.ZIP: moved to area 5",
                                      "Area 3 K.ZIP: killed",
                                      "File 'RO.ZIP' could not be killed in area 3 - its line stays",
                                      "File 'X.ZIP' could not be moved to area 6 - its line stays in area 3",
                                      "File 'S.ZIP' cannot moved to its own path!\nSkipping!",
                                      "No answer for N.ZIP - left as it is",
                                      "2 changed, 1 moved, 1 killed, 3 refused, 1 without an answer"}));
  // A refusal of two console lines is one, in two lines of the message.
  ReceiptOrder order = an_order("C:\\FD\\NETMAIL\\");
  EXPECT_NE(receipt_message(order, {plan.notes.refused[0]}, 0).find("own path!\r\nSkipping!\r\n"), std::string::npos);
}

// The last step of a unit finished by a later run: the receipt goes out
// once, wherever the earlier run was stopped.
TEST(SendReceipt, OnceWhereverTheRunWasStopped) {
  TempDir t;
  make_dirs(t / "NETMAIL");
  const JournalFile journal{t / "TARNELER.JNL", "D:\\Tarneler.Jnl"};
  Plan plan;
  plan.what = "C:\\FD\\NETMAIL\\5.MSG";
  plan.receipt = receipt_order_text(an_order(t.path() + "/NETMAIL/"));
  // Lists whatever is in the directory, so comparing with a single name also shows that no second
  // receipt or temporary file was left.
  auto receipts = [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t / "NETMAIL")) names.push_back(e.path().filename().string());
    return names;
  };
  // Collects output over the whole test, so the later search for "would be written" covers the
  // real sends as well as the first dry run.
  CapturedConsole console;
  ConsoleOutcomes words;

  // Stopped before the receipt's step.
  send_receipt(plan, journal, [&] { write_journal(plan, journal); }, false, true, words);
  // In an empty directory the receipt becomes 2.msg.
  EXPECT_EQ(receipts(), std::vector<std::string>{"2.msg"});
  // send_receipt rewrites the plan's order with the serial it took, and the calls below rely on
  // that changed plan.
  std::optional<ReceiptOrder> sent = parse_receipt_order(plan.receipt);
  ASSERT_TRUE(sent);
  EXPECT_NE(sent->serial, 0u);
  // Its serial was in the journal before the receipt was written.
  std::optional<Plan> journaled = parse_journal(read_file(journal.host), journal.host);
  ASSERT_TRUE(journaled);
  EXPECT_EQ(journaled->receipt, plan.receipt);

  // Stopped after the receipt was written, before the journal went.
  send_receipt(plan, journal, [&] { write_journal(plan, journal); }, false, true, words);
  // The order now has a serial, and a message with it is found in the directory. Without that
  // search a second receipt would appear as 3.msg.
  EXPECT_EQ(receipts(), std::vector<std::string>{"2.msg"});

  // Stopped after the serial was journaled, before the receipt appeared.
  fs::remove(t / "NETMAIL/2.msg");
  send_receipt(plan, journal, [&] { write_journal(plan, journal); }, false, true, words);
  EXPECT_EQ(receipts(), std::vector<std::string>{"2.msg"});

  // A dry run writes none, and says it would only while none is there.
  const std::string before = read_file(journal.host);
  send_receipt(plan, journal, [&] { write_journal(plan, journal); }, true, true, words);
  EXPECT_EQ(console.out().find("would be written"), std::string::npos);
  // From here the serial is taken but its message is gone, so the dry run has something to
  // announce.
  fs::remove(t / "NETMAIL/2.msg");
  send_receipt(plan, journal, [&] { write_journal(plan, journal); }, true, true, words);
  EXPECT_TRUE(receipts().empty());
  // A dry run leaves the journal's contents as they were, so a later real run still finds the same
  // serial.
  EXPECT_EQ(read_file(journal.host), before);
  EXPECT_NE(console.out().find("\nA receipt to Sam Sysop at 1:234/5.7 would be written"), std::string::npos);
}

}  // namespace

namespace {

// A receipt that cannot be written ends the run with the reason; the unit
// stays in the journal, named with its serial, for the next run to send.
TEST(SendReceipt, ANetmailDirectoryThatIsGoneEndsTheRunWithTheReason) {
  TempDir t;
  const JournalFile journal{t / "TARNELER.JNL", "D:\\Tarneler.Jnl"};
  Plan plan;
  // This directory is never made, so creating the message fails with ENOENT after the serial was
  // taken.
  plan.receipt = receipt_order_text(an_order(t.path() + "/GONE/"));
  CapturedConsole console;
  RecordedOutcomes outcomes;
  // Finishing is false here, as in the run that planned the unit; until_stopped hands back the
  // reason the run ended with, so it can be compared.
  const Stop stop = until_stopped(
      [&] { send_receipt(plan, journal, [&] { write_journal(plan, journal); }, false, false, outcomes); });
  EXPECT_TRUE(outcomes.records.empty());
  // A host path: it was looked for where it says.
  EXPECT_EQ(stop, (Stop{StopReason::ReceiptNotWritten, t.path() + "/GONE/2.msg", ENOENT}));
  // The journal holds the serial although the write failed, because it is written first. The next
  // run can then look for that very receipt before sending it.
  std::optional<Plan> journaled = parse_journal(read_file(journal.host), journal.host);
  ASSERT_TRUE(journaled);
  EXPECT_EQ(journaled->receipt, plan.receipt);
  EXPECT_NE(parse_receipt_order(plan.receipt)->serial, 0u);
}

}  // namespace
