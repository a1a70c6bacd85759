// SPDX-License-Identifier: GPL-2.0-or-later
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "host/disk.h"
#include "host/raw_file.h"
#include "host/text_reader.h"
#include "read_fault.h"
#include "test_support.h"

namespace {

std::vector<std::string> pieces(const std::string& path, std::size_t max,
                                host::TextReader::Rules rules = host::TextReader::Rules::Dos) {
  host::TextReader r;
  EXPECT_TRUE(r.open(path, rules));
  std::vector<std::string> out;
  std::string p;
  while (r.read_piece(p, max)) out.push_back(p);
  return out;
}

TEST(TextReader, PiecesFollowDosTextRules) {
  TempDir t;
  std::string long_line(150, 'x');
  write_file(t / "a.txt", "one\r\ntwo\r\n" + long_line + "\r\nthree\x1Agone\r\n");
  auto p = pieces(t / "a.txt", 118);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0], "one\n");
  EXPECT_EQ(p[1], "two\n");
  EXPECT_EQ(p[2], std::string(118, 'x'));
  EXPECT_EQ(p[3], std::string(32, 'x') + "\n");
  EXPECT_EQ(p[4], "three");  // Ctrl-Z ends the text
  // CR bytes vanish wherever they stand; a bare CR ends nothing; 0x00 is an ordinary byte.
  write_file(t / "b.txt", std::string("a\rb\r\nc\0d", 8));
  EXPECT_EQ(pieces(t / "b.txt", 254), (std::vector<std::string>{"ab\n", std::string("c\0d", 3)}));
  // Unbounded pieces are whole lines.
  EXPECT_EQ(pieces(t / "a.txt", std::string::npos),
            (std::vector<std::string>{"one\n", "two\n", long_line + "\n", "three"}));
  // A line of exactly the piece size leaves its line feed for the next piece.
  write_file(t / "c.txt", "abcd\n");
  EXPECT_EQ(pieces(t / "c.txt", 4), (std::vector<std::string>{"abcd", "\n"}));
}

TEST(TextReader, MessageRulesEndLinesAtAnyLineEndAndTextAtZero) {
  TempDir t;
  write_file(t / "m", std::string("one\rtwo\r\nthree\nfour\r\r\nfive\0six", 30));
  auto p = pieces(t / "m", 254, host::TextReader::Rules::Message);
  EXPECT_EQ(p, (std::vector<std::string>{"one\n", "two\n", "three\n", "four\n", "\n", "five"}));
}

TEST(TextReader, LinesRulesTakeEveryLineEndAndKeepZeroBytes) {
  using R = host::TextReader::Rules;
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"one\r\ntwo\nthree\rfour", {"one\n", "two\n", "three\n", "four"}},
      {"a\r\r\nb\n\rc\r", {"a\n", "\n", "b\n", "\n", "c\n"}},  // CR CR LF is two lines, LF CR too
      {std::string("x\0y\r\n\0\n", 7), {std::string("x\0y\n", 4), std::string("\0\n", 2)}},
      {"kept\r\n\x1Agone\r\n", {"kept\n"}},
      {"\x1A", {}},
      {"", {}},
  };
  TempDir t;
  for (const Case& c : cases) {
    write_file(t / "files.bbs", c.text);
    EXPECT_EQ(pieces(t / "files.bbs", std::string::npos, R::Lines), c.lines) << testing::PrintToString(c.text);
  }
  // Bounded pieces: a line end right behind a full piece gives a piece of its own, once.
  write_file(t / "files.bbs", "abcd\r\nef\rgh");
  EXPECT_EQ(pieces(t / "files.bbs", 4, R::Lines), (std::vector<std::string>{"abcd", "\n", "ef\n", "gh"}));
}

TEST(TextReader, ALineEndSplitByTheBufferEdgeIsOneLineEnd) {
  using R = host::TextReader::Rules;
  constexpr std::size_t kBuffer = host::TextReader::kBufferSize;
  const std::string first(kBuffer - 1, 'a');
  TempDir t;
  struct Case {
    std::string edge;  // the bytes from the buffer's last one on
    R rules;
    std::vector<std::string> after_first;  // the pieces after the first line
  } cases[] = {
      {"\r\nb\r\n", R::Lines, {"b\n"}},     // CR the last byte of one buffer, LF the first of the next
      {"\r\nb\r\n", R::Message, {"b\n"}},
      {"\rb\r\n", R::Lines, {"b\n"}},        // a bare CR at the edge ends the line all the same
      {"\r\r\nb", R::Lines, {"\n", "b"}},   // CR at the edge, then CR LF: an empty line
      {"\r\nb\r\n", R::Dos, {"b\n"}},
  };
  for (const Case& c : cases) {
    write_file(t / "f", first + c.edge);
    std::vector<std::string> p = pieces(t / "f", std::string::npos, c.rules);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.front(), first + "\n");
    p.erase(p.begin());
    EXPECT_EQ(p, c.after_first) << testing::PrintToString(c.edge);
  }
  // In pieces of 254 the edge falls inside a piece.
  write_file(t / "f", first + "\r\nb");
  std::vector<std::string> p = pieces(t / "f", 254, R::Lines);
  ASSERT_GE(p.size(), 2u);
  EXPECT_EQ(p[p.size() - 2], std::string((kBuffer - 1) % 254, 'a') + "\n");
  EXPECT_EQ(p.back(), "b");
}

// read_line gives read_piece's pieces, whether a line can be given in place
// or not, and the two may be mixed on one reader.
TEST(TextReader, LinesGivenInPlaceAreThePiecesOfTheRules) {
  using R = host::TextReader::Rules;
  constexpr std::size_t kBuffer = host::TextReader::kBufferSize;
  const std::string texts[] = {
      "one\r\ntwo\r\n\r\nthree",
      "abcd\r\nabc\r\nab\r\n",                    // a line of the piece size, one just under
      std::string("a\rb\r\nc\0d\r\n\x1Agone\r\n", 16),  // bare CR, zero byte, Ctrl-Z
      "x\r\r\ny\n\rz\r",
      std::string(kBuffer - 1, 'a') + "\r\nb\r\n",  // CR LF split by the buffer's edge
      std::string(kBuffer - 3, 'a') + "\r\nbb\r\n",  // CR LF the buffer's last two bytes
  };
  TempDir t;
  for (const std::string& text : texts)
    for (R rules : {R::Dos, R::Message, R::Lines})
      for (std::size_t max : {std::size_t(4), std::size_t(254), std::string::npos}) {
        write_file(t / "f", text);
        const std::vector<std::string> want = pieces(t / "f", max, rules);
        for (int mix = 0; mix < 3; ++mix) {  // lines only, then every other read each way
          SCOPED_TRACE(testing::PrintToString(text.substr(0, 20)) + " max " + std::to_string(max) + " mix " +
                       std::to_string(mix));
          host::TextReader in;
          ASSERT_TRUE(in.open(t / "f", rules));
          std::vector<std::string> got;
          std::string spill, piece;
          std::string_view line;
          for (std::size_t n = 0;; ++n) {
            const bool as_line = mix == 0 || (n % 2 == std::size_t(mix - 1));
            if (as_line ? !in.read_line(line, spill, max) : !in.read_piece(piece, max)) break;
            got.emplace_back(as_line ? line : std::string_view(piece));
          }
          EXPECT_EQ(got, want);
        }
      }
  // The common line comes without a copy.
  write_file(t / "f", "FOO.ZIP  A tool\r\n");
  host::TextReader in;
  ASSERT_TRUE(in.open(t / "f"));
  std::string spill;
  std::string_view line;
  ASSERT_TRUE(in.read_line(line, spill, std::string::npos));
  EXPECT_EQ(line, "FOO.ZIP  A tool\n");
  EXPECT_TRUE(spill.empty());
}

TEST(TextReader, AReadFaultFailsTheReadAtItsByte) {
  TempDir t;
  std::string text;
  for (int i = 0; text.size() < 70000; ++i) text += "line " + std::to_string(i) + "\r\n";
  write_file(t / "f", text);
  write_file(t / "other", "other\r\n");
  struct Case {
    std::uint64_t fault;
    std::uint64_t start;  // where the reader opens
    bool fails;
  } cases[] = {{0, 0, true}, {7, 0, true}, {1 << 16, 0, true}, {(1 << 16) + 1, 0, true},
               {300, 100, true}, {50, 100, true}, {text.size(), 0, true}, {text.size() + 1, 0, false}};
  for (const Case& c : cases) {
    ReadFault fault(t / "f", c.fault);
    host::TextReader r;
    ASSERT_TRUE(r.open(t / "f", host::TextReader::Rules::Dos, c.start));
    std::string got, piece;
    while (r.read_piece(piece, 254)) got += piece;
    std::string expected = text.substr(c.start, c.fault > c.start ? c.fault - c.start : 0);
    std::erase(expected, '\r');
    EXPECT_EQ(got, expected) << c.fault;
    EXPECT_EQ(r.failed(), c.fails) << c.fault;
    EXPECT_EQ(fault.hits(), c.fails ? 1 : 0) << c.fault;
    // Other files read as ever.
    EXPECT_EQ(pieces(t / "other", 254), std::vector<std::string>{"other\n"});
  }
  // No fault once it is gone.
  host::TextReader r;
  ASSERT_TRUE(r.open(t / "f"));
  std::string got, piece;
  while (r.read_piece(piece, std::string::npos)) got += piece;
  EXPECT_FALSE(r.failed());
  std::erase(text, '\r');
  EXPECT_EQ(got, text);
}

// Pieces read with a longest line, by read_piece() or read_line(), each
// with whether it was cut.
std::vector<std::pair<std::string, bool>> cut_pieces(const std::string& path, std::size_t longest, std::size_t max,
                                                     host::TextReader::Rules rules, bool in_place) {
  host::TextReader r;
  EXPECT_TRUE(r.open(path, rules));
  r.cut_lines_at(longest);
  std::vector<std::pair<std::string, bool>> out;
  std::string spill;
  std::string_view line;
  while (in_place ? r.read_line(line, spill, max) : r.read_piece(spill, max)) {
    out.emplace_back(in_place ? std::string(line) : spill, r.cut());
  }
  return out;
}

TEST(TextReader, ALineLongerThanTheLongestIsCutAndItsRestPassedOver) {
  using Rules = host::TextReader::Rules;
  using Got = std::vector<std::pair<std::string, bool>>;
  TempDir t;
  const std::string x8(8, 'x'), x9(9, 'x'), x20(20, 'x');
  struct Case {
    const char* what;
    std::string text;
    Rules rules;
    Got want;
  };
  const Case cases[] = {
      {"CR LF lines", "ab\r\n" + x20 + "\r\ncd\r\n", Rules::Dos, {{"ab\n", false}, {x8 + "\n", true}, {"cd\n", false}}},
      {"LF lines", "ab\n" + x20 + "\ncd\n", Rules::Dos, {{"ab\n", false}, {x8 + "\n", true}, {"cd\n", false}}},
      {"exactly the longest", x8 + "\r\n" + x9 + "\r\n", Rules::Dos, {{x8 + "\n", false}, {x8 + "\n", true}}},
      {"CR bytes inside the rest", x9 + "\r\r\rz\r\nok\r\n", Rules::Dos, {{x8 + "\n", true}, {"ok\n", false}}},
      {"the text ends in the rest", "ab\n" + x20, Rules::Dos, {{"ab\n", false}, {x8, true}}},
      {"Ctrl-Z in the rest", x20 + "\x1A" + "gone\n", Rules::Dos, {{x8, true}}},
      {"bare CR ends a message line", x20 + "\rcd\r\n", Rules::Message, {{x8 + "\n", true}, {"cd\n", false}}},
      {"CR LF after the rest is one end", x20 + "\r\n\r\ncd", Rules::Lines,
       {{x8 + "\n", true}, {"\n", false}, {"cd", false}}},
      {"zero in the rest ends a message", x20 + std::string(1, '\0') + "cd\n", Rules::Message, {{x8, true}}},
      {"zero is a byte of Lines", x9 + std::string(1, '\0') + "cd\ne\n", Rules::Lines,
       {{x8 + "\n", true}, {"e\n", false}}},
      // Rests of more than sixteen bytes, passed over sixteen at a time.
      {"a long rest up to a bare CR", std::string(60, 'x') + "\rcd\r\n", Rules::Message,
       {{x8 + "\n", true}, {"cd\n", false}}},
      {"a bare CR in a long rest of DOS text", std::string(60, 'x') + "\r" + x20 + "\ncd\n", Rules::Dos,
       {{x8 + "\n", true}, {"cd\n", false}}},
      {"a zero behind a long rest ends a message", std::string(60, 'x') + std::string(1, '\0') + "cd\n",
       Rules::Message, {{x8, true}}},
      {"zeros of a long rest of Lines", std::string(40, 'x') + std::string(40, '\0') + "\ne\n", Rules::Lines,
       {{x8 + "\n", true}, {"e\n", false}}},
      {"Ctrl-Z behind a long rest", std::string(60, 'x') + "\x1A\ncd\n", Rules::Dos, {{x8, true}}},
  };
  for (const Case& c : cases) {
    write_file(t / "a.txt", c.text);
    for (bool in_place : {false, true}) {
      EXPECT_EQ(cut_pieces(t / "a.txt", 8, std::string::npos, c.rules, in_place), c.want)
          << c.what << (in_place ? " (read_line)" : " (read_piece)");
    }
  }
  // Shorter pieces are the pieces they always were, up to the longest of their line.
  write_file(t / "b.txt", x20 + "\nabcdefgh\nz\n");
  for (bool in_place : {false, true}) {
    EXPECT_EQ(cut_pieces(t / "b.txt", 8, 3, Rules::Dos, in_place),
              (Got{{"xxx", false}, {"xxx", false}, {"xx\n", true}, {"abc", false}, {"def", false}, {"gh\n", false},
                   {"z\n", false}}))
        << in_place;
    EXPECT_EQ(cut_pieces(t / "b.txt", 8, 8, Rules::Dos, in_place),
              (Got{{x8, false}, {"\n", true}, {"abcdefgh", false}, {"\n", false}, {"z\n", false}}))
        << in_place;
  }
  // Without a longest line nothing is cut.
  EXPECT_EQ(cut_pieces(t / "b.txt", 0, std::string::npos, Rules::Dos, true),
            (Got{{x20 + "\n", false}, {"abcdefgh\n", false}, {"z\n", false}}));
}

TEST(TextReader, ALineOfMegabytesIsReadUpToTheLongestAndTheNextLineWhole) {
  TempDir t;
  const std::size_t longest = host::TextReader::kLongestLine;
  // Longer than the reader's buffer, so that the rest is passed over across refills.
  std::string text = "first\r\n" + std::string(3 * host::TextReader::kBufferSize + 17, 'y') + "\r\nlast\r\n";
  write_file(t / "a.txt", text);
  for (bool in_place : {false, true}) {
    auto got = cut_pieces(t / "a.txt", longest, std::string::npos, host::TextReader::Rules::Dos, in_place);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, "first\n");
    EXPECT_EQ(got[1].first, std::string(longest, 'y') + "\n");
    EXPECT_TRUE(got[1].second);
    EXPECT_EQ(got[2].first, "last\n");
    EXPECT_FALSE(got[2].second);
  }
}

TEST(TextReader, AFifoAndADeviceAreToldFromOtherFailures) {
  TempDir t;
  host::TextReader r;
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(r.open(t / "fifo"));
  EXPECT_EQ(r.kind(), host::TextReader::Kind::Fifo);
  EXPECT_FALSE(r.open("/dev/zero"));
  EXPECT_EQ(r.kind(), host::TextReader::Kind::Device);
  EXPECT_FALSE(r.open(t.path()));
  EXPECT_EQ(r.kind(), host::TextReader::Kind::Directory);
  write_file(t / "a.txt", "a\n");
  EXPECT_TRUE(r.open(t / "a.txt"));
  EXPECT_EQ(r.kind(), host::TextReader::Kind::File);
  EXPECT_FALSE(r.open(t / "missing"));
  EXPECT_EQ(r.kind(), host::TextReader::Kind::File);  // nothing there to be another kind
}

TEST(TextReader, DirectoriesFifosAndMissingFilesDoNotOpen) {
  TempDir t;
  host::TextReader r;
  EXPECT_FALSE(r.open(t.path()));
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(r.open(t / "fifo"));  // and does not wait for a writer
  EXPECT_FALSE(host::read_raw(t / "fifo", 10).has_value());
  EXPECT_FALSE(r.open(t / "missing"));
  EXPECT_FALSE(host::read_raw(t.path(), 10).has_value());
}

}  // namespace
