// SPDX-License-Identifier: GPL-2.0-or-later
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/ascii.h"
#include "host/line_filter.h"
#include "host/text_reader.h"
#include "line_filter_hooks.h"
#include "test_support.h"

namespace {

using Texts = std::vector<std::string_view>;

// Every line of a file as read_line() gives it.
std::vector<std::string> all_lines(const std::string& path) {
  host::TextReader in;
  EXPECT_TRUE(in.open(path));
  std::vector<std::string> out;
  std::string spill;
  std::string_view line;
  while (in.read_line(line, spill, std::string::npos)) out.emplace_back(line);
  return out;
}

// The lines given when every read is preceded by skip_lines().
std::vector<std::string> skimmed_lines(const std::string& path, const Texts& texts) {
  const host::LineFilter filter(texts);
  host::TextReader in;
  EXPECT_TRUE(in.open(path));
  std::vector<std::string> out;
  std::string spill;
  std::string_view line;
  for (;;) {
    in.skip_lines(filter);
    if (!in.read_line(line, spill, std::string::npos)) break;
    out.emplace_back(line);
  }
  return out;
}

bool holds(std::string_view line, std::string_view text) {
  for (std::size_t i = 0; i + text.size() <= line.size(); ++i)
    if (host::ascii::starts_ignoring_case(line.substr(i), text)) return true;
  return false;
}

// A line that a search for `texts` wants: a box line, or one holding a text.
bool wanted(std::string_view line, const Texts& texts) {
  if (!line.empty() && static_cast<unsigned char>(line[0]) >= 0x80) return true;
  for (std::string_view t : texts)
    if (holds(line, t)) return true;
  return false;
}

// Each check is made with the search the processor allows and with the one
// every processor has.
template <class Check>
void on_every_scan(Check check) {
  for (bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide scan" : "base scan");
    host::test_hooks::allow_wide_scan(wide);
    check();
  }
  host::test_hooks::allow_wide_scan(true);
}

// The lines given with skip_lines() are lines of the file in their order,
// and among them every wanted one; the file's lines are all different.
void expect_wanted_lines_given(const std::string& path, const Texts& texts) {
  const std::vector<std::string> all = all_lines(path), got = skimmed_lines(path, texts);
  std::size_t at = 0;
  for (const std::string& line : got) {
    while (at < all.size() && all[at] != line) {
      EXPECT_FALSE(wanted(all[at], texts)) << "passed over: " << testing::PrintToString(all[at]);
      ++at;
    }
    ASSERT_LT(at, all.size()) << "not a line of the file, or out of order: " << testing::PrintToString(line);
    ++at;
  }
  for (; at < all.size(); ++at)
    EXPECT_FALSE(wanted(all[at], texts)) << "passed over at the end: " << testing::PrintToString(all[at]);
}

TEST(LineFilter, PassesOverPlainLinesOnly) {
  on_every_scan([] {
    TempDir t;
    std::string text;
    for (int n = 0; n < 5000; ++n) {
      text += "F" + std::to_string(1000000 + n) + ".ZIP  A program of the board\r\n";
      if (n == 1000) text += "\xBA Area-Number 12 \xBA Tools\r\n";
      if (n == 2500) text += "G.ZIP                          no DESCRIPTION yet\r\n";
      if (n == 4000) text += "H.ZIP                          No desc\r\n";
    }
    write_file(t / "list", text);
    const Texts texts{"No description"};
    expect_wanted_lines_given(t / "list", texts);
    // The plain lines are passed over, but for a few at each refill of the reader's buffer.
    const std::vector<std::string> got = skimmed_lines(t / "list", texts);
    EXPECT_LT(got.size(), 20u);
    EXPECT_NE(std::find(got.begin(), got.end(), "G.ZIP                          no DESCRIPTION yet\n"), got.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), "H.ZIP                          No desc\n"), got.end());
  });
}

// The cases where what the reader makes of the bytes differs from the bytes:
// a CR that ends no line is dropped, Ctrl-Z ends the text, LF alone ends a line.
TEST(LineFilter, JudgesLinesAsTheReaderGivesThem) {
  on_every_scan([] {
    TempDir t;
    const std::string plain(60, 'p');
    const struct Case {
      std::string line;
      bool given;
    } cases[] = {
        {"No desc\rription here", true},        // the text once its CR is dropped
        {"\r\xBA Area-Number 3 \xBA", true},     // a box line behind a dropped CR
        {"ends in LF alone, no desc", false},
        {"NO DESCRIPTION in capitals", true},
        {"nO dEsCrIpTiOn", true},
        {"No-description", false},
        {"No descriptio", false},
        {"\xE2\x95\x91 a box in UTF-8", true},
        {"text \xBA with a box byte inside", false},
    };
    for (const Case& c : cases) {
      const std::string end = c.line.starts_with("ends in LF") ? "\n" : "\r\n";
      std::string text;
      for (int n = 0; n < 50; ++n) text += plain + std::to_string(n) + "\r\n";
      text += c.line + end;
      for (int n = 50; n < 100; ++n) text += plain + std::to_string(n) + "\r\n";
      write_file(t / "list", text);
      const std::vector<std::string> got = skimmed_lines(t / "list", {"No description"});
      std::string given = c.line;
      std::erase(given, '\r');
      EXPECT_EQ(std::find(got.begin(), got.end(), given + "\n") != got.end(), c.given) << testing::PrintToString(c.line);
      expect_wanted_lines_given(t / "list", {"No description"});
    }
    // Ctrl-Z ends the text: nothing behind it is given, however it looks.
    std::string text;
    for (int n = 0; n < 50; ++n) text += plain + std::to_string(n) + "\r\n";
    text += "last\x1A\r\n\xBA Area-Number 1 \xBA\r\nNo description\r\n";
    write_file(t / "list", text);
    const std::vector<std::string> got = skimmed_lines(t / "list", {"No description"});
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "last");
  });
}

// A text or a box line across the edge of the reader's buffer, lines longer
// than the buffer, and texts of one byte or several.
TEST(LineFilter, FindsWhatLiesAcrossTheBufferEdge) {
  on_every_scan([] {
    constexpr std::size_t kBuffer = host::TextReader::kBufferSize;
    TempDir t;
    const std::string plain = "F1234567.ZIP     1001 01-02-95 Release of a program\r\n";
    for (std::size_t shift = 0; shift < 40; ++shift)
      for (const std::string& special : {std::string("X.ZIP No description"), std::string("\xD6\xC4\xC4\xB7"),
                                         std::string(kBuffer + 100, 'L') + "no description"}) {
        if (special.size() > kBuffer && shift % 8 != 0) continue;  // a few of the long ones do
        std::string text;
        int n = 0;
        while (text.size() + plain.size() < kBuffer - 20 + shift) text += std::to_string(n++) + plain;
        text += special + "\r\n";
        for (int k = 0; k < 3000; ++k) text += std::to_string(n++) + plain;
        write_file(t / "list", text);
        SCOPED_TRACE("shift " + std::to_string(shift) + " " + testing::PrintToString(special.substr(0, 20)));
        expect_wanted_lines_given(t / "list", {"No description"});
        const std::vector<std::string> got = skimmed_lines(t / "list", {"No description"});
        EXPECT_NE(std::find(got.begin(), got.end(), special + "\n"), got.end());
      }
  });
}

// Random text full of the bytes that matter, each line told apart by its number.
TEST(LineFilter, KeepsEveryWantedLineOfRandomText) {
  on_every_scan([] {
    const std::string pieces[] = {"a", "b", " ", "N", "o", "n", "O", "d", "D", "-", "--", "\r", "\t",
                                  "\xBA", "\xE2\x95\x91", "No desc", "NO DESC", "x", "\x1A"};
    const std::vector<Texts> searches = {{"No desc"}, {"No desc", "--"}, {"x"}, {}, {"\xBA"}, {"ab"}};
    TempDir t;
    for (unsigned seed = 1; seed <= 12; ++seed) {
      std::mt19937 random(seed);
      std::string text;
      for (int n = 0; text.size() < 300000; ++n) {
        const int length = random() % 50 == 0 ? int(random() % 70000) : int(random() % 90);
        for (int k = 0; k < length; ++k) {
          const std::size_t pick = random() % 400;
          // Mostly plain bytes; now and then one of the pieces, rarely Ctrl-Z.
          if (pick < 18) text += pieces[pick];
          else if (pick == 18 && random() % 20 == 0) text += pieces[18];
          else text += char('e' + pick % 10);
        }
        text += "#" + std::to_string(n) + (random() % 8 == 0 ? "\n" : "\r\n");
      }
      write_file(t / "list", text);
      for (const Texts& texts : searches) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + testing::PrintToString(texts));
        expect_wanted_lines_given(t / "list", texts);
      }
    }
  });
}

// An empty text is in every line: nothing is passed over. Nor under the
// rules that end lines at any line end.
TEST(LineFilter, PassesOverNothingWhereEveryLineCounts) {
  TempDir t;
  std::string text;
  for (int n = 0; n < 2000; ++n) text += "line " + std::to_string(n) + " of plain text\r\n";
  write_file(t / "list", text);
  EXPECT_EQ(skimmed_lines(t / "list", {"x", ""}).size(), 2000u);
  const host::LineFilter filter(Texts{"No desc"});
  host::TextReader in;
  ASSERT_TRUE(in.open(t / "list", host::TextReader::Rules::Lines));
  std::size_t lines = 0;
  std::string spill;
  std::string_view line;
  for (;; ++lines) {
    in.skip_lines(filter);
    if (!in.read_line(line, spill, std::string::npos)) break;
  }
  EXPECT_EQ(lines, 2000u);
}

}  // namespace
