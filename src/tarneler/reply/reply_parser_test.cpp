// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/reply/reply_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_box.h"
#include "captured_console.h"
#include "read_fault.h"
#include "recorded_outcomes.h"
#include "tarneler/outcome_console.h"
#include "test_support.h"

namespace {

const std::string kTop = box_top({18, 30});
const std::string kBottom = box_bottom({18, 30});

// A middle line with the area number as typed, ten blanks behind the name.
std::string middle(const std::string& number, const std::string& name) { return box_middle(number, name, 0, 10); }

// The whole reply of the example: control lines, a greeting, one area box
// and three answered file lines.
std::vector<std::string> example_reply() {
  // The positions of these lines matter elsewhere: the CHRS test overwrites answers by index, and
  // the end byte test cuts in front of OLD.ZIP. A line added or moved here shifts those tests too.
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

// The fields compared for an entry. The area's name and the note on unmapped characters are left
// out, so tests that care about them look at the list itself.
struct Want {
  std::int16_t area;
  std::int16_t move_to;
  std::uint16_t kill;
  std::string name;
  std::string description;
};

// The driver's words for what the parser tells, for the tests that look at the console.
OutcomeSink& said() {
  static ConsoleOutcomes console;
  return console;
}

EntryList parse_lines(const std::vector<std::string>& lines, const std::string& line_end = "\n",
                      OutcomeSink& outcomes = said()) {
  ReplyParser parser({}, {}, outcomes);
  for (const auto& l : lines) parser.line(l + line_end);
  return parser.finish();
}

void expect_entries(const EntryList& got, const std::vector<Want>& want) {
  // The loop below advances `it` once per wanted entry without looking for the list's end, so the
  // sizes must agree first. A failed ASSERT leaves this helper but not the test that called it.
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

// A move changes `move_to` and not `area`: BAR.ARC still stands in area 12, where it was listed,
// and carries 7 as its target. OLD.ZIP has an empty description because nothing follows $KILL.
const std::vector<Want> kExampleEntries = {
    {12, 0, 0, "FOO.ZIP", "A fine utility"},
    {12, 7, 0, "BAR.ARC", "Old game"},
    {12, 0, 1, "OLD.ZIP", ""},
};

TEST(SkipChars, PassesOverQuotePrefixesAndBoxCornersButNotTabsOrTheDoubleLine) {
  const std::pair<std::string, std::string> cases[] = {
      {" > >FOO.ZIP", "FOO.ZIP"},
      {kTop, ""},
      {kBottom, ""},
      {" > \xBA Area", "\xBA Area"},
      {"\tFOO", "\tFOO"},
      {"", ""},
      {" T> FOO", "FOO"},
      {"T>FOO", "FOO"},
      {" SS> FOO", "FOO"},
      {">> FOO", "FOO"},
      {" T>> FOO", "FOO"},
      {" > T> FOO", "FOO"},
      {"ab1>> Cd> FOO", "FOO"},
      {" T> \xD6\xC4\xB7", ""},
      {" \x99> FOO", "FOO"},           // initials in code page 437
      {"TARN> FOO", "TARN> FOO"},       // four letters are a word of the text
      {" > TARN> FOO", "TARN> FOO"},
      {"T >FOO", "T >FOO"},             // initials stand directly before the '>'
      {"T.> FOO", "T.> FOO"},
      {"T", "T"},
      {"T>", ""},
      {">>>> > >", ""},
  };
  for (const auto& [text, rest] : cases) EXPECT_EQ(skip_chars(text), rest) << text;
}

TEST(HasFileLineForm, NameSizeAndDateAsTheListWritesThem) {
  // The limits show in pairs: TOOLONGNAME has 11 characters where 8 are allowed, and ZIPX has 4
  // where 3 are. The size is digits alone, so 1.2M fails. The year may have two or four digits but
  // not one, and the date must end at a blank or the end of the text, which "01-01-95x" does not
  // do.
  const std::pair<const char*, bool> cases[] = {
      {"NEWUTIL.ZIP     48213 11-03-95 No description", true},
      {"TOOLBOX.ZIP     30110 11-14-95 [3] Description missing", true},
      {"PKZIP204.EXE   202574 02-01-93", true},
      {"README 1 01-01-95", true},
      {"GAME.ZIP\t1\t01-01-1995\tx", true},
      {"FOO.ZIP 12345 01-01-95x", false},
      {"FOO.ZIP 12345 1-01-95", false},
      {"FOO.ZIP 12345 01-01-9", false},
      {"FOO.ZIP 12345", false},
      {"FOO.ZIP 1.2M 01-01-95 x", false},
      {"FOO.ZIP 01-01-95 x", false},
      {"TOOLONGNAME.ZIP 1 01-01-95", false},
      {"FOO.ZIPX 1 01-01-95", false},
      {"A fine utility", false},
      {"Released 1995 by its author", false},
      {"$KILL", false},
      {"", false},
  };
  for (const auto& [text, form] : cases) EXPECT_EQ(has_file_line_form(text), form) << text;
}

TEST(ProcessCommand, ReadsMoveAndKillAndLeavesOtherTextsWhole) {
  // `refused` stands apart from `description` because an empty description is a valid result:
  // "$MOVE 7" is accepted with nothing behind it, while "$MOVE x" gives no value at all.
  struct Case {
    const char* text;
    bool refused;
    std::int16_t move_to;
    std::uint16_t kill;
    const char* description;
  };
  // The word needs only to begin with MOVE or KILL, in either case. In "$MOVED 4" the rest of the
  // word is passed over up to the blank and 4 is read, but "$MOVEX3" has neither a digit directly
  // behind MOVE nor a separator before the 3, so it is refused. Something other than a comma
  // behind the number, as in "$MOVE 7 8,x", refuses the move too, and so does 70000, which exceeds
  // the 32767 a 16-bit target can hold.
  const Case cases[] = {
      {"$MOVE 7,Old game", false, 7, 0, "Old game"},
      {"$move_7,Old game", false, 7, 0, "Old game"},
      {"$MOVE 7 , Old game", false, 7, 0, "Old game"},
      {"$MOVE 7", false, 7, 0, ""},
      {"$MOVE 7,,Old game", false, 7, 0, "Old game"},
      {"$MOVE3,Old game", false, 3, 0, "Old game"},
      {"$MOVE007", false, 7, 0, ""},
      {"$MOVED 4,the rest of the first word", false, 4, 0, "the rest of the first word"},
      {"$Move\t12,Tab before the number", false, 12, 0, "Tab before the number"},
      {"$MOVE 32767", false, 32767, 0, ""},
      // The target cannot be read: nothing is taken from the answer.
      {"$MOVE,7,Old game", true, 0, 0, ""},
      {"$MOVE x", true, 0, 0, ""},
      {"$MOVE 0", true, 0, 0, ""},
      {"$MOVE", true, 0, 0, ""},
      {"$MOVE -3,x", true, 0, 0, ""},
      {"$MOVE 7.Old game", true, 0, 0, ""},
      {"$MOVE 7 8,x", true, 0, 0, ""},
      {"$MOVEX3", true, 0, 0, ""},
      {"$MOVE 70000,beyond 16 bits", true, 0, 0, ""},
      {"$kill", false, 0, 1, ""},
      {"$KILL,anything", false, 0, 1, "anything"},
      {"$KILLED", false, 0, 1, ""},
      {"$5 shareware", false, 0, 0, "$5 shareware"},
      {"$", false, 0, 0, "$"},
      {"$MOV 7,short word", false, 0, 0, "$MOV 7,short word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new entry for each case starts with `move_to` and `kill` at 0, so the zeros expected for a
    // refused move show that the entry was not touched.
    file_entry e;
    std::optional<std::string_view> description = process_command(e, c.text);
    ASSERT_EQ(!description, c.refused);
    EXPECT_EQ(e.move_to, c.move_to);
    EXPECT_EQ(e.kill, c.kill);
    // A refused move holds no value, and reading through an empty optional is undefined.
    if (description) {
      EXPECT_EQ(*description, c.description);
    }
  }
}

TEST(ProcessCommand, ReadsACommandWordLongerThanEightyCharactersInFull) {
  file_entry e;
  // Underscores separate like blanks, so 106 characters stand before the comma and the 9 is the
  // last of them. A command word cut at 80 would lose the target.
  std::string text = "$MOVE" + std::string(100, '_') + "9,far behind";
  EXPECT_EQ(process_command(e, text), std::optional<std::string_view>("far behind"));
  EXPECT_EQ(e.move_to, 9);
}

TEST(ReplyParser, WholeReplyGivesOneEntryPerAnsweredFileLine) {
  EntryList got = parse_lines(example_reply());
  expect_entries(got, kExampleEntries);
  // The area's text runs to the end of the header line, so the ten blanks and the closing double
  // line belong to it.
  EXPECT_EQ(got.front().area_name, "Utilities          \xBA");
}

// The example as editors quote it: every line of the report behind the same
// quote prefix, the sysop's own lines as typed.
std::vector<std::string> quoted_example(const std::string& prefix) {
  std::vector<std::string> quoted;
  for (const std::string& l : example_reply()) {
    // Answers must stay without the prefix, because a quoted line does not answer a quoted file
    // line. Control lines stay bare as well, since 0x01 counts only as the first byte of a line.
    bool typed = l.empty() || l == "A fine utility" || l.starts_with('$') || l.starts_with('\x01') ||
                 l.starts_with("Hello");
    quoted.push_back(typed ? l : prefix + l);
  }
  return quoted;
}

TEST(ReplyParser, EveryQuotingStyleGivesTheSameEntries) {
  for (const char* prefix : {"", " > ", " T> ", "T>", " SS> ", ">> ", " T>> ", " > T> "}) {
    SCOPED_TRACE(prefix);
    // Created before the parsing so that it catches what the parser writes, and once per prefix so
    // that one style's output cannot be charged to the next.
    CapturedConsole console;
    expect_entries(parse_lines(quoted_example(prefix)), kExampleEntries);
    EXPECT_EQ(console.out(), "");
  }
}

TEST(ReplyParser, FourLettersBeforeTheQuoteAreText) {
  // Every line stays text before the first area: nothing is read.
  CapturedConsole console;
  // With " TARN> " in front, the header's text begins with a letter and not with the double line,
  // so no area opens. The typed answers are then ignored as well.
  EXPECT_TRUE(parse_lines(quoted_example(" TARN> ")).empty());
  EXPECT_EQ(console.out(), "");
}

TEST(ReplyParser, EveryLineEndGivesTheSameEntries) {
  // Ends with a carriage return are tried further down through TextReader, which splits the lines
  // before the parser sees them.
  for (const char* end : {"\n", ""}) expect_entries(parse_lines(example_reply(), end), kExampleEntries);
}

TEST(ReplyParser, AnswerTextKeepsItsInnerBlanksTabsAndCaseLessTrailingBlanks) {
  EntryList got = parse_lines({"  > " + middle("3", "Texts"), "  > README.TXT  120 01-01-95 old", "  Read\tme, first_of all  "});
  expect_entries(got, {{3, 0, 0, "README.TXT", "Read\tme, first_of all"}});
}

// A line the sysop did not type never answers a file line: the file line
// gets no entry, the console names it, and the pairing behind it holds.
TEST(ReplyParser, UnansweredFileLinesGetNoEntryAndThePairingBehindThemHolds) {
  // These four have the full form of a file line with size and date. That form lets the parser
  // tell them from an answer even when the prefix is empty; a shorter "FOO.ZIP 1 old" would pass
  // for one.
  const std::string foo = "FOO.ZIP         12345 01-01-95 No description";
  const std::string bar = "BAR.ZIP          4711 02-02-94 No description";
  const std::string baz = "BAZ.ZIP           815 03-03-93 No description";
  const std::string game = "GAME.ZIP           99 04-04-92 No description";
  struct Case {
    const char* label;
    std::vector<std::string> lines;  // the report's lines are quoted with `prefix`
    std::vector<Want> want;
    std::string console;
  };
  // In the first case BAR.ZIP's line arrives while FOO.ZIP still waits. FOO.ZIP is dropped with a
  // note, BAR.ZIP becomes the waiting line and gets the move, and BAZ.ZIP gets its text. Were
  // BAR.ZIP's line taken as FOO.ZIP's description, the answers behind it would slide to the wrong
  // files. A refused move uses up the answer: it has its own message, with no second note that an
  // answer is lacking.
  const std::vector<Case> cases = {
      {"inside an area",
       {"=" + middle("12", "Utilities"), "=" + foo, "=" + bar, "$MOVE 7,Old game", "=" + baz, "New text"},
       {{12, 7, 0, "BAR.ZIP", "Old game"}, {12, 0, 0, "BAZ.ZIP", "New text"}},
       "\nNo answer for FOO.ZIP - left as it is"},
      {"two in a row",
       {"=" + middle("12", "Utilities"), "=" + foo, "=" + bar, "=" + baz, "$KILL"},
       {{12, 0, 1, "BAZ.ZIP", ""}},
       "\nNo answer for FOO.ZIP - left as it is\nNo answer for BAR.ZIP - left as it is"},
      {"at the end of an area",
       {"=" + middle("12", "Utilities"), "=" + foo, "=" + kTop, "=" + middle("7", "Games"), "=" + kBottom, "",
        "=" + game, "A game"},
       {{7, 0, 0, "GAME.ZIP", "A game"}},
       "\nNo answer for FOO.ZIP - left as it is"},
      {"at the end of the text",
       {"=" + middle("12", "Utilities"), "=" + foo, "One", "=" + bar},
       {{12, 0, 0, "FOO.ZIP", "One"}},
       "\nNo answer for BAR.ZIP - left as it is"},
      {"a refused move",
       {"=" + middle("12", "Utilities"), "=" + foo, "$MOVE,7,Old game", "=" + bar, "Two"},
       {{12, 0, 0, "BAR.ZIP", "Two"}},
       "\nCannot read the target area of '$MOVE,7,Old game' for FOO.ZIP in area 12 - left as it is"},
  };
  for (const char* prefix : {"", " > ", " T> "}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.label) + " quoted with '" + prefix + "'");
      std::vector<std::string> lines;
      // A leading '=' marks a line of the report. It is replaced by the prefix, and lines without
      // it go in as typed.
      for (const std::string& l : c.lines) lines.push_back(l.starts_with('=') ? prefix + l.substr(1) : l);
      CapturedConsole console;
      expect_entries(parse_lines(lines), c.want);
      // The comparison is exact, so it also fixes the number and order of the notes. A note starts
      // with a line feed and has none at its end.
      EXPECT_EQ(console.out(), c.console);
    }
  }
}

// Only a reply whose file lines came quoted has its quoted lines taken for
// the report's: in an unquoted one the sysop's answer may begin like a quote.
TEST(ReplyParser, AnAnswerBeginningLikeAQuoteAnswersAnUnquotedFileLineOnly) {
  const std::vector<std::string> unquoted = {middle("12", "Utilities"), "FOO.ZIP 1 01-01-95 old", " > A quoted answer",
                                             "BAR.ZIP 2 01-01-95 old", "T> typed with initials"};
  CapturedConsole console;
  expect_entries(parse_lines(unquoted), {{12, 0, 0, "FOO.ZIP", "A quoted answer"},
                                         {12, 0, 0, "BAR.ZIP", "typed with initials"}});
  EXPECT_EQ(console.out(), "");

  // In a quoted reply such a line is one of the report's: directly below a
  // quoted file line, the wrapped tail of that line, which is no answer.
  const std::vector<std::string> quoted = {" > " + middle("12", "Utilities"), " > FOO.ZIP 1 01-01-95 old", " > An answer?",
                                           "Answer of the wrapped line", " > BAR.ZIP 2 01-01-95 old", "b"};
  expect_entries(parse_lines(quoted), {{12, 0, 0, "FOO.ZIP", "Answer of the wrapped line"}, {12, 0, 0, "BAR.ZIP", "b"}});
  EXPECT_EQ(console.out(), "");
}

// An editor wraps a quoted line of more than about 75 characters: its tail
// comes as one more quoted line, and the answer below the tail is the file
// line's. Only the one line directly below a quoted file line can be its
// tail, and never a line that is a file line or an area header itself.
TEST(ReplyParser, TheWrappedTailOfAQuotedFileLineIsPassedOver) {
  const std::string foo = "FOO.ZIP         12345 01-01-95 No description, and the rest of a long";
  const std::string bar = "BAR.ZIP          4711 02-02-94 No description";
  struct Case {
    const char* label;
    std::vector<std::string> lines;
    std::vector<Want> want;
    std::string console;
  };
  const std::vector<Case> cases = {
      {"a tail",
       {" T> " + middle("12", "Utilities"), " T> " + foo, " T> line that the editor wrapped", "A tool", " T> " + bar,
        "Two"},
       {{12, 0, 0, "FOO.ZIP", "A tool"}, {12, 0, 0, "BAR.ZIP", "Two"}},
       ""},
      {"a tail before a command",
       {" > " + middle("12", "Utilities"), " > " + foo, " > wrapped", "$MOVE 7,Old game"},
       {{12, 7, 0, "FOO.ZIP", "Old game"}},
       ""},
      {"a tail with quoted initials",
       {"SS> " + middle("12", "Utilities"), "SS> " + foo, "SS> wrapped", "Three"},
       {{12, 0, 0, "FOO.ZIP", "Three"}},
       ""},
      {"a tail and no answer: the next file line",
       {" T> " + middle("12", "Utilities"), " T> " + foo, " T> wrapped", " T> " + bar, "Two"},
       {{12, 0, 0, "BAR.ZIP", "Two"}},
       "\nNo answer for FOO.ZIP - left as it is"},
      {"a file line is no tail",
       {" T> " + middle("12", "Utilities"), " T> " + foo, " T> " + bar, "Two"},
       {{12, 0, 0, "BAR.ZIP", "Two"}},
       "\nNo answer for FOO.ZIP - left as it is"},
      {"an area header is no tail",
       {" T> " + middle("12", "Utilities"), " T> " + foo, " T> " + middle("7", "Games"), " T> " + bar, "Two"},
       {{7, 0, 0, "BAR.ZIP", "Two"}},
       "\nNo answer for FOO.ZIP - left as it is"},
      {"an empty quoted line is no tail",
       {" T> " + middle("12", "Utilities"), " T> " + foo, " T>", "Typed below", " T> " + bar, "Two"},
       {{12, 0, 0, "BAR.ZIP", "Two"}},
       "\nNo answer for FOO.ZIP - left as it is"},
      {"only one line is a tail, and a second one is no file line either",
       {" T> " + middle("12", "Utilities"), " T> " + foo, " T> wrapped", " T> twice", "Four"},
       {},
       "\nNo answer for FOO.ZIP - left as it is"},
      {"an unquoted line below an unquoted file line is its answer",
       {middle("12", "Utilities"), foo, "line that the editor wrapped"},
       {{12, 0, 0, "FOO.ZIP", "line that the editor wrapped"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CapturedConsole console;
    expect_entries(parse_lines(c.lines), c.want);
    EXPECT_EQ(console.out(), c.console);
  }
}

// Under a quoted file line the answer stands directly: a greeting or a
// signature behind an empty line, or behind one more quoted line, is none.
TEST(ReplyParser, InAQuotedReplyTheAnswerStandsDirectlyUnderItsFileLine) {
  const std::string foo = "FOO.ZIP         12345 01-01-95 No description";
  const std::string bar = "BAR.ZIP          4711 02-02-94 No description";
  struct Case {
    const char* label;
    std::vector<std::string> lines;
    std::vector<Want> want;
    std::string console;
  };
  // The empty line closes the wait for BAR.ZIP, so "Thanks for the report," does not become the
  // description of a file. The last case has the same gap in an unquoted reply, where blank lines
  // between a file line and its answer carry no meaning.
  const std::vector<Case> cases = {
      {"a greeting behind an empty line at the end",
       {" T> " + middle("12", "Utilities"), " T> " + foo, "A tool", " T> " + bar, "", "Thanks for the report,",
        "Sam"},
       {{12, 0, 0, "FOO.ZIP", "A tool"}},
       "\nNo answer for BAR.ZIP - left as it is"},
      {"an empty quoted line between",
       {" > " + middle("12", "Utilities"), " > " + foo, " >", "Typed below the quote", " > " + bar, "Two"},
       {{12, 0, 0, "BAR.ZIP", "Two"}},
       "\nNo answer for FOO.ZIP - left as it is"},
      {"an unquoted reply still passes over empty lines",
       {middle("12", "Utilities"), foo, "", "One"},
       {{12, 0, 0, "FOO.ZIP", "One"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CapturedConsole console;
    expect_entries(parse_lines(c.lines), c.want);
    EXPECT_EQ(console.out(), c.console);
  }
}

TEST(ReplyParser, RepliesOfQuoteMarksOnlyGiveNothing) {
  CapturedConsole console;
  EXPECT_TRUE(parse_lines({">", " >> >", "T>", " > T> >", ">>>>>>>>>>>>>>>>>>>>", "\xBA"}).empty());
  EXPECT_EQ(parse_lines({middle("1", "One"), ">", "T> >", "FOO.ZIP 1 01-01-95 x", " >> ", "Answer"}).size(), 1u);
  EXPECT_EQ(console.out(), "");
}

TEST(ReplyParser, ShortMiddleLineKeepsThePreviousArea) {
  expect_entries(parse_lines({middle("12", "Utilities"), "FOO.ZIP 1 01-01-95 x", "one", "\xBA Area 99", "BAR.ZIP 2 01-01-95 x", "two"}),
                 {{12, 0, 0, "FOO.ZIP", "one"}, {12, 0, 0, "BAR.ZIP", "two"}});
  // Sixteen characters behind the label's word carry a number; fifteen do not.
  expect_entries(parse_lines({"\xBA Area-Number 015", "A.ZIP 1 01-01-95 x", "a", "\xBA Area-Number  16X", "B.ZIP 1 01-01-95 x", "b"}),
                 {{0, 0, 0, "A.ZIP", "a"}, {16, 0, 0, "B.ZIP", "b"}});
}

// Behind the last answer: a line that holds a file line's columns is paired
// with the next line like any other, and one left without an answer at the
// very end is dropped; a greeting or a signature holds none and is passed over.
TEST(ReplyParser, LinesBehindTheLastAnswerArePairedAndAFinalUnansweredLineIsDropped) {
  std::vector<std::string> lines = example_reply();
  lines.push_back("Regards, the Sysop");
  lines.push_back("LATE.ZIP          1 05-05-95 No description");
  lines.push_back("--- GoldED 2.50");
  lines.push_back(" * Origin: The Board (2:241/123)");
  lines.push_back("LAST.ZIP          1 05-05-95 No description");
  std::vector<Want> want = kExampleEntries;
  want.push_back({12, 0, 0, "LATE.ZIP", "--- GoldED 2.50"});
  CapturedConsole console;
  expect_entries(parse_lines(lines), want);
  EXPECT_EQ(console.out(), "\nNo answer for LAST.ZIP - left as it is");
}

TEST(ReplyParser, PassesOverControlLinesEmptyLinesAndDoubleLineStubs) {
  expect_entries(parse_lines({middle("12", "Utilities"), "FOO.ZIP 1 01-01-95 x", "\x01" "FMPT 3", "", "  >  ", "\xBA   ",
                              " > \xBA", "Answer"}),
                 {{12, 0, 0, "FOO.ZIP", "Answer"}});
  // A control byte behind a blank is no control line.
  expect_entries(parse_lines({middle("12", "Utilities"), "FOO.ZIP 1 01-01-95 x", " \x01NOT A KLUDGE"}),
                 {{12, 0, 0, "FOO.ZIP", "\x01NOT A KLUDGE"}});
}

TEST(ReplyParser, LinesBeforeTheFirstAreaAreIgnored) {
  expect_entries(parse_lines({"FOO.ZIP 1 old", "An answer?", middle("5", "Misc"), "BAR.ZIP 2 01-01-95 x", "b"}),
                 {{5, 0, 0, "BAR.ZIP", "b"}});
}

TEST(ReplyParser, KeepsLongNamesAnswersAndAreaTextsWhole) {
  std::string long_answer(200, 'd');
  std::string long_name = "AVERYLONGNAME.ZIP";
  std::string long_area(120, 'a');
  EntryList got = parse_lines({middle("12", long_area), long_name + " 1 01-01-95 old", long_answer});
  expect_entries(got, {{12, 0, 0, long_name, long_answer}});
  EXPECT_EQ(got.front().area_name, long_area + "          \xBA");
}

TEST(SkipChars, PassesOverTheBoxInUtf8AsInCodePage437) {
  EXPECT_EQ(skip_chars(utf8_box(kTop)), "");
  EXPECT_EQ(skip_chars(" > " + utf8_box(kBottom)), "");
  EXPECT_EQ(skip_chars(" T> " + utf8_box("\xBA Area")), "\u2551 Area");
  EXPECT_EQ(skip_chars("\u2500\u00FC"), "\u00FC");  // a letter behind the line stays
  // In a UTF-8 reply the box bytes of code page 437 are parts of letters.
  EXPECT_EQ(skip_chars(" > \u2500\u0414\u0420", true), "\u0414\u0420");
  EXPECT_EQ(skip_chars(" > \u0414\u0420"), std::string("\u0414\u0420").substr(1));
}

TEST(ReplyParser, ReadsTheReplyInTheSetOfItsChrsLine) {
  std::vector<std::string> lines = example_reply();
  // The prefix goes onto typed lines as well; the answers are overwritten below without it, since
  // a quoted one would pass for a wrapped tail.
  for (std::string& l : lines) l = " > " + utf8_box(l);
  // The literal is split because C is a hex digit and would otherwise be read into the escape. The
  // inserted line moves each line of the example down by one, so FOO.ZIP's answer, ninth when
  // counted from zero, is now at index 10.
  lines.insert(lines.begin(), "\x01" "CHRS: UTF-8 4");
  lines[10] = "Gr\u00FC\u00DFe \u20AC";  // FOO.ZIP's answer, typed without quote
  lines[12] = "$MOVE 7,Sch\u00F6n";        // BAR.ARC's
  lines[14] = "$KILL";                       // OLD.ZIP's
  ReplyParser parser(Charset::CP437);
  for (const auto& l : lines) parser.line(l + "\n");
  EntryList got = parser.finish();
  // The umlaut and the sharp s have places in code page 437, 0x81 and 0xE1. The euro sign has none
  // and becomes '?'.
  expect_entries(got, {{12, 0, 0, "FOO.ZIP", "Gr\x81\xE1" "e ?"}, {12, 7, 0, "BAR.ARC", "Sch\x94n"}, {12, 0, 1, "OLD.ZIP", ""}});
  // expect_entries may have returned early on a wrong size without ending this test, so the size
  // is checked again before the first two entries are read.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got.front().unmapped, " (1 character not in CP437 written as '?')");
  // The count of unmapped characters belongs to one entry: the o with diaeresis in BAR.ARC's text
  // maps to 0x94, and FOO.ZIP's loss does not carry over.
  EXPECT_EQ(std::next(got.begin())->unmapped, "");
}

TEST(ReplyParser, WithoutChrsLineAndWithAnUnknownOneTheReplyIsCodePage437) {
  for (const char* kludge : {"\x01PID: x", "\x01" "CHRS: IBMPC 2", "\x01" "CHRS: KOI8-R 2"}) {
    SCOPED_TRACE(kludge);
    RecordedOutcomes outcomes;
    ReplyParser parser(Charset::Utf8, {}, outcomes);
    for (const std::string& l : {std::string(kludge), middle("12", "Utilities"),
                                 std::string("FOO.ZIP 1 01-01-95 x"), std::string("F\x81r \xAB")})
      parser.line(l + "\n");
    expect_entries(parser.finish(), {{12, 0, 0, "FOO.ZIP", "F\u00FCr \u00BD"}});
    std::vector<OutcomeRecord> want;
    if (std::string(kludge).find("KOI8") != std::string::npos)
      want.push_back({.kind = OutcomeKind::ReplyCharsetUnknown, .name = "KOI8-R"});
    EXPECT_EQ(outcomes.records, want);
  }
}

TEST(ReplyParser, StartsAfreshAfterFinish) {
  ReplyParser parser;
  parser.line(middle("12", "Utilities") + "\n");
  parser.line("FOO.ZIP 1 01-01-95 x\n");
  EXPECT_TRUE(parser.finish().empty());
  parser.line("BAR.ZIP 1 01-01-95 x\n");
  parser.line("b\n");
  EXPECT_TRUE(parser.finish().empty());
}

std::string joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string s;
  // The last line gets its end as well, so a body built here does not stop in the middle of a
  // line.
  for (const auto& l : lines) s += l + end;
  return s;
}

// A file line of the report: its name (long or in quotes too) and a
// description column. A list of all files keeps the description in column
// 31, whatever its generator writes before it; a report made from the areas
// writes name, size and date, and a long name moves the columns behind it.
TEST(HoldsFileLine, ANameAndADescriptionColumn) {
  auto at_31 = [](std::string head, const std::string& description) {
    head.resize(31, ' ');
    return head + description;
  };
  const std::pair<std::string, bool> cases[] = {
      {"NEWUTIL.ZIP     48213 11-03-95 No description", true},
      {at_31("NEWUTIL.ZIP  48k  3 Nov 1995", "No description"), true},
      {at_31("NEWUTIL.ZIP", "[3] No description"), true},
      {at_31("FOO.ZIP\t1", "x"), true},
      {"GONE.ZIP      missing          No description", true},
      {"AVERYLONGFILENAME.ZIP    48213 11-03-95 No description", true},
      {"AVERYLONGFILENAME.ZIP  missing          No description", true},
      {"AVERYLONGNAME.ISO 1234567k 11-03-95 No description", true},
      {"\"My Long File.zip\"    48213 11-03-95 No description", true},
      {at_31("\"My File.zip\"", "No description"), true},
      {"PKZIP204.EXE   202574 02-01-93", true},  // a whole area's file without a description
      {"A.ZIP 1 01-01-95 x", true},
      // No description column: the sysop's own text, a line of other mail.
      {"FOO.ZIP 1", false},
      {"FOO.ZIP 1 old", false},
      {"files.bbs", false},
      {"A fine utility", false},
      {"Regards, the Sysop", false},
      {"\"My File.zip 48213 11-03-95 unclosed quote", false},
      {at_31("NEWUTIL.ZIP", " two blanks before it"), false},
      {"Thanks for the report, I'll have a look at the rest of them tomorrow", false},
      {at_31("A", "") , false},
      {"", false},
  };
  for (const auto& [text, holds] : cases) EXPECT_EQ(holds_file_line(text), holds) << text;
}

// The sysop's other mail quoted below the report, in its writer's initials,
// is no part of the report: none of its lines is a file line, and a line
// typed below it answers nothing.
TEST(ReplyParser, QuotedOtherMailBelowTheReportIsNoFileLine) {
  const std::vector<std::string> utf8_lines = {
      "\x01MSGID: 2:5020/1.7 5f3a0b12",
      "\x01PID: GED+LNX 1.1.5",
      "\x01TZUTC: 0300",
      "Hello Tarnel!",
      "",
      " T> " + kTop,
      " T> " + middle("12", "Utilities"),
      " T> " + kBottom,
      " T> NEWUTIL.ZIP     48213 11-03-95 No description",
      "\u041D\u043E\u0432\u0430\u044F \u0443\u0442\u0438\u043B\u0438\u0442\u0430",  // Новая утилита
      " T> TOOLBOX.ZIP     30110 11-14-95 No description",
      "$KILL",
      "",
      "\u041A\u0441\u0442\u0430\u0442\u0438, \u043F\u043E \u043F\u043E\u0432\u043E\u0434\u0443 "
      "\u0442\u0432\u043E\u0435\u0433\u043E \u043F\u0438\u0441\u044C\u043C\u0430:",  // Кстати, по поводу твоего письма:
      "",
      " KP> \u041A\u0441\u0442\u0430\u0442\u0438 \u0434\u0430, \u044F \u0442\u043E\u0436\u0435 "
      "\u0437\u0430\u043C\u0435\u0442\u0438\u043B, \u0447\u0442\u043E \u0444\u0430\u0439\u043B\u044D\u0445\u0438 "
      "\u043F\u0440\u0438\u0445\u043E\u0434\u044F\u0442 \u0431\u0435\u0437 \u043E\u043F\u0438\u0441\u0430\u043D\u0438\u0439",
      " KP> FILES.ZIP       4711 12-01-95 \u043E\u0442 \u043C\u043E\u0434\u0435\u0440\u0430\u0442\u043E\u0440\u0430",
      " KP> \u041C\u043E\u0436\u0435\u0442 \u0431\u044B\u0442\u044C, \u0441\u0442\u043E\u0438\u0442 "
      "\u043D\u0430\u043F\u0438\u0441\u0430\u0442\u044C \u043C\u043E\u0434\u0435\u0440\u0430\u0442\u043E\u0440\u0443?",
      "\u0414\u0443\u043C\u0430\u044E, \u0441\u0442\u043E\u0438\u0442.",  // Думаю, стоит.
      "",
      "--- GoldED+/LNX 1.1.5",
      " * Origin: Kirill's Point (2:5020/1.7)",
  };
  struct Set {
    Charset charset;
    const char* chrs;
  } sets[] = {{Charset::CP866, "\x01" "CHRS: CP866 2"}, {Charset::Utf8, "\x01" "CHRS: UTF-8 4"}};
  for (const Set& set : sets) {
    SCOPED_TRACE(set.chrs + 1);
    Converter to_reply(Charset::Utf8, set.charset);
    ReplyParser parser(Charset::CP866);
    parser.line(std::string(set.chrs) + "\n");
    for (std::size_t n = 0; n < utf8_lines.size(); ++n) {
      const std::string& l = utf8_lines[n];
      // The box lines (the sixth to the eighth) are drawn in code page 437
      // bytes, which code page 866 shares.
      const bool box = n >= 5 && n <= 7;
      std::size_t unmapped = 0;
      std::string line = box ? (set.charset == Charset::Utf8 ? utf8_box(l) : l) : to_reply.convert(l, unmapped);
      ASSERT_EQ(unmapped, 0u) << l;
      parser.line(line + "\n");
    }
    CapturedConsole console;
    EntryList got = parser.finish();
    expect_entries(got, {{12, 0, 0, "NEWUTIL.ZIP", "\x8D\xAE\xA2\xA0\xEF \xE3\xE2\xA8\xAB\xA8\xE2\xA0"},
                         {12, 0, 1, "TOOLBOX.ZIP", ""}});
    EXPECT_EQ(console.out(), "");
    EXPECT_TRUE(parser.notes().unanswered.empty());
    EXPECT_TRUE(parser.notes().refused.empty());
  }
}

// A file line stands behind the quote prefix of its area's box; a line of
// the report's form behind another prefix is somebody else's quote.
TEST(ReplyParser, AFileLineHasItsBoxsQuotePrefix) {
  const std::string foo = "FOO.ZIP         12345 01-01-95 No description";
  struct Case {
    const char* box;
    const char* file;
    bool taken;
  } cases[] = {
      {" T> ", " T> ", true},   {" T> ", "T>", true},    {" > ", " > ", true}, {"", "", true},
      {" T> ", " KP> ", false}, {" > ", " >> ", false},  {" > ", "", false},   {"", " > ", false},
      {" T> ", " > ", false},   {" > T> ", " T> ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("box '") + c.box + "', file line '" + c.file + "'");
    CapturedConsole console;
    EntryList got = parse_lines({c.box + middle("12", "Utilities"), c.file + foo, "A fine utility"});
    if (c.taken)
      expect_entries(got, {{12, 0, 0, "FOO.ZIP", "A fine utility"}});
    else
      EXPECT_TRUE(got.empty());
    EXPECT_EQ(console.out(), "");
  }
}

// The console shows a name in the reply's set, put into the board's.
TEST(ReplyParser, ShowsANameInTheRepliesCharacterSet) {
  RecordedOutcomes outcomes;
  ReplyParser parser(Charset::CP866, {}, outcomes);
  for (const std::string& l : {std::string("\x01" "CHRS: UTF-8 4"), " > " + middle("12", "Utilities"),
                               std::string(" > \u0414\u0420\u0410\u0419\u0412\u0415\u0420.ZIP  12345 01-01-95 x"),
                               std::string(" > BAR.ZIP         12345 01-01-95 x"), std::string("Bar")})
    parser.line(l + "\n");
  expect_entries(parser.finish(), {{12, 0, 0, "BAR.ZIP", "Bar"}});
  EXPECT_EQ(outcomes.records, (std::vector<OutcomeRecord>{{.kind = OutcomeKind::AnswerLeft,
                                                          .reason = OutcomeReason::NoAnswer,
                                                          .area = 12,
                                                          .name = "\x84\x90\x80\x89\x82\x85\x90.ZIP",
                                                          .charset = Charset::CP866}}));
  EXPECT_EQ(parser.notes().unanswered,
            std::vector<std::string>{"No answer for \x84\x90\x80\x89\x82\x85\x90.ZIP - left as it is"});
}

// The set a reply's CHRS line names is told, for its receipt; the next
// reply the parser reads starts without it.
TEST(ReplyParser, TellsTheSetTheReplyNamed) {
  ReplyParser parser;
  EXPECT_FALSE(parser.named_charset());
  parser.line("\x01" "CHRS: UTF-8 4\n");
  EXPECT_EQ(parser.named_charset(), Charset::Utf8);
  parser.finish();
  EXPECT_FALSE(parser.named_charset());
  parser.line("\x01" "CHRS: KOI8-R 2\n");  // not known: read as code page 437
  EXPECT_EQ(parser.named_charset(), Charset::CP437);
}

// A name with a control byte is refused, shown with the byte written out; no
// byte of a name makes two lines of a reply's file line.
TEST(ParseReplyText, ANameWithAControlByteIsRefusedShownEscaped) {
  std::vector<int> bytes;
  for (int b = 0x01; b <= 0x1F; ++b) bytes.push_back(b);
  bytes.push_back(0x7F);
  for (int b : bytes) {
    SCOPED_TRACE(b);
    const std::string name = "FOO" + std::string(1, char(b)) + "X.ZIP";
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", b);
    std::string shown = std::string("FOO") + (b == '\n' ? "\\n" : b == '\r' ? "\\r" : b == '\t' ? "\\t" : hex) + "X.ZIP";
    std::string body = joined({" > " + kTop, " > " + middle("12", "Utilities"), " > " + kBottom,
                               " > " + name + "   12345 01-01-95 No description", "New text",
                               " > BAR.ZIP         12345 01-01-95 No description", "Bar text"},
                              "\r\n");
    TempDir dir;
    write_file(dir / "5.MSG", body);
    host::TextReader reader;
    ASSERT_TRUE(reader.open(dir / "5.MSG", host::TextReader::Rules::Message));
    CapturedConsole console;
    ParsedReply parsed = parse_reply_text(reader, Charset::CP437, "C:\\FD\\NETMAIL\\5.MSG", said());
    EXPECT_FALSE(parsed.stop);
    const EntryList& got = parsed.work;
    const ReplyNotes& notes = parsed.notes;
    for (const file_entry& e : got) {
      EXPECT_EQ(e.name.find_first_of(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f"
                                                 "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x7f")),
                std::string::npos);
    }
    EXPECT_EQ(console.out().find('\x1b'), std::string::npos);
    if (b == '\n' || b == '\r') {
      // The line ends behind FOO: that piece and the rest are no file lines.
      expect_entries(got, {{12, 0, 0, "BAR.ZIP", "Bar text"}});
      EXPECT_EQ(console.out(), "");
    } else if (b == 0x1A) {
      // The end of the text.
      EXPECT_TRUE(got.empty());
    } else if (b == '\t') {
      // The column separator of a list: the name FOO ends there, and what
      // follows it is no size and date, nor a description in column 31.
      expect_entries(got, {{12, 0, 0, "BAR.ZIP", "Bar text"}});
      EXPECT_EQ(console.out(), "");
    } else {
      expect_entries(got, {{12, 0, 0, "BAR.ZIP", "Bar text"}});
      const std::string line = "Reply C:\\FD\\NETMAIL\\5.MSG: file name '" + shown +
                               "' in area 12 holds a control byte - left as it is";
      EXPECT_EQ(console.out(), "\n" + line);
      EXPECT_EQ(notes.refused, std::vector<std::string>{line});
    }
  }
}

// Without the reply's name (a parser fed line by line) the refusal names the file alone.
TEST(ReplyParser, RefusesANameWithAControlByteAlsoWithoutTheRepliesName) {
  RecordedOutcomes outcomes;
  ReplyParser parser({}, {}, outcomes);
  for (const std::string& l : {middle("12", "Utilities"), std::string("FOO\x1b.ZIP      1 01-01-95 x"),
                               std::string("$KILL")})
    parser.line(l + "\n");
  EXPECT_TRUE(parser.finish().empty());
  EXPECT_EQ(parser.notes().refused,
            std::vector<std::string>{"File name 'FOO\\x1b.ZIP' in area 12 holds a control byte - left as it is"});
  EXPECT_EQ(outcomes.records, (std::vector<OutcomeRecord>{{.kind = OutcomeKind::AnswerLeft,
                                                          .reason = OutcomeReason::NameHasControlByte,
                                                          .area = 12,
                                                          .name = "FOO\\x1b.ZIP"}}));
}

// ---------------------------------------------------------------- reading the body

EntryList parse_file(const std::string& contents, std::uint64_t offset = 0) {
  TempDir dir;
  write_file(dir / "1.MSG", contents);
  host::TextReader body;
  EXPECT_TRUE(body.open(dir / "1.MSG", host::TextReader::Rules::Message, offset));
  ParsedReply parsed = parse_reply_text(body, {}, {}, said());
  EXPECT_FALSE(parsed.stop) << parsed.stop;
  return std::move(parsed.work);
}

TEST(ParseReplyText, ReadsBodiesWithAnyOfTheThreeLineEnds) {
  for (const char* end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    // The 190 bytes in front have no line end. If the offset were ignored they would run into the
    // first control line, which would then no longer begin with 0x01.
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
    // These two lines would form one more pair if reading went on behind the end byte.
    body += "LATE.ZIP\r\nafter the end\r\n";
    expect_entries(parse_file(body), {kExampleEntries[0], kExampleEntries[1]});
  }
}

TEST(ParseReplyText, ReadsLongLinesWhole) {
  // A 300-character answer between two answered files is one description.
  const std::string answer = "A long answer " + std::string(286, 'x');
  expect_entries(parse_file(joined({middle("12", "Utilities"), "FOO.ZIP 1 01-01-95 x", "First", "BAR.ZIP 2 01-01-95 x", answer,
                                    "BAZ.ZIP 3 01-01-95 x", "$KILL"},
                                   "\r\n")),
                 {{12, 0, 0, "FOO.ZIP", "First"}, {12, 0, 0, "BAR.ZIP", answer}, {12, 0, 1, "BAZ.ZIP", ""}});

  // Lines of 10 MB: an answer, and a file line that nothing answers. Each is
  // read up to 64 KB, the first named; the answer is cut at its last blank
  // within 4096 characters, and the file line, its size and date behind the
  // cut, is no file line any more.
  const std::string ten_mb_answer = "Big " + std::string(10 << 20, 'y');
  const std::string ten_mb_name(10 << 20, 'N');
  CapturedConsole console;
  expect_entries(parse_file(joined({middle("12", "Utilities"), "FOO.ZIP 1 01-01-95 x", ten_mb_answer, ten_mb_name + " 1 01-01-95 x",
                                    middle("13", "Other")},
                                   "\r")),
                 {{12, 0, 0, "FOO.ZIP", "Big"}});
  EXPECT_EQ(console.out(), "\nLine 3 of the reply is longer than 64 KB - cut there, its rest passed over\n"
                           "\nDescription of FOO.ZIP in area 12 is longer than 4096 characters - cut at a word\n");
}

// An answer of 150 KB in words: cut where the line is cut, then at a word.
TEST(ParseReplyText, ALongAnswerIsCutAtAWordAndSaid) {
  std::string answer, want;
  for (int i = 0; i < 30000; ++i) answer += i ? " word" : "word";
  for (int i = 0; i < 819; ++i) want += i ? " word" : "word";  // 4094 characters, the most within 4096
  TempDir dir;
  write_file(dir / "1.MSG", joined({middle("12", "Utilities"), "FOO.ZIP 1 01-01-95 x", answer, "BAR.ZIP 2 01-01-95 x",
                                    "Short"},
                                   "\r\n"));
  host::TextReader body;
  ASSERT_TRUE(body.open(dir / "1.MSG", host::TextReader::Rules::Message));
  CapturedConsole console;
  RecordedOutcomes outcomes;
  expect_entries(parse_reply_text(body, Charset::CP437, "C:\\Fd\\Netmail\\1.Msg", outcomes).work,
                 {{12, 0, 0, "FOO.ZIP", want}, {12, 0, 0, "BAR.ZIP", "Short"}});
  EXPECT_EQ(console.out(),
            "\nLine 3 of C:\\Fd\\Netmail\\1.Msg is longer than 64 KB - cut there, its rest passed over\n");
  EXPECT_EQ(outcomes.records, (std::vector<OutcomeRecord>{{.kind = OutcomeKind::DescriptionCut,
                                                          .area = 12,
                                                          .name = "FOO.ZIP",
                                                          .count = 4096}}));
}

// Half a reply must not be applied: a text that cannot be read through
// stops the run, named when the reply is, and gives no work.
TEST(ParseReplyText, ATextThatCannotBeReadThroughStops) {
  TempDir dir;
  write_file(dir / "1.MSG", joined(example_reply(), "\r\n"));
  for (const std::string shown : {"C:\\Fd\\Netmail\\1.Msg", ""}) {
    SCOPED_TRACE(shown);
    host::TextReader body;
    ReadFault fault(dir / "1.MSG", 40);
    ASSERT_TRUE(body.open(dir / "1.MSG", host::TextReader::Rules::Message));
    CapturedConsole console;
    const ParsedReply parsed = parse_reply_text(body, Charset::CP437, shown);
    EXPECT_EQ(parsed.stop, (Stop{StopReason::ReplyTextNotRead, shown, EIO}));
    EXPECT_TRUE(parsed.work.empty());
    EXPECT_GT(fault.hits(), 0);
  }
}

TEST(ParseReplyText, OddBodiesGiveNoEntries) {
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += "Just chatting, no area box here at all.\r\n";
  std::string binary;
  for (int i = 0; i < 4096; ++i) {
    // 37 and 255 share no factor, so 255 steps visit each value from 1 to 255 once, and 4096 steps
    // go round sixteen times. 0x1A is replaced because it would end the text early, 0xBA because
    // it could open an area.
    int b = 1 + (i * 37) % 255;  // every byte but the text's two ends and the box's double line
    binary += char(b == 0xBA || b == 0x1A ? 'A' : b);
  }
  std::string controls = joined({"\x01MSGID: 1:2/3 4", "\x01PID: x", "\x01" "FLAGS DIR"}, "\r");
  for (const std::string& body : {std::string(), megabyte, binary, controls}) EXPECT_TRUE(parse_file(body).empty());
}

// A reply of 100 MB in one line, the report's lines run together: read in
// pieces it would give an entry for every other piece.
TEST(ParseReplyText, AHundredMegabyteLineIsOneLine) {
  std::string line = middle("12", "Utilities") + " ";
  const std::string report_line = "NEWUTIL.ZIP     48213 11-03-95 No description $MOVE 3,A tool ";
  line.reserve((100u << 20) + report_line.size());
  while (line.size() < (100u << 20)) line += report_line;
  TempDir dir;
  write_file(dir / "1.MSG", line);
  line = std::string();
  host::TextReader body;
  ASSERT_TRUE(body.open(dir / "1.MSG", host::TextReader::Rules::Message));
  CapturedConsole console;
  EXPECT_TRUE(parse_reply_text(body).work.empty());
  EXPECT_EQ(console.out(), "\nLine 1 of the reply is longer than 64 KB - cut there, its rest passed over\n");
}

}  // namespace

namespace {

// Names as a Linux area holds them: long ones, with blanks and quotes, in
// UTF-8; a quoted name is read without its quotes, a doubled quote as one.
TEST(ReplyParser, TakesEveryNameAnAreaHoldsAndUnquotesAQuotedOne) {
  const struct {
    std::string quoted, name;
  } cases[] = {
      {"unanswered.zip", "unanswered.zip"},
      {"TEMPERATURE_SYSTEM.INO", "TEMPERATURE_SYSTEM.INO"},
      {"na\xC3\xAFve\xE2\x80\x93x.txt", "na\xC3\xAFve\xE2\x80\x93x.txt"},
      {"\"my file.zip\"", "my file.zip"},
      {"\"a\"\"b.zip\"", "a\"b.zip"},
      {"\"_config.yml\"", "_config.yml"},
      {std::string(255, 'n'), std::string(255, 'n')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    ReplyParser parser(Charset::Utf8);
    for (const std::string& l : {std::string("\x01" "CHRS: UTF-8 4"), " > " + middle("12", "Utilities"),
                                 " > " + c.quoted + "     48213 12-20-26 No description", std::string("An answer")})
      parser.line(l + "\n");
    expect_entries(parser.finish(), {{12, 0, 0, c.name, "An answer"}});
  }
}

// The sysop's editor wraps a quoted line of more than 79 columns: a quoted
// name cut inside its quotes is joined with its quoted tail, and the answer
// below the tail counts.
TEST(ReplyParser, AQuotedNameTheEditorWrappedIsJoinedWithItsTail) {
  const std::string name = "long name " + std::string(190, 'n');  // 200 bytes
  const std::string line = " > \"" + name + "\"     48213 12-20-26 No description";
  std::vector<std::string> lines = {" > " + middle("12", "Utilities")};
  lines.push_back(line.substr(0, 79));
  for (std::size_t at = 79; at < line.size(); at += 75) lines.push_back(" > " + line.substr(at, 75));
  lines.push_back("Described at last");
  lines.push_back(" > OTHER.ZIP     1 12-20-26 No description");
  lines.push_back("Other");
  expect_entries(parse_lines(lines), {{12, 0, 0, name, "Described at last"}, {12, 0, 0, "OTHER.ZIP", "Other"}});
}

// A long name without quotes that fills the editor's line alone: the editor
// broke the line at the blank behind it and dropped the blank.
TEST(ReplyParser, ALongNameAloneOnItsLineTakesItsFieldsFromTheNext) {
  const std::string name = std::string(74, 'n') + ".zip";  // 78 bytes
  expect_entries(parse_lines({" > " + middle("12", "Utilities"), " > " + name, " > 48213 12-20-26 No description",
                              "The answer"}),
                 {{12, 0, 0, name, "The answer"}});
}

// A name is put into the board's set as the answers are, and refused when it
// does not come back the same: it names no file of the area then.
TEST(ReplyParser, ANameIsConvertedBackAndOneThatDoesNotSurviveIsRefused) {
  RecordedOutcomes outcomes;
  ReplyParser parser(Charset::CP437, {}, outcomes);
  for (const std::string& l : {std::string("\x01" "CHRS: UTF-8 4"), " > " + middle("12", "Utilities"),
                               std::string(" > na\xC3\xAFve.txt      1 12-20-26 x"), std::string("Survives"),
                               std::string(" > na\xE2\x80\x93x.txt      1 12-20-26 x"), std::string("Lost")})
    parser.line(l + "\n");
  expect_entries(parser.finish(), {{12, 0, 0, "na\x8Bve.txt", "Survives"}});
  EXPECT_EQ(outcomes.records, (std::vector<OutcomeRecord>{{.kind = OutcomeKind::AnswerLeft,
                                                          .reason = OutcomeReason::NameNotConverted,
                                                          .area = 12,
                                                          .name = "na?x.txt",
                                                          .from_set = Charset::Utf8,
                                                          .into_set = Charset::CP437}}));
  EXPECT_EQ(parser.notes().refused, std::vector<std::string>{"File name 'na?x.txt' in area 12 does not survive the "
                                                             "conversion from UTF-8 into CP437 - left as it is"});
}

// A refusal names the file as the reply spells it, also when its area keeps
// another set than the reply: the name is put into that set only to be
// looked up.
TEST(ReplyParser, ARefusedMoveNamesTheFileAsTheReplySpellsIt) {
  RecordedOutcomes outcomes;
  ReplyParser parser(AreaCharsets(Charset::Utf8, {{12, Charset::CP866}}), {}, outcomes);
  for (const std::string& l : {std::string("\x01" "CHRS: UTF-8 4"), " > " + middle("12", "Utilities"),
                               std::string(" > \u0424\u0430\u0439\u043B.zip      1 12-20-26 x"),
                               std::string("$MOVE abc,desc")})
    parser.line(l + "\n");
  expect_entries(parser.finish(), {});
  EXPECT_EQ(parser.notes().refused,
            std::vector<std::string>{"Cannot read the target area of '$MOVE abc,desc' for \u0424\u0430\u0439\u043B.zip "
                                     "in area 12 - left as it is"});
}

}  // namespace

namespace {

// A line in the form of a report's file line is never typed by the sysop,
// with a long or a quoted name as with a DOS name: it answers no file line.
TEST(ReplyParser, AFileLineOfALongNameIsNoAnswer) {
  CapturedConsole console;
  expect_entries(parse_lines({middle("12", "Utilities"), "unanswered.zip     48213 12-20-26 No description",
                              "TEMPERATURE_SYSTEM.INO      7 12-20-26 No description", "Its answer",
                              "\"my file.zip\"  missing          No description", "Quoted answer"}),
                 {{12, 0, 0, "TEMPERATURE_SYSTEM.INO", "Its answer"}, {12, 0, 0, "my file.zip", "Quoted answer"}});
  EXPECT_EQ(console.out(), "\nNo answer for unanswered.zip - left as it is");
}

}  // namespace
