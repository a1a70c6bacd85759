#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "host/dos_dir.h"
#include "host/dos_file.h"
#include "host/dos_path.h"
#include "host/disk.h"
#include "power_cut_disk.h"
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

// Everything in a directory, hidden names too.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : host::find_files(dir + "/*", host::Search::Everything)) names.push_back(e.name);
  return names;
}

TEST(DosPath, DriveLettersMapToTheirHostDirectoriesAndCaseIsIgnored) {
  TempDir t;
  make_dirs(t / "Bbs/files");
  write_file(t / "Bbs/files/List.txt", "x");
  ScopedEnv drive("TARNEL_DRIVE_C", t.path());
  EXPECT_EQ(host::resolve("C:\\BBS\\FILES\\LIST.TXT"), t / "Bbs/files/List.txt");
  EXPECT_EQ(host::resolve("c:/bbs/Files/list.TXT"), t / "Bbs/files/List.txt");
  // A name that does not exist keeps the spelling given; so does everything below it.
  EXPECT_EQ(host::resolve("C:\\BBS\\NEW\\Report.Txt"), t / "Bbs/NEW/Report.Txt");
  // A trailing separator is kept for directories that names are appended to.
  EXPECT_EQ(host::resolve("C:\\BBS\\"), t / "Bbs/");
}

TEST(DosPath, ExactMatchIsPreferredOverOtherCases) {
  TempDir t;
  write_file(t / "files.bbs", "a");
  write_file(t / "FILES.BBS", "b");
  write_file(t / "Files.Bbs", "c");
  ScopedEnv drive("TARNEL_DRIVE_D", t.path());
  EXPECT_EQ(host::resolve("D:\\Files.Bbs"), t / "Files.Bbs");
  EXPECT_EQ(host::resolve("D:\\files.bbs"), t / "files.bbs");
  EXPECT_EQ(host::resolve("D:\\FiLeS.bBs"), t / "FILES.BBS");  // first in byte order
}

TEST(DosPath, DotDotStaysInsideItsDrive) {
  TempDir t;
  make_dirs(t / "drive/bbs");
  write_file(t / "drive/Tarnel.Cfg", "x");
  ScopedEnv c("TARNEL_DRIVE_C", t / "drive");
  EXPECT_EQ(host::resolve("C:\\..\\..\\Escaped.Txt"), t / "drive/Escaped.Txt");
  EXPECT_EQ(host::resolve("C:\\BBS\\..\\TARNEL.CFG"), t / "drive/Tarnel.Cfg");
  EXPECT_EQ(host::resolve("C:\\BBS\\.\\..\\BBS"), t / "drive/bbs");
  ScopedCwd cwd(t / "drive/bbs");
  EXPECT_EQ(host::resolve("..\\..\\..\\tarnel.cfg"), t / "drive/Tarnel.Cfg");
}

TEST(DosPath, UnmappedDrivesAndHostPathsStartAtTheRoot) {
  ScopedEnv drive("TARNEL_DRIVE_C", "");
  TempDir t;
  write_file(t / "Report.txt", "x");
  EXPECT_EQ(host::resolve(t / "REPORT.TXT"), t / "Report.txt");
  EXPECT_EQ(host::resolve("C:" + t.path() + "/report.txt"), t / "Report.txt");
}

TEST(DosPath, ASlashPathIsAHostPathWhateverTheCurrentDrive) {
  TempDir t;
  write_file(t / "lists/All.lst", "x");
  write_file(t / "drive/bbs/Tarnel.cfg", "x");
  ScopedEnv c("TARNEL_DRIVE_C", t / "drive");
  ScopedCwd cwd(t / "drive/bbs");
  EXPECT_EQ(host::resolve(t / "LISTS/all.LST"), t / "lists/All.lst");
  EXPECT_EQ(host::resolve(t / "lists/new.txt"), t / "lists/new.txt");  // a new name as written
  EXPECT_EQ(host::resolve("\\BBS\\TARNEL.CFG"), t / "drive/bbs/Tarnel.cfg");  // the current drive's root
  EXPECT_EQ(host::resolve("C:/bbs/tarnel.cfg"), t / "drive/bbs/Tarnel.cfg");
}

TEST(DosPath, RelativePathsAndCurrentDirectoryWithDrive) {
  TempDir t;
  make_dirs(t / "bbs/sub");
  write_file(t / "bbs/sub/Tarnel.cfg", "x");
  ScopedEnv c("TARNEL_DRIVE_C", t.path());
  ScopedCwd cwd(t / "bbs/sub");
  EXPECT_EQ(host::resolve("TARNEL.CFG"), t / "bbs/sub/Tarnel.cfg");
  EXPECT_EQ(host::current_directory(), "C:\\bbs\\sub");
  {
    // The longest mapping that holds the directory wins.
    ScopedEnv d("TARNEL_DRIVE_D", t / "bbs");
    EXPECT_EQ(host::current_directory(), "D:\\sub");
    ScopedCwd top(t / "bbs");
    EXPECT_EQ(host::current_directory(), "D:\\");
    // A path from the root of the current drive.
    EXPECT_EQ(host::resolve("\\SUB\\tarnel.cfg"), t / "bbs/sub/Tarnel.cfg");
  }
}

TEST(DosPath, AMovedFileKeepsItsSpelling) {
  TempDir t;
  write_file(t / "a/OLDGAME.ZIP", "x");
  write_file(t / "b/oldgame.zip", "y");
  EXPECT_EQ(host::spelled_like(t / "c/Oldgame.Zip", t / "a/OLDGAME.ZIP"), t / "c/OLDGAME.ZIP");
  EXPECT_EQ(host::spelled_like(t / "b/oldgame.zip", t / "a/OLDGAME.ZIP"), t / "b/oldgame.zip");  // replaced as it is
  EXPECT_EQ(host::spelled_like(t / "c/Other.Zip", t / "a/OLDGAME.ZIP"), t / "c/Other.Zip");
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

TEST(FileWriter, ReplaceKeepsTheOldFileUntilCommitAndKeepsItsMode) {
  TempDir t;
  std::string f = t / "files.bbs";
  write_file(f, "old\r\n");
  chmod(f.c_str(), 0640);
  {
    host::FileWriter w;
    ASSERT_TRUE(w.replace(f));
    w.text("new\nline\n");
    EXPECT_EQ(read_file(f), "old\r\n");
    w.abandon();
  }
  EXPECT_EQ(read_file(f), "old\r\n");
  {
    host::FileWriter w;
    ASSERT_TRUE(w.replace(f));
    w.text("new\nline\n");
    ASSERT_TRUE(w.commit());
  }
  EXPECT_EQ(read_file(f), "new\r\nline\r\n");
  struct stat st;
  stat(f.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Nothing but the file itself remains in the directory.
  EXPECT_EQ(host::find_files(t.path() + "/*", host::Search::Everything).size(), 1u);
}

bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

TEST(FileWriter, ALinkIsReplacedWhereItPointsBesideItAndStaysALink) {
  TempDir t;
  make_dirs(t / "area");
  make_dirs(t / "via");
  ASSERT_EQ(symlink((t / "area").c_str(), (t / "via/area").c_str()), 0);
  write_file(t / "area/real.bbs", "old\r\n");
  chmod((t / "area/real.bbs").c_str(), 0640);
  struct Case {
    std::string link;
    std::string points_to;  // as the link holds it
  } cases[] = {
      {"area/files.bbs", "real.bbs"},  // relative to the link's directory
      {"area/abs.bbs", t / "area/real.bbs"},
      {"area/round.bbs", "../via/area/real.bbs"},  // through another directory's link, back beside it
      {"area/chain.bbs", "files.bbs"},             // a link to a link
  };
  for (const Case& c : cases) ASSERT_EQ(symlink(c.points_to.c_str(), (t / c.link).c_str()), 0);
  int round = 0;
  for (const Case& c : cases) {
    std::string text = "new " + std::to_string(++round) + "\n";
    host::FileWriter w;
    ASSERT_TRUE(w.replace(t / c.link)) << c.link;
    w.text(text);
    ASSERT_TRUE(w.commit()) << c.link;
    EXPECT_EQ(read_file(t / "area/real.bbs"), dos(text)) << c.link;
    EXPECT_TRUE(is_link(t / c.link)) << c.link;
    struct stat st;
    ASSERT_EQ(stat((t / "area/real.bbs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << c.link;
  }
  for (const Case& c : cases) EXPECT_TRUE(is_link(t / c.link)) << c.link;
  // Nothing else in the directory: the temporary was beside the target.
  EXPECT_EQ(names_in(t / "area").size(), 5u);
  // Abandoned: the target as it was.
  {
    host::FileWriter w;
    ASSERT_TRUE(w.replace(t / "area/files.bbs"));
    w.text("never");
  }
  EXPECT_EQ(read_file(t / "area/real.bbs"), dos("new 4\n"));
  // A dangling link gets the file it names beside it; a link to a read-only file or a directory is refused.
  ASSERT_EQ(symlink("new.bbs", (t / "area/dangling").c_str()), 0);
  {
    host::FileWriter w;
    ASSERT_TRUE(w.replace(t / "area/dangling"));
    w.text("made\n");
    ASSERT_TRUE(w.commit());
  }
  EXPECT_EQ(read_file(t / "area/new.bbs"), "made\r\n");
  EXPECT_TRUE(is_link(t / "area/dangling"));
  chmod((t / "area/real.bbs").c_str(), 0440);
  ASSERT_EQ(symlink(".", (t / "area/dirlink").c_str()), 0);
  ASSERT_EQ(symlink("loop", (t / "area/loop").c_str()), 0);
  host::FileWriter w;
  EXPECT_FALSE(w.replace(t / "area/files.bbs"));
  EXPECT_FALSE(w.replace(t / "area/dirlink"));
  EXPECT_FALSE(w.replace(t / "area/loop"));
  EXPECT_EQ(read_file(t / "area/real.bbs"), dos("new 4\n"));
}

// A link that leads out of its own directory is never written through,
// wherever it leads and whether or not its file exists: the file there and
// the link stay as they were, and nothing is left beside either.
TEST(FileWriter, ALinkOutOfItsDirectoryIsNotWrittenThrough) {
  TempDir t;
  make_dirs(t / "area/sub");
  write_file(t / "store/real.bbs", "theirs\n");
  write_file(t / "area/sub/deep.bbs", "deep\n");
  struct Case {
    const char* link;
    std::string points_to;
  } cases[] = {
      {"area/rel.bbs", "../store/real.bbs"},
      {"area/abs.bbs", t / "store/real.bbs"},
      {"area/below.bbs", "sub/deep.bbs"},
      {"area/chain.bbs", "rel.bbs"},
      {"area/dangling.bbs", "../store/new.bbs"},
      {"area/nowhere.bbs", "../missing/new.bbs"},
  };
  for (const Case& c : cases) ASSERT_EQ(symlink(c.points_to.c_str(), (t / c.link).c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    host::FileWriter w;
    EXPECT_FALSE(w.replace(t / c.link));
    EXPECT_EQ(w.error(), host::kLinkLeadsOut);
    EXPECT_EQ(host::error_text(w.error()), "a symbolic link to a place outside its directory");
    w.text("written\n");
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(host::replace_error(t / c.link, false), host::kLinkLeadsOut);
    EXPECT_EQ(host::replace_error(t / c.link, true), host::kLinkLeadsOut);
    EXPECT_TRUE(is_link(t / c.link));
  }
  EXPECT_EQ(read_file(t / "store/real.bbs"), "theirs\n");
  EXPECT_EQ(read_file(t / "area/sub/deep.bbs"), "deep\n");
  EXPECT_EQ(names_in(t / "store"), std::vector<std::string>{"real.bbs"});
  EXPECT_EQ(names_in(t / "area/sub"), std::vector<std::string>{"deep.bbs"});
  for (const auto& e : std::filesystem::directory_iterator(t / "area"))
    EXPECT_FALSE(host::is_temporary_name(e.path().filename().string())) << e.path();
}

// A tail appended behind a new text goes into the file the name is, never
// through a link.
TEST(AppendSynced, NeverWritesThroughALink) {
  TempDir t;
  write_file(t / "store/theirs", "theirs\n");
  make_dirs(t / "area");
  ASSERT_EQ(symlink((t / "store/theirs").c_str(), (t / "area/files.bbs").c_str()), 0);
  EXPECT_FALSE(host::append_synced(t / "area/files.bbs", "tail\n"));
  EXPECT_EQ(read_file(t / "store/theirs"), "theirs\n");
  write_file(t / "area/own", "own\n");
  EXPECT_TRUE(host::append_synced(t / "area/own", "tail\n"));
  EXPECT_EQ(read_file(t / "area/own"), "own\ntail\n");
}

TEST(FileWriter, ReplaceKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files to other users";
  TempDir t;
  write_file(t / "files.bbs", "old");
  ASSERT_EQ(chown((t / "files.bbs").c_str(), 1234, 1235), 0);
  host::FileWriter w;
  ASSERT_TRUE(w.replace(t / "files.bbs"));
  w.text("new");
  ASSERT_TRUE(w.commit());
  struct stat st;
  ASSERT_EQ(stat((t / "files.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 1235u);
  // Through a link: the file it points to keeps its owner.
  ASSERT_EQ(symlink("files.bbs", (t / "link.bbs").c_str()), 0);
  ASSERT_TRUE(w.replace(t / "link.bbs"));
  w.text("newer");
  ASSERT_TRUE(w.commit());
  ASSERT_EQ(stat((t / "link.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 1235u);
  EXPECT_EQ(read_file(t / "files.bbs"), "newer");
}

TEST(FileWriter, ASignalLeavesNoTemporaryFileBehind) {
  TempDir t;
  write_file(t / "files.bbs", "old");
  pid_t pid = fork();
  if (pid == 0) {
    host::FileWriter w;
    if (!w.replace(t / "files.bbs")) _exit(3);
    w.text(std::string(1 << 20, 'x'));
    raise(SIGTERM);
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(read_file(t / "files.bbs"), "old");
  EXPECT_EQ(host::find_files(t.path() + "/*", host::Search::Everything).size(), 1u);
}

TEST(FileWriter, ReadOnlyTargetsAndMissingDirectoriesAreRefused) {
  TempDir t;
  write_file(t / "ro", "x");
  chmod((t / "ro").c_str(), 0444);
  host::FileWriter w;
  EXPECT_FALSE(w.replace(t / "ro"));
  EXPECT_FALSE(w.replace(t / "nodir/file"));
  EXPECT_FALSE(w.create_new(t / "nodir/file"));
  // A new file never takes the place of another one.
  ASSERT_TRUE(w.create_new(t / "ro"));
  w.raw("a\nb");
  ASSERT_TRUE(w.commit());
  EXPECT_EQ(w.publish(t / "ro"), host::FileWriter::Publish::Taken);
  EXPECT_EQ(read_file(t / "ro"), "x");
  EXPECT_EQ(w.publish(t / "new"), host::FileWriter::Publish::Done);
  EXPECT_EQ(read_file(t / "new"), "a\nb");
  EXPECT_EQ(host::find_files(t.path() + "/*", host::Search::Everything).size(), 2u);  // no temporary left
}

TEST(StaleTemporaries, OnlyTheProgramsOwnNamesAreRemoved) {
  TempDir t;
  // What a SIGKILL leaves of a file being replaced and of a new one.
  write_file(t / "files.bbs", "old");
  pid_t pid = fork();
  if (pid == 0) {
    host::FileWriter replacing, creating;
    if (!replacing.replace(t / "files.bbs") || !creating.create_new(t / "12.MSG")) _exit(3);
    replacing.text(std::string(1 << 17, 'x'));  // past the write buffer: on disk
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(names_in(t.path()).size(), 3u);  // files.bbs and two temporaries

  // Users' files that look alike, and things of the very form that are no regular file.
  const char* kept[] = {".files.bbs.Ab3dE9",            // an older form of temporary name
                        ".files.bbs.tarnel-tmp-Ab3dE",   // five characters
                        ".files.bbs.tarnel-tmp-Ab3dE9x", // seven
                        ".files.bbs.tarnel-tmp-Ab-dE9",  // not a letter or digit
                        "files.bbs.tarnel-tmp-Ab3dE9",   // not hidden
                        ".tarnel-tmp-Ab3dE9",            // no name before the mark
                        ".profile.tarnel-backup",         ".files.bbs~"};
  for (const char* name : kept) write_file(t / name, "user's");
  make_dirs(t / ".dir.tarnel-tmp-Ab3dE9");
  write_file(t / "sub/.files.bbs.tarnel-tmp-Ab3dE9", "below");
  write_file(t / "outside", "target of a link");
  ASSERT_EQ(symlink((t / "outside").c_str(), (t / ".link.tarnel-tmp-Ab3dE9").c_str()), 0);
  write_file(t / ".FILE_ID.DIZ.tarnel-tmp-09azAZ", "stale");

  EXPECT_EQ(host::remove_stale_temporaries(t.path()), 3);
  std::vector<std::string> left = names_in(t.path());
  for (const char* name : kept) EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
  EXPECT_EQ(left.size(), std::size(kept) + 5);  // the kept, the directory, sub, outside, the link, files.bbs
  EXPECT_EQ(read_file(t / "files.bbs"), "old");
  EXPECT_EQ(read_file(t / "outside"), "target of a link");
  EXPECT_TRUE(file_exists(t / "sub/.files.bbs.tarnel-tmp-Ab3dE9"));
  EXPECT_EQ(host::remove_stale_temporaries(t.path() + "/"), 0);
  EXPECT_EQ(host::remove_stale_temporaries(t / "missing"), 0);
}

TEST(StaleTemporaries, ALongNameStillGetsATemporaryOfTheForm) {
  TempDir t;
  std::string name(250, 'n');
  write_file(t / name, "old");
  host::FileWriter w;
  ASSERT_TRUE(w.replace(t / name));
  w.text("new");
  std::vector<std::string> names = names_in(t.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(host::is_temporary_name(names[0]) || host::is_temporary_name(names[1]));
  ASSERT_TRUE(w.commit());
  EXPECT_EQ(read_file(t / name), "new");
}

TEST(Attributes, ReadOnlyFilesAndDirectoriesAreNotDeleted) {
  TempDir t;
  write_file(t / "ro.zip", "x");
  chmod((t / "ro.zip").c_str(), 0444);
  make_dirs(t / "dir.zip");
  write_file(t / "rw.zip", "x");
  EXPECT_TRUE(host::attributes(t / "ro.zip").read_only);
  EXPECT_FALSE(host::remove_file(t / "ro.zip"));
  EXPECT_FALSE(host::remove_file(t / "dir.zip"));
  EXPECT_FALSE(host::remove_file(t / "missing"));
  EXPECT_TRUE(host::remove_file(t / "rw.zip"));
  EXPECT_TRUE(file_exists(t / "ro.zip"));
  EXPECT_TRUE(file_exists(t / "dir.zip"));
  EXPECT_FALSE(file_exists(t / "rw.zip"));
  host::RawFile raw;
  EXPECT_FALSE(raw.open(t / "ro.zip", true));
  EXPECT_TRUE(raw.open(t / "ro.zip", false));
}

// Bytes written in place (a reply's mark) never go through a link, though
// the file it leads to is read as ever.
TEST(RawFile, ALinkDoesNotOpenForWriting) {
  TempDir t;
  write_file(t / "elsewhere/1.MSG", "theirs");
  make_dirs(t / "netmail");
  ASSERT_EQ(symlink((t / "elsewhere/1.MSG").c_str(), (t / "netmail/2.MSG").c_str()), 0);
  ASSERT_EQ(symlink("3.MSG", (t / "netmail/4.MSG").c_str()), 0);
  write_file(t / "netmail/3.MSG", "ours");
  for (const char* name : {"netmail/2.MSG", "netmail/4.MSG"}) {
    SCOPED_TRACE(name);
    host::RawFile raw;
    EXPECT_FALSE(raw.open(t / name, true));
    EXPECT_EQ(raw.error(), host::kSymbolicLink);
    EXPECT_EQ(host::error_text(raw.error()), "a symbolic link, which is not written through");
    EXPECT_TRUE(raw.open(t / name, false));
  }
  host::RawFile own;
  ASSERT_TRUE(own.open(t / "netmail/3.MSG", true));
  EXPECT_TRUE(own.write_at(0, "OURS", 4));
  EXPECT_TRUE(own.close());
  EXPECT_EQ(read_file(t / "netmail/3.MSG"), "OURS");
  EXPECT_EQ(read_file(t / "elsewhere/1.MSG"), "theirs");
}

// The owner, permission bits and times the programs give files of their own
// are changes to the disk as well, made through the seam like every other.
TEST(Disk, OwnersModesAndTimesOfOurFilesGoThroughIt) {
  TempDir t;
  write_file(t / "a/files.bbs", "old");
  chmod((t / "a/files.bbs").c_str(), 0640);
  write_file(t / "a/x.zip", "data");
  ASSERT_EQ(symlink((t / "a/x.zip").c_str(), (t / "a/l.zip").c_str()), 0);
  make_dirs(t / "b");
  PowerCutDisk disk(t.path());
  disk.other_file_system(t / "b");
  {
    host::UseDisk use(disk);
    host::FileWriter w;
    ASSERT_TRUE(w.replace(t / "a/files.bbs"));
    w.text("new");
    ASSERT_TRUE(w.commit());
    ASSERT_TRUE(host::move_file(t / "a/l.zip", t / "b/l.zip"));  // a link made anew there
    ASSERT_TRUE(host::move_file(t / "a/x.zip", t / "b/x.zip"));  // copied across
  }
  std::set<std::string> seen;
  for (const std::string& call : disk.log())
    for (const char* kind : {"set mode ", "set owner ", "set times", "set link owner "})
      if (call.rfind(kind, 0) == 0) seen.insert(kind);
  EXPECT_EQ(seen, (std::set<std::string>{"set mode ", "set owner ", "set times", "set link owner "}))
      << testing::PrintToString(disk.log());
  struct stat st;
  ASSERT_EQ(stat((t / "a/files.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(MoveFile, MovesReplacesAndNeverLosesTheFile) {
  TempDir t;
  make_dirs(t / "a");
  make_dirs(t / "b");
  write_file(t / "a/x.zip", "content");
  write_file(t / "b/x.zip", "older");
  EXPECT_TRUE(host::move_file(t / "a/x.zip", t / "b/x.zip"));
  EXPECT_FALSE(file_exists(t / "a/x.zip"));
  EXPECT_EQ(read_file(t / "b/x.zip"), "content");
  // Missing source, missing target directory, and a file onto itself change nothing.
  EXPECT_FALSE(host::move_file(t / "a/x.zip", t / "b/y.zip"));
  EXPECT_FALSE(host::move_file(t / "b/x.zip", t / "c/x.zip"));
  EXPECT_FALSE(host::move_file(t / "b/x.zip", t / "b/x.zip"));
  ASSERT_EQ(symlink((t / "b").c_str(), (t / "link").c_str()), 0);
  EXPECT_TRUE(host::same_file(t / "b/x.zip", t / "link/x.zip"));
  EXPECT_FALSE(host::move_file(t / "b/x.zip", t / "link/x.zip"));
  EXPECT_EQ(read_file(t / "b/x.zip"), "content");
}

std::string link_text(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, std::size_t(n));
}

// A directory on another file system than the test's own, when there is one.
std::unique_ptr<TempDir> other_file_system(const TempDir& here) {
  struct stat a, b;
  if (stat("/dev/shm", &b) != 0 || access("/dev/shm", W_OK) != 0 || stat(here.path().c_str(), &a) != 0 ||
      a.st_dev == b.st_dev)
    return nullptr;
  ScopedEnv tmp("TMPDIR", "/dev/shm");
  return std::make_unique<TempDir>();
}

// A file of an area that is a link moves as the link; the file it points to
// stays where it is, whatever file system the areas are on.
TEST(MoveFile, ALinkMovesAsALink) {
  TempDir t;
  std::unique_ptr<TempDir> shm = other_file_system(t);
  const std::string store = t / "store/GAME.ZIP";
  write_file(store, "the game");
  struct Case {
    const char* what;
    std::string source_dir, target_dir;
    std::string text;       // what the source link holds
    std::string new_text;   // what the moved link holds
  };
  std::vector<Case> cases = {
      {"absolute, one file system", t / "a1", t / "a2", store, store},
      {"relative, still right from the target", t / "a1", t / "a2", "../store/GAME.ZIP", "../store/GAME.ZIP"},
      {"relative, wrong from the target", t / "a1", t / "a2/deep", "../store/GAME.ZIP", t / "a1/../store/GAME.ZIP"},
  };
  if (shm) {
    cases.push_back({"absolute, across file systems", t / "a1", shm->path(), store, store});
    cases.push_back({"relative, across file systems", t / "a1", *shm / "b", "../store/GAME.ZIP",
                     t / "a1/../store/GAME.ZIP"});
    cases.push_back({"from the other file system", *shm / "c", t / "a3", store, store});
  }
  for (const Case& c : cases) {
    make_dirs(c.source_dir);
    make_dirs(c.target_dir);
  }
  for (const Case& c : cases) {
    const std::string from = c.source_dir + "/GAME.ZIP", to = c.target_dir + "/GAME.ZIP";
    ASSERT_EQ(symlink(c.text.c_str(), from.c_str()), 0) << c.what;
    EXPECT_TRUE(host::move_file(from, to)) << c.what;
    EXPECT_FALSE(host::name_exists(from)) << c.what;
    EXPECT_TRUE(is_link(to)) << c.what;
    EXPECT_EQ(link_text(to), c.new_text) << c.what;
    EXPECT_TRUE(host::same_file(to, store)) << c.what;
    for (const std::string& name : names_in(c.target_dir)) EXPECT_FALSE(host::is_temporary_name(name)) << c.what;
    unlink(to.c_str());
  }
  EXPECT_EQ(read_file(store), "the game");
  EXPECT_EQ(names_in(t / "store"), std::vector<std::string>{"GAME.ZIP"});
}

TEST(MoveFile, ALinkReplacesAFileWholeAndNeverItsOwnTarget) {
  TempDir t;
  std::unique_ptr<TempDir> shm = other_file_system(t);
  write_file(t / "store/GAME.ZIP", "the game");
  make_dirs(t / "a");
  for (const std::string& target_dir : {t / "b", shm ? shm->path() : t / "c"}) {
    write_file(target_dir + "/GAME.ZIP", "older");
    ASSERT_EQ(symlink((t / "store/GAME.ZIP").c_str(), (t / "a/GAME.ZIP").c_str()), 0);
    EXPECT_TRUE(host::move_file(t / "a/GAME.ZIP", target_dir + "/GAME.ZIP")) << target_dir;
    EXPECT_TRUE(is_link(target_dir + "/GAME.ZIP")) << target_dir;
    EXPECT_EQ(read_file(target_dir + "/GAME.ZIP"), "the game");
    EXPECT_EQ(names_in(target_dir), std::vector<std::string>{"GAME.ZIP"});  // no temporary left
  }
  // A link moved onto the very file it points to would destroy that file.
  ASSERT_EQ(symlink("../store/GAME.ZIP", (t / "a/OWN.ZIP").c_str()), 0);
  EXPECT_FALSE(host::move_file(t / "a/OWN.ZIP", t / "store/GAME.ZIP"));
  EXPECT_EQ(read_file(t / "store/GAME.ZIP"), "the game");
  EXPECT_TRUE(is_link(t / "a/OWN.ZIP"));
  // A dangling link has nothing to move.
  ASSERT_EQ(symlink("nowhere", (t / "a/GONE.ZIP").c_str()), 0);
  EXPECT_FALSE(host::move_file(t / "a/GONE.ZIP", t / "b/GONE.ZIP"));
  EXPECT_TRUE(is_link(t / "a/GONE.ZIP"));
  EXPECT_FALSE(host::name_exists(t / "b/GONE.ZIP"));
}

TEST(FindFiles, WildcardsIgnoreCaseAndResultsComeInNumberOrder) {
  TempDir t;
  for (const char* n : {"10.MSG", "2.msg", "1.MSG", "NOTES.MSG", "x.txt", ".50.MSG"}) write_file(t / n, "x");
  make_dirs(t / "7.MSG");
  ScopedEnv drive("TARNEL_DRIVE_N", t.path());
  std::vector<std::string> names;
  for (const auto& e : host::find_files("N:\\*.MSG", host::Search::OrdinaryFiles)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"1.MSG", "2.msg", "10.MSG", "NOTES.MSG"}));
  auto all = host::find_files("N:\\*.msg", host::Search::Everything);
  EXPECT_EQ(all.size(), 6u);
  EXPECT_EQ(all.front().name, ".50.MSG");
  EXPECT_TRUE(all.front().hidden);
  // A link is found as what it points to, and known for a link.
  ASSERT_EQ(symlink("1.MSG", (t / "3.MSG").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (t / "4.MSG").c_str()), 0);
  bool readable = false;
  auto with_links = host::find_files("N:\\*.MSG", host::Search::OrdinaryFiles, &readable);
  EXPECT_TRUE(readable);
  ASSERT_EQ(with_links.size(), 5u);  // the dangling one is no entry
  EXPECT_EQ(with_links[2].name, "3.MSG");
  EXPECT_TRUE(with_links[2].link);
  EXPECT_FALSE(with_links[0].link);
  // An empty result says whether the directory was there to look at.
  EXPECT_TRUE(host::find_files("N:\\*.ZZZ", host::Search::OrdinaryFiles, &readable).empty());
  EXPECT_TRUE(readable);
  EXPECT_TRUE(host::find_files("N:\\NODIR\\*.MSG", host::Search::OrdinaryFiles, &readable).empty());
  EXPECT_FALSE(readable);
}

TEST(FindFiles, WildcardMatchTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.MSG", "12.msg", true},   {"*.MSG", "12.MSG.BAK", false}, {"*.MSG", ".MSG", true},
      {"?.MSG", "1.MSG", true},    {"?.MSG", "12.MSG", false},     {"FD.SYS", "fd.sys", true},
      {"FD.SYS", "FD.SYSX", false}, {"*", "", true},               {"A*B*C", "AxxBxxBxC", true},
  };
  for (const auto& c : cases) EXPECT_EQ(host::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
