/*
 * Checks how the text of a reply becomes a list of entries, from a single line up to a whole
 * message file. skip_chars and process_command are called directly, ReplyParser gets its lines
 * through parse_lines, and parse_file writes a text to disk and gives parse_reply_text a reader on
 * it. example_reply and kExampleEntries are a shared input and its expected result; several tests
 * change only what surrounds the text, such as quoting or line ends.
 */
#include "tarneler/reply_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kTop = "\xD6" + std::string(18, '\xC4') + "\xD2" + std::string(30, '\xC4') + "\xB7";
const std::string kBottom = "\xD3" + std::string(18, '\xC4') + "\xD0" + std::string(30, '\xC4') + "\xBD";

// The number follows the label without a blank, and the name is followed by ten blanks and a
// double line. That tail is expected back in area_name.
std::string middle(const std::string& number, const std::string& name) {
  return "\xBA Area-Number" + number + " \xBA " + name + "          \xBA";
}

// The whole reply of the example: control lines, a greeting, one area box
// and three answered file lines.
std::vector<std::string> example_reply() {
  return {"\x01MSGID: 2:241/123 25f3c0a1",
          "\x01PID: GoldED 2.50",
          "Hello Tarnel,",
          "",
          kTop,
          middle("12", "Utilities"),
          kBottom,
          "",
          "FOO.ZIP         12345 01-01-95 No description",
          "A fine utility",
          "BAR.ARC          4711 02-02-94 No description",
          "$MOVE 7,Old game",
          "OLD.ZIP           815 03-03-93 Description missing",
          "$KILL"};
}

// The area's name is not compared here; a test that needs it looks at area_name itself.
struct Want {
  std::int16_t area;
  std::int16_t move_to;
  std::uint16_t kill;
  std::string name;
  std::string description;
};

// Each call has a parser of its own, so no area or unanswered file line carries over from one
// reply to the next.
EntryList parse_lines(const std::vector<std::string>& lines, const std::string& line_end = "\n") {
  ReplyParser parser;
  for (const auto& l : lines) parser.line(l + line_end);
  return parser.finish();
}

// A wrong count leaves this function at once, so the iterator cannot run past the end of got; the
// calling test itself goes on.
void expect_entries(const EntryList& got, const std::vector<Want>& want) {
  ASSERT_EQ(got.size(), want.size());
  auto it = got.begin();
  for (const Want& w : want) {
    SCOPED_TRACE(w.name);
    EXPECT_EQ(it->area, w.area);
    EXPECT_EQ(it->move_to, w.move_to);
    EXPECT_EQ(it->kill, w.kill);
    EXPECT_EQ(it->name, w.name);
    EXPECT_EQ(it->description, w.description);
    ++it;
  }
}

const std::vector<Want> kExampleEntries = {
    {12, 0, 0, "FOO.ZIP", "A fine utility"},
    {12, 7, 0, "BAR.ARC", "Old game"},
    {12, 0, 1, "OLD.ZIP", ""},
};

TEST(SkipChars, PassesOverQuotingAndBoxCornersButNotTabsOrTheDoubleLine) {
  EXPECT_EQ(skip_chars(" > >FOO.ZIP"), "FOO.ZIP");
  EXPECT_EQ(skip_chars(kTop), "");
  EXPECT_EQ(skip_chars(kBottom), "");
  // The double line has to survive, because it begins the middle line that carries the area's
  // number.
  EXPECT_EQ(skip_chars(" > \xBA Area"), "\xBA Area");
  EXPECT_EQ(skip_chars("\tFOO"), "\tFOO");
  // A letter stops the skipping, so initials keep everything behind them from being seen as the
  // start of the line.
  EXPECT_EQ(skip_chars("TS> FOO"), "TS> FOO");
  EXPECT_EQ(skip_chars(""), "");
}

TEST(ProcessCommand, ReadsMoveAndKillAndLeavesOtherTextsWhole) {
  struct Case {
    const char* text;
    std::int16_t move_to;
    std::uint16_t kill;
    const char* description;
  };
  // The number must be set off from the word by a blank, tab or underscore: "$MOVE7" and "$MOVE,7"
  // both give 0, and in the second the 7 becomes part of the text. Several commas before the text
  // count as one. 70000 does not fit 16 bits and becomes 70000 - 65536 = 4464. Only the start of
  // the word is compared, so "$KILLED" kills, while an unknown word gives the whole text back,
  // dollar sign included.
  const Case cases[] = {
      {"$MOVE 7,Old game", 7, 0, "Old game"},
      {"$move_7,Old game", 7, 0, "Old game"},
      {"$MOVE 7 , Old game", 7, 0, "Old game"},
      {"$MOVE 7", 7, 0, ""},
      {"$MOVE 7,,Old game", 7, 0, "Old game"},
      {"$MOVE,7,Old game", 0, 0, "7,Old game"},
      {"$MOVE7,Old game", 0, 0, "Old game"},
      {"$Move\t12,Tab before the number", 12, 0, "Tab before the number"},
      {"$MOVE 70000,wraps in 16 bits", 4464, 0, "wraps in 16 bits"},
      {"$kill", 0, 1, ""},
      {"$KILL,anything", 0, 1, "anything"},
      {"$KILLED", 0, 1, ""},
      {"$5 shareware", 0, 0, "$5 shareware"},
      {"$", 0, 0, "$"},
      {"$MOV 7,short word", 0, 0, "$MOV 7,short word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh entry for each case, so that a zero expected in move_to or kill is not spoilt by the
    // case before.
    file_entry e;
    std::string_view description = process_command(e, c.text);
    EXPECT_EQ(e.move_to, c.move_to);
    EXPECT_EQ(e.kill, c.kill);
    EXPECT_EQ(description, c.description);
  }
}

TEST(ProcessCommand, ReadsACommandWordLongerThanEightyCharactersInFull) {
  file_entry e;
  // The underscores count as blanks, so the 9 is still read as the number although 105 characters
  // stand before it.
  std::string text = "$MOVE" + std::string(100, '_') + "9,far behind";
  EXPECT_EQ(process_command(e, text), "far behind");
  EXPECT_EQ(e.move_to, 9);
}

TEST(ReplyParser, WholeReplyGivesOneEntryPerAnsweredFileLine) {
  EntryList got = parse_lines(example_reply());
  expect_entries(got, kExampleEntries);
  EXPECT_EQ(got.front().area_name, "Utilities          \xBA");
}

TEST(ReplyParser, QuotedReplyGivesTheSameEntries) {
  std::vector<std::string> quoted;
  for (const std::string& l : example_reply()) {
    bool answer = l == "A fine utility" || l.starts_with('$');
    // Control lines stay unquoted because a control byte counts only as the first character of a
    // line. Empty lines do become " > " and must still be passed over.
    quoted.push_back(answer || l.starts_with('\x01') || l.starts_with("Hello") ? l : " > " + l);
  }
  expect_entries(parse_lines(quoted), kExampleEntries);
}

TEST(ReplyParser, InitialsBeforeTheQuoteHideTheAreaHeader) {
  std::vector<std::string> quoted;
  // Skipping stops at the T, so no line begins with the double line, no area is opened and the
  // file lines count for nothing.
  for (const std::string& l : example_reply()) quoted.push_back(l.empty() || l.starts_with('$') ? l : " TS> " + l);
  EXPECT_TRUE(parse_lines(quoted).empty());
}

TEST(ReplyParser, EveryLineEndGivesTheSameEntries) {
  for (const char* end : {"\n", ""}) expect_entries(parse_lines(example_reply(), end), kExampleEntries);
}

TEST(ReplyParser, AnswerTextKeepsItsInnerBlanksTabsAndCaseLessTrailingBlanks) {
  // The underscore stays here because the text is no command; in a command it would separate like
  // a blank.
  EntryList got = parse_lines({middle("3", "Texts"), "  > README.TXT  120 01-01-95 old", " > Read\tme, first_of all  "});
  expect_entries(got, {{3, 0, 0, "README.TXT", "Read\tme, first_of all"}});
}

TEST(ReplyParser, UnansweredFileLinesShiftThePairing) {
  // The second file line answers the first; the line after it is read as a file line.
  expect_entries(parse_lines({middle("12", "Utilities"), "FOO.ZIP 1 old", "BAR.ZIP 2 old", "BAZ.ZIP 3 old",
                              "New text"}),
                 {{12, 0, 0, "FOO.ZIP", "BAR.ZIP 2 old"}, {12, 0, 0, "BAZ.ZIP", "New text"}});

  // At the end of an area the next middle line is the answer, and its number is lost.
  EntryList got = parse_lines({middle("12", "Utilities"), "FOO.ZIP 1 old", kTop, middle("7", "Games"), kBottom,
                               "GAME.ZIP 5 old", "A game"});
  // The box's top line is passed over while FOO.ZIP waits for its answer, so the middle line is
  // taken as text. GAME.ZIP therefore still gets area 12, not 7.
  expect_entries(got, {{12, 0, 0, "FOO.ZIP", middle("7", "Games")}, {12, 0, 0, "GAME.ZIP", "A game"}});
}

TEST(ReplyParser, ShortMiddleLineKeepsThePreviousArea) {
  expect_entries(parse_lines({middle("12", "Utilities"), "FOO.ZIP 1", "one", "\xBA Area 99", "BAR.ZIP 2", "two"}),
                 {{12, 0, 0, "FOO.ZIP", "one"}, {12, 0, 0, "BAR.ZIP", "two"}});
  // Sixteen characters behind the label's word carry a number; fifteen do not.
  expect_entries(parse_lines({"\xBA Area-Number 015", "A.ZIP", "a", "\xBA Area-Number  16X", "B.ZIP", "b"}),
                 {{0, 0, 0, "A.ZIP", "a"}, {16, 0, 0, "B.ZIP", "b"}});
}

TEST(ReplyParser, LinesBehindTheLastAnswerArePairedAndAFinalUnansweredLineIsDropped) {
  std::vector<std::string> lines = example_reply();
  lines.push_back("Regards, the Sysop");
  lines.push_back("--- GoldED 2.50");
  lines.push_back(" * Origin: The Board (2:241/123)");
  std::vector<Want> want = kExampleEntries;
  // The name ends at the first blank, hence "Regards,". The origin line is then read as a file
  // line, and with no answer behind it gives no entry.
  want.push_back({12, 0, 0, "Regards,", "--- GoldED 2.50"});
  expect_entries(parse_lines(lines), want);
}

TEST(ReplyParser, PassesOverControlLinesEmptyLinesAndDoubleLineStubs) {
  // None of the lines in between may use up FOO.ZIP's wait for an answer. The control line is
  // written as two literals because F is a hex digit and would be drawn into the escape.
  expect_entries(parse_lines({middle("12", "Utilities"), "FOO.ZIP 1", "\x01" "FMPT 3", "", "  >  ", "\xBA   ",
                              " > \xBA", "Answer"}),
                 {{12, 0, 0, "FOO.ZIP", "Answer"}});
  // A control byte behind a blank is no control line.
  expect_entries(parse_lines({middle("12", "Utilities"), "FOO.ZIP 1", " \x01NOT A KLUDGE"}),
                 {{12, 0, 0, "FOO.ZIP", "\x01NOT A KLUDGE"}});
}

TEST(ReplyParser, LinesBeforeTheFirstAreaAreIgnored) {
  expect_entries(parse_lines({"FOO.ZIP 1 old", "An answer?", middle("5", "Misc"), "BAR.ZIP 2", "b"}),
                 {{5, 0, 0, "BAR.ZIP", "b"}});
}

TEST(ReplyParser, KeepsLongNamesAnswersAndAreaTextsWhole) {
  std::string long_answer(200, 'd');
  std::string long_name = "AVERYLONGNAME.ZIP";
  std::string long_area(120, 'a');
  EntryList got = parse_lines({middle("12", long_area), long_name + " 1 old", long_answer});
  expect_entries(got, {{12, 0, 0, long_name, long_answer}});
  EXPECT_EQ(got.front().area_name, long_area + "          \xBA");
}

TEST(ReplyParser, StartsAfreshAfterFinish) {
  ReplyParser parser;
  parser.line(middle("12", "Utilities") + "\n");
  parser.line("FOO.ZIP 1\n");
  EXPECT_TRUE(parser.finish().empty());
  // Shows that both kinds of state are gone: a kept FOO.ZIP would take this line as its answer,
  // and a kept area would turn BAR.ZIP and "b" into an entry.
  parser.line("BAR.ZIP 1\n");
  parser.line("b\n");
  EXPECT_TRUE(parser.finish().empty());
}

// ---------------------------------------------------------------- reading the body

EntryList parse_file(const std::string& contents, std::uint64_t offset = 0) {
  TempDir dir;
  write_file(dir / "1.MSG", contents);
  host::TextReader body;
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function must return
  // a list.
  EXPECT_TRUE(body.open(dir / "1.MSG", host::TextReader::Rules::Message, offset));
  return parse_reply_text(body);
}

std::string joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  for (const auto& l : lines) s += l + end;
  return s;
}

TEST(ParseReplyText, ReadsBodiesWithAnyOfTheThreeLineEnds) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    // PrintToString shows the line end as escapes, which keeps a failure message readable.
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    // The 190 filler bytes stand in front of the text, and the offset starts the reading right
    // behind them.
    expect_entries(parse_file(std::string(190, 'H') + joined(example_reply(), end), 190), kExampleEntries);
  }
}

TEST(ParseReplyText, CtrlZAndZeroByteEndTheText) {
  std::vector<std::string> lines = example_reply();
  std::string text = joined(lines, "\r\n");
  for (char end : {'\x1A', '\0'}) {
    std::string body = text;
    // Cut in front of the kill command's file line: the last entry never arrives.
    body.insert(body.find("OLD.ZIP"), 1, end);
    // This pair would come out as an entry of its own if reading went on behind the end byte.
    body += "LATE.ZIP\r\nafter the end\r\n";
    expect_entries(parse_file(body), {kExampleEntries[0], kExampleEntries[1]});
  }
}

TEST(ParseReplyText, ReadsLongLinesInPiecesOf254) {
  // The tail of a 300-character answer is a line of its own: it becomes a file line.
  std::string answer(300, 'x');
  EntryList got = parse_file(joined({middle("12", "Utilities"), "FOO.ZIP 1", answer, "next"}, "\r\n"));
  // 300 characters arrive as 254 and 46. The first piece answers FOO.ZIP, the second is taken as a
  // file name, and "next" becomes its answer.
  expect_entries(got, {{12, 0, 0, "FOO.ZIP", std::string(254, 'x')}, {12, 0, 0, std::string(46, 'x'), "next"}});
}

TEST(ParseReplyText, OddBodiesGiveNoEntries) {
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += "Just chatting, no area box here at all.\r\n";
  std::string binary;
  for (int i = 0; i < 4096; ++i) {
    // 37 and 255 have no common factor, so any 255 successive values of i give each byte from 1 to
    // 255 once; the added 1 keeps zero out.
    int b = 1 + (i * 37) % 255;  // every byte but the text's two ends and the box's double line
    binary += char(b == 0xBA || b == 0x1A ? 'A' : b);
  }
  std::string controls = joined({"\x01MSGID: 1:2/3 4", "\x01PID: x", "\x01" "FLAGS DIR"}, "\r");
  for (const std::string& body : {std::string(), megabyte, binary, controls}) EXPECT_TRUE(parse_file(body).empty());
}

}  // namespace
