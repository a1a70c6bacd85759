// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/charset.h"

#include <gtest/gtest.h>

#include "captured_console.h"
#include "common/console.h"
#include "terminal_fixture.h"

#include "common/fatal.h"

namespace {

TEST(Charset, NamesAndTheirKludges) {
  struct Case {
    const char* name;
    Charset set;
    const char* kludge;
  } cases[] = {{"CP437", Charset::CP437, ""},
               {"IBMPC", Charset::CP437, ""},
               {"cp850", Charset::CP850, "CHRS: CP850 2"},
               {"CP866", Charset::CP866, "CHRS: CP866 2"},
               {"Latin-1", Charset::Latin1, "CHRS: LATIN-1 2"},
               {"UTF-8", Charset::Utf8, "CHRS: UTF-8 4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(charset_named(c.name), c.set);
    EXPECT_EQ(chrs_kludge(c.set), c.kludge);
  }
  for (const char* other : {"", "UTF8", "LATIN1", "KOI8-R", "CP437 2", "ASCII"})
    EXPECT_EQ(charset_named(other), std::nullopt) << other;
}

TEST(Charset, NameOfACHRSLine) {
  EXPECT_EQ(chrs_name("CHRS: UTF-8 4"), "UTF-8");
  EXPECT_EQ(chrs_name("chrs:   CP866 2\r"), "CP866");
  EXPECT_EQ(chrs_name("CHRS: IBMPC"), "IBMPC");
  EXPECT_EQ(chrs_name("CHRS:"), "");
  EXPECT_EQ(chrs_name("MSGID: 2:241/123 1"), std::nullopt);
  EXPECT_EQ(chrs_name("CHARSET: LATIN-1"), std::nullopt);
}

TEST(Charset, Utf8CheckTakesCharactersSplitBetweenPieces) {
  struct Case {
    const char* text;
    bool valid;
  } cases[] = {{"plain ASCII", true},
               {"Gr\xC3\xBC\xC3\x9F" "e", true},
               {"\xE2\x95\x91 box \xF0\x9F\x98\x80", true},
               {"F\x81r", false},             // code page 437
               {"\xBA Area", false},          // a lone continuation byte
               {"\xC3", false},               // cut short at the end
               {"\xC0\xAF", false},           // an overlong form
               {"\xE0\x80\xAF", false},       // an overlong form of three bytes
               {"\xED\xA0\x80", false},       // a surrogate
               {"\xF4\x90\x80\x80", false}};  // above U+10FFFF
  for (const Case& c : cases) {
    const std::string text = c.text;
    SCOPED_TRACE(text);
    EXPECT_EQ(is_utf8(text), c.valid);
    // Fed one byte at a time, the verdict is the same.
    Utf8Check check;
    for (char b : text) check.feed(std::string_view(&b, 1));
    EXPECT_EQ(check.valid(), c.valid);
  }
}

// Long runs of ASCII around a character, at every place within eight bytes:
// the verdict of the whole text is that of its bytes fed one by one.
TEST(Charset, Utf8CheckSeesEveryByteOfLongAsciiRuns) {
  const std::string marks[] = {"\xC3\xBC", "\xE2\x95\x91", "\xF0\x9F\x98\x80", "\x81", "\xC3", "\xE2\x95", "\xED\xA0\x80"};
  for (const std::string& mark : marks)
    for (std::size_t before = 0; before < 20; ++before)
      for (std::size_t after : {std::size_t(0), std::size_t(3), std::size_t(17)}) {
        const std::string text = std::string(before, 'a') + mark + std::string(after, 'b');
        SCOPED_TRACE(testing::PrintToString(text));
        Utf8Check bytes;
        for (char b : text) bytes.feed(std::string_view(&b, 1));
        Utf8Check whole;
        whole.feed(text);
        EXPECT_EQ(whole.valid(), bytes.valid());
        EXPECT_EQ(whole.valid(), mark.size() >= 2 && mark != "\xE2\x95" && mark != "\xED\xA0\x80");
        // Split after the lead byte, the character still joins.
        Utf8Check split;
        split.feed(std::string_view(text).substr(0, before + 1));
        split.feed(std::string_view(text).substr(before + 1));
        EXPECT_EQ(split.valid(), bytes.valid());
      }
}

TEST(Charset, ConversionsAndTheCharactersASetLacks) {
  struct Case {
    Charset from, to;
    std::string in, out;
    std::size_t unmapped;
  } cases[] = {
      {Charset::CP437, Charset::Utf8, "F\x81r \xAB \xBA\xC4", "F\u00FCr \u00BD \u2551\u2500", 0},
      {Charset::Utf8, Charset::CP437, "F\u00FCr \u00BD \u2551", "F\x81r \xAB \xBA", 0},
      {Charset::Utf8, Charset::CP437, "5 \u20AC \u2603!", "5 ? ?!", 2},
      // A broken sequence is one character stepped over; one cut short at the end as well.
      {Charset::Utf8, Charset::CP437, "a\xE2\x82 b \xBA c\xC3", "a? b ? c?", 3},
      {Charset::Utf8, Charset::Utf8, "ok \u00FC, bad \xFF.", "ok \u00FC, bad ?.", 1},
      // Above U+10FFFF: no character at all, in either target.
      {Charset::Utf8, Charset::Utf8, "a\xF5\x95\x95\x89" "b\xED\xA0\x80", "a?b?", 2},
      {Charset::Utf8, Charset::CP437, "a\xF5\x95\x95\x89" "b", "a?b", 1},
      {Charset::CP866, Charset::Utf8, "\x8F\xE0\xA8\xA2\xA5\xE2", "\u041F\u0440\u0438\u0432\u0435\u0442", 0},
      {Charset::Utf8, Charset::CP866, "\u041F\u0440\u0438 \u00FC", "\x8F\xE0\xA8 ?", 1},
      {Charset::CP850, Charset::Latin1, "\x81\xD0\xC4", "\xFC\xF0?", 1},
      {Charset::Latin1, Charset::CP437, "\xFC\xF0\xE9", "\x81?\x82", 1},
      {Charset::CP437, Charset::CP437, "\x81\xFF\x01", "\x81\xFF\x01", 0},
      {Charset::CP437, Charset::Utf8, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(charset_name(c.from)) + " -> " + charset_name(c.to) + ": " + c.in);
    Converter convert(c.from, c.to);
    std::size_t unmapped = 99;
    EXPECT_EQ(convert.convert(c.in, unmapped), c.out);
    EXPECT_EQ(unmapped, c.unmapped);
    // The converter is used again for the next text, from a fresh start.
    EXPECT_EQ(convert.convert(c.in, unmapped), c.out);
  }
}

TEST(Charset, NoteOfTheChangeLine) {
  EXPECT_EQ(unmapped_note(0, Charset::CP437), "");
  EXPECT_EQ(unmapped_note(1, Charset::CP437), " (1 character not in CP437 written as '?')");
  EXPECT_EQ(unmapped_note(3, Charset::Latin1), " (3 characters not in LATIN-1 written as '?')");
}

// A text in an area's set reaches the console converted once: as it was
// stored on a UTF-8 console, in code page 437 on any other, '?' for what
// that set lacks; before the console's mode is known, as it is.
TEST(Charset, TextsOnTheConsoleInItsOwnSet) {
  const struct {
    bool utf8;
    Charset set;
    std::string text, shown;
  } cases[] = {
      {true, Charset::Utf8, "\nF\u00FCr \u2013 \u041F", "\nF\u00FCr \u2013 \u041F"},
      {false, Charset::Utf8, "\nF\u00FCr \u2013 \u041F", "\nF\x81r ? ?"},
      {true, Charset::CP866, "\n\x8F \xB0", "\n\u041F \u2591"},
      {false, Charset::CP866, "\n\x8F \xB0", "\n? \xB0"},
      {true, Charset::CP437, "\nF\x81r", "\nF\u00FCr"},
      {false, Charset::CP437, "\nF\x81r", "\nF\x81r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(charset_name(c.set)) + (c.utf8 ? " on UTF-8" : " on code page 437"));
    host::TerminalMode mode;
    mode.utf8 = c.utf8;
    host::fix_terminal_mode(mode);
    CapturedConsole console;
    host::videoinit();
    say_text(c.text, c.set);
    flush_console();
    EXPECT_EQ(console.out(), c.shown);
  }
  host::fix_terminal_mode(std::nullopt);
  CapturedConsole console;
  say_text("\nF\x81r", Charset::CP866);
  EXPECT_EQ(console.out(), "\nF\x81r");
}

}  // namespace
