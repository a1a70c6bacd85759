// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <cstdio>


#include <cerrno>
#include <cstring>

#include "captured_console.h"
#include "common/config.h"
#include <sys/stat.h>

#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "test_support.h"

namespace {

// Writes the text as Tarnel.Cfg into a directory of its own and returns what readCfg made of it.
// The Config starts from its defaults, so a keyword that a program passes over shows as a field
// still holding its default, such as days at 0x7F. The directory is local to the call, so a test
// that needs the file's full path for a message makes its own TempDir instead.
Config read_config(const std::string& text, Program program) {
  TempDir t;
  write_file(t / "Tarnel.Cfg", dos(text));
  Config cfg;
  readCfg(t / "Tarnel.Cfg", program, cfg);
  return cfg;
}

// Turns the end of a run into a string that can be compared: the text of the Fatal, or the marker
// "no failure" when readCfg returned. A text that names the file holds a path the caller cannot
// know, so tests of such messages compare the beginning and the end. An exception of another type
// is not caught here and fails the test that called.
std::string failure_of(const std::string& text, Program program) {
  try {
    read_config(text, program);
  } catch (const Fatal& f) {
    return f.text;
  }
  return "no failure";
}

// A '%' or ';' at the start of a line makes the whole line a comment, so neither WRONG path may
// arrive. Further on the two differ: the ';' behind the OutFile path cuts the value, while the '%'
// in "100% free" belongs to it. Blanks before the keyword and around the value are dropped, and
// the blank lines set nothing.
TEST(Config, SettingsCommentsAndTrimming) {
  Config cfg = read_config(
      "   OutFile   C:\\BBS\\UNDESC.TXT   ; report of the week\n"
      "% OutFile C:\\WRONG\n"
      "; XlistFile C:\\WRONG\n"
      "xlistfile c:\\x.lst\n"
      "AdoptComment No description yet\n"
      "AdoptComment 100% free\n"
      "Unknown line\n"
      "\n"
      "   \t\n",
      Program::Tarnel);
  EXPECT_EQ(cfg.OUTfile, "C:\\BBS\\UNDESC.TXT");  // as written: the report is created so
  EXPECT_EQ(cfg.XLISTfile, "c:\\x.lst");
  EXPECT_EQ(cfg.ADOPT, (std::vector<std::string>{"No description yet", "100% free"}));
  EXPECT_EQ(cfg.days, 0x7Fu);
}

// The same keywords go to both programs, and the fields show whose table holds them. "OutFileName"
// is taken as OutFile, and its value starts behind the blank, so "Name" does not become part of
// the path. "Extension" matches Ext in the same way. ProcessDay Sun gives tarnel 0x40 but leaves
// tarneler's days at the default 0x7F.
TEST(Config, KeywordsArePrefixesAndEachProgramKeepsItsOwn) {
  Config a = read_config("OutFileName C:\\A\nPassword Secret\nExt ZIP\nFromList C:\\L\nProcessDay Sun\n", Program::Tarnel);
  EXPECT_EQ(a.OUTfile, "C:\\A");
  EXPECT_TRUE(a.password.empty());
  EXPECT_TRUE(a.PACK.empty());
  EXPECT_TRUE(a.INLIST.empty());
  EXPECT_EQ(a.days, 0x40u);
  Config b = read_config("Password SeCret\nExtension ARJ\nFromList c:\\lists\\a.lst\nXlistFile C:\\X\nProcessDay Sun\n",
                         Program::Tarneler);
  EXPECT_EQ(b.password, "SeCret");
  EXPECT_EQ(b.PACK, std::vector<std::string>{"ARJ"});
  EXPECT_EQ(b.INLIST, std::vector<std::string>{"c:\\lists\\a.lst"});
  EXPECT_TRUE(b.XLISTfile.empty());
  EXPECT_EQ(b.days, 0x7Fu);
  // The result is the keyword's place in the table counted from 1, so moving OutFile within
  // tarnel's table changes this number. The '=' does not matter here, because parse compares just
  // the keyword's own characters. "Out" is shorter than the keyword and so does not match it.
  EXPECT_EQ(parse("OutFile=C:\\X", tarnel_config_lines), 2);
  EXPECT_EQ(parse("Out", tarnel_config_lines), -1);
}

// A keyword of the other program must not be reported, or a file shared by both would give notes
// on each run. The ninth line has 13 characters of keyword and blank and 250 x, 263 in all. Its
// first piece takes 254, and the 9 left over are read as a line of their own, reported under the
// same line number 9.
TEST(Config, KeywordsNeitherProgramKnowsAreShownWithTheirLineNumber) {
  TempDir t;
  write_file(t / "My.Cfg", dos("; Tarnel.Cfg\n"
                               "OutFileName C:\\A\n"       // 2: an OutFile line, the keyword is a prefix
                               "Password Secret\n"           // 3: tarneler's
                               "Extension ZIP\n"             // 4: tarneler's Ext
                               "Pasword Secret\n"            // 5
                               "  AdoptComent No description ; typo\n"
                               "% Pasword in a comment\n"
                               "\n"
                               "AdoptComment " + std::string(250, 'x') + "\n"  // 9, in two pieces
                               "\x1b[2J\n"));
  for (Program program : {Program::Tarnel, Program::Tarneler}) {
    CapturedConsole console;
    Config cfg;
    readCfg(t / "My.Cfg", program, cfg);
    // The slash binds tighter than the plus, so the path is joined first and then set into the
    // text.
    const std::string of = " of " + t / "My.Cfg" + " - ignored";
    EXPECT_EQ(console.out(), "\nUnknown keyword 'Pasword' in line 5" + of +
                                 "\nUnknown keyword 'AdoptComent' in line 6" + of +
                                 "\nUnknown keyword '" + std::string(9, 'x') + "' in line 9" + of +  // the rest of the long line
                                 "\nUnknown keyword '?[2J' in line 10" + of);
    EXPECT_EQ(cfg.OUTfile, "C:\\A");
  }
}

// A bare line ends the table where it stands: the comments behind it are
// never compared, and the sysop is told which line does it.
TEST(Config, AnEmptyAdoptCommentLineIsNamed) {
  // The expected entries are views of string literals and outlive the loop. active() returns views
  // too, into cfg.ADOPT, so they have to be compared while that cfg still exists. The line numbers
  // count comment lines and lines of other keywords: in the last case the empty ones are 1 and 3,
  // with OutFile between them.
  struct Case {
    std::string text;
    std::vector<std::string_view> active;
    std::vector<unsigned> empty_lines;
  } cases[] = {
      {"AdoptComment\nAdoptComment No description\n", {}, {1}},
      {"; board\nAdoptComment No description\n  adoptcomment   ; the second one\nAdoptComment Later\n",
       {"No description"}, {3}},
      {"AdoptComment No description\nAdoptComment Later\n", {"No description", "Later"}, {}},
      {"AdoptComment\nOutFile C:\\A\nAdoptComment\n", {}, {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir t;
    write_file(t / "My.Cfg", dos(c.text));
    for (Program program : {Program::Tarnel, Program::Tarneler}) {
      CapturedConsole console;
      Config cfg;
      readCfg(t / "My.Cfg", program, cfg);
      EXPECT_EQ(active(cfg.ADOPT), c.active);
      std::string want;
      for (unsigned line : c.empty_lines)
        want += format("\nThe AdoptComment line %u of %s is empty - it ends the list of adopt comments", line,
                       (t / "My.Cfg").c_str());
      EXPECT_EQ(console.out(), want);
    }
  }
}

// The empty entry is stored, not skipped: the table has two entries and active() still returns
// none. Code that walks ADOPT directly instead of through active() would see "Later" as a comment
// in use.
TEST(Config, EmptyAdoptCommentEndsTheActiveTable) {
  Config cfg = read_config("AdoptComment\nAdoptComment Later\n", Program::Tarnel);
  EXPECT_EQ(cfg.ADOPT.size(), 2u);
  EXPECT_TRUE(active(cfg.ADOPT).empty());
}

// The days are bits from Monday 0x01 to Sunday 0x40, added up over the names: Mon,Thu is 0x01 +
// 0x08 = 0x09, and _Sat,tue is 0x20 + 0x02 = 0x22. Names count by their beginning, so "monday" is
// Mon, but "Mo" is too short. An empty name ends the list, which is why Mon,,Fri keeps Monday
// alone, and a blank does not separate names, so Mon Fri gives 0x01 as well.
TEST(Config, ProcessDayLines) {
  struct Case {
    const char* value;
    unsigned days;
  } cases[] = {{"Mon,Thu", 0x09}, {"monday, FRIDAY", 0x11}, {"Sun", 0x40}, {"Mon,,Fri", 0x01},
               {"Mon Fri", 0x01}, {"Mo,Xyz", 0x00},         {"", 0x00},    {"_Sat,tue", 0x22}};
  for (const auto& c : cases)
    EXPECT_EQ(read_config(std::string("ProcessDay ") + c.value + "\n", Program::Tarnel).days, c.days) << c.value;
  // A second ProcessDay line replaces the first. Were the lines added up, the result would be 0x11
  // and not 0x10.
  EXPECT_EQ(read_config("ProcessDay Mon\nProcessDay Fri\n", Program::Tarnel).days, 0x10u);
}

TEST(Config, LongLinesAreReadInPieces) {
  // The rest of a line of 300 characters is a line of its own: here an OutFile setting.
  std::string line = "AdoptComment " + std::string(241, 'x') + "OutFile C:\\REST.TXT\n";
  // The keyword with its blank takes 13 characters and the x fill 241, together the 254 of one
  // piece. OutFile therefore stands exactly at the start of the second piece. With one x more or
  // less it would not begin the piece, and the line would set no report file.
  Config cfg = read_config(line, Program::Tarnel);
  ASSERT_EQ(cfg.ADOPT.size(), 1u);
  EXPECT_EQ(cfg.ADOPT[0].size(), 241u);
  EXPECT_EQ(cfg.OUTfile, "C:\\REST.TXT");
}

// A line of 100 KB is read up to 64 KB, in its pieces, and named; what
// stands behind that (here an OutFile setting at a piece's start) is passed over.
TEST(Config, ALineLongerThanTheLongestIsCutThereAndNamed) {
  // The fill is measured so that the text before OutFile is 254 * 300 = 76200 characters, a whole
  // number of pieces and beyond the 65536 where reading stops. If the cut failed, the setting
  // would stand at the start of a piece and WRONG.TXT would replace REST.TXT, so the test would
  // notice.
  std::string line = "AdoptComment " + std::string(254 * 300 - 13, 'x') + "OutFile C:\\WRONG.TXT " +
                     std::string(20000, 'y');
  TempDir t;
  write_file(t / "Tarnel.Cfg", dos("OutFile C:\\REST.TXT\n" + line + "\nAdoptComment After\n"));
  for (Program program : {Program::Tarnel, Program::Tarneler}) {
    CapturedConsole console;
    Config cfg;
    readCfg(t / "Tarnel.Cfg", program, cfg);
    EXPECT_EQ(cfg.OUTfile, "C:\\REST.TXT");
    // Of the long line just the first piece begins with AdoptComment and makes an entry; the
    // second entry comes from the line behind it. This shows that reading goes on at the next true
    // line end and not somewhere within the part passed over.
    ASSERT_EQ(cfg.ADOPT.size(), 2u);
    EXPECT_EQ(cfg.ADOPT[1], "After");
    const std::string note = "\nLine 2 of " + t / "Tarnel.Cfg" + " is longer than 64 KB - cut there, its rest passed over\n";
    // The note is searched for, not compared with the whole output, because the pieces of x in
    // between are reported as unknown keywords too. The first and the last place of "longer than"
    // being the same then proves that the note came once.
    EXPECT_NE(console.out().find(note), std::string::npos);
    EXPECT_EQ(console.out().find("longer than"), console.out().rfind("longer than"));  // once
  }
}

TEST(Config, AFifoOrADeviceAsTheConfigurationIsNamedForWhatItIs) {
  TempDir t;
  ASSERT_EQ(mkfifo((t / "Tarnel.Cfg").c_str(), 0600), 0);
  // Neither of these can simply be read to its end: opening a FIFO for reading waits until someone
  // opens it for writing, and /dev/zero has no end. The kind of file has to be found out before
  // any reading starts, otherwise this test would hang instead of failing.
  for (const std::string& name : {t / "Tarnel.Cfg", std::string("/dev/zero")}) {
    Config cfg;
    try {
      readCfg(name, Program::Tarneler, cfg);
      ADD_FAILURE() << name;
    } catch (const Fatal& f) {
      EXPECT_EQ(f.text, "\n\nCannot open '" + name + "' Config-File: is a " +
                            (name == "/dev/zero" ? "device" : "FIFO") + ", not a configuration file\n");
    }
  }
}

TEST(Config, BinaryGarbageIsPassedOver) {
  // The first line does hold the word OutFile, but behind three other bytes, and a keyword counts
  // only at the beginning of a line. It is passed over as unknown, and the good line after the
  // garbage still sets the path.
  std::string junk("\xff\xfe\x01OutFile\x01 C:\\X\n\x1b[2J\nOutFile C:\\GOOD\n");
  EXPECT_EQ(read_config(junk, Program::Tarnel).OUTfile, "C:\\GOOD");
}

// A zero byte would cut the path where it stands when the file is opened:
// the line is refused, whatever line it is.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
  // N counts the zero that ends the literal, so N - 1 keeps the zero bytes written inside and
  // drops that last one: "a\0b" has N = 4 and gives 3 characters. Building the string from the
  // bare pointer would stop at the first zero and lose what these cases are about.
  return std::string(text, N - 1);
}

TEST(Config, AZeroByteInALineIsRefusedWithItsLineNumber) {
  const struct {
    std::string text;
    unsigned line;
  } cases[] = {
      {bytes("OutFile C:\\BBS\\UNDESC.TXT\0.BAK\n"), 1},
      {bytes("; a comment\nXlistFile C:\\BBS\\ALL\0FILES.LST\n"), 2},
      {bytes("\n\n; a comment \0 too\n"), 3},
      {bytes("\0\xff\xfe" "OutFile C:\\X\n"), 1},
  };
  for (const auto& c : cases) {
    for (Program program : {Program::Tarnel, Program::Tarneler}) {
      const std::string failure = failure_of(c.text, program);
      EXPECT_TRUE(failure.starts_with("\nBad line " + std::to_string(c.line) + " of ")) << failure;
      EXPECT_TRUE(failure.ends_with(" - it holds a zero byte\nEdit your CFG File a little bit to run this programm\n\n"))
          << failure;
    }
  }
}

// A path keyword without a path: its keyword and line are named, where the
// run would otherwise fail later on an empty name.
TEST(Config, APathKeywordWithoutAPathIsRefused) {
  // The first case matches OutFile by its beginning, but a value starts behind a blank and there
  // is none, so the message quotes the line to show why. Each message is also the format for its
  // path and has to hold exactly one %s and no other percent sign.
  const struct {
    std::string text;
    Program program;
    std::string message;
  } cases[] = {
      {"OutFile=C:\\X.LST\n", Program::Tarnel,
       "\nBad OutFile line 1 of %s - no path: 'OutFile=C:\\X.LST' holds no blank before its value"},
      {"; report\nOutFile ; nowhere\n", Program::Tarneler, "\nBad OutFile line 2 of %s - no path"},
      {"XlistFile\n", Program::Tarnel, "\nBad XlistFile line 1 of %s - no path"},
      {"FromList \t\n", Program::Tarneler, "\nBad FromList line 1 of %s - no path"},
  };
  for (const auto& c : cases) {
    TempDir t;
    write_file(t / "Tarnel.Cfg", dos(c.text));
    Config cfg;
    try {
      readCfg(t / "Tarnel.Cfg", c.program, cfg);
      ADD_FAILURE() << c.text;
    } catch (const Fatal& f) {
      char expected[256];
      std::snprintf(expected, sizeof expected, c.message.c_str(), (t / "Tarnel.Cfg").c_str());
      EXPECT_EQ(f.text, std::string(expected) + "\nEdit your CFG File a little bit to run this programm\n\n");
    }
  }
}

// The limit is tested on both sides: ten adopt comments are taken, the eleventh ends the run.
// Eleven Ext lines stop tarneler but not tarnel, which passes over the keyword and so does not
// count its lines.
TEST(Config, FailuresEndTheRun) {
  const std::string edit = "\nEdit your CFG File a little bit to run this programm\n\n";
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "AdoptComment c" + std::to_string(i) + "\n";
  EXPECT_EQ(failure_of(ten, Program::Tarnel), "no failure");
  EXPECT_EQ(failure_of(ten + "AdoptComment eleven\n", Program::Tarnel),
            "\nToo many Adoptcomments! Only 10 supported" + edit);
  std::string exts, lists;
  for (int i = 0; i < 11; ++i) exts += "Ext E" + std::to_string(i) + "\n";
  for (int i = 0; i < 11; ++i) lists += "FromList L" + std::to_string(i) + "\n";
  EXPECT_EQ(failure_of(exts, Program::Tarneler), "\nToo many Extensions! Only 10 supported" + edit);
  EXPECT_EQ(failure_of(lists, Program::Tarneler), "\nToo many Fromlists! Only 10 supported" + edit);
  EXPECT_EQ(failure_of(exts, Program::Tarnel), "no failure");  // not a tarnel keyword

  Config cfg;
  try {
    readCfg("/nonexistent/My.Cfg", Program::Tarnel, cfg);
    FAIL() << "no failure";
  } catch (const Fatal& f) {
    // The reason is asked from strerror rather than written out, since its wording depends on the
    // system and the language set there.
    EXPECT_EQ(f.text, "\n\nCannot open '/nonexistent/My.Cfg' Config-File: " + std::string(std::strerror(ENOENT)) + "\n");
  }
}

}  // namespace

namespace {

// The bounds 1 and 65535 are accepted and their neighbours 0 and 65536 refused. The last bad
// value, twenty nines, is larger than a 64-bit number can hold, so it must be caught as an
// overflow and not wrap round to some width that would pass. Text behind the number is refused
// too, while a comment there is cut off first.
TEST(Config, DizWidthIsTarnelersAndANumber) {
  EXPECT_EQ(read_config("OutFile C:\\A\n", Program::Tarneler).DIZwidth, 254u);
  EXPECT_EQ(read_config("dizwidth 45   ; one screen column less\n", Program::Tarneler).DIZwidth, 45u);
  EXPECT_EQ(read_config("DizWidth 65535\n", Program::Tarneler).DIZwidth, 65535u);
  EXPECT_EQ(read_config("DizWidth 45\n", Program::Tarnel).DIZwidth, 254u);  // not tarnel's keyword
  for (const char* bad : {"0", "65536", "-5", "45 chars", "", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(failure_of(std::string("DizWidth ") + bad + "\n", Program::Tarneler),
              std::string("\nDizWidth '") + bad +
                  "' is not a number of characters from 1 to 65535\nEdit your CFG File a little bit to run this "
                  "programm\n\n");
  }
}

}  // namespace

namespace {

// Keywords match by their beginning, but this value must match as a whole: "Yesterday" is refused
// although it starts with Yes. The refusals apply to tarneler, since tarnel does not look at the
// value.
TEST(Config, ReceiptIsYesOrNoAndOffWithoutTheLine) {
  EXPECT_FALSE(read_config("Password Secret\n", Program::Tarneler).receipt);
  EXPECT_TRUE(read_config("Receipt Yes\n", Program::Tarneler).receipt);
  EXPECT_TRUE(read_config("receipt   YES   ; word back by netmail\n", Program::Tarneler).receipt);
  EXPECT_FALSE(read_config("Receipt Yes\nReceipt no\n", Program::Tarneler).receipt);  // the last line holds
  EXPECT_FALSE(read_config("Receipt Yes\n", Program::Tarnel).receipt);  // tarneler's keyword, passed over
  for (const char* value : {"Maybe", "Yesterday", ""})
    EXPECT_EQ(failure_of(std::string("Receipt ") + value + "\n", Program::Tarneler),
              std::string("\nReceipt '") + value + "' is not Yes or No" +
                  "\nEdit your CFG File a little bit to run this programm\n\n")
        << value;
}

// LineEnds settles how every files.bbs made anew ends its lines.
TEST(Config, LineEndsIsLfOrCrlfAndUnsetWithoutTheLine) {
  // Testing an optional asks whether it holds anything, not what it holds. This line therefore
  // proves that the setting is unset, which is different from CRLF, where the optional holds
  // false. Code that reads the field has to keep the two apart, which is why the cases below
  // compare with a filled optional.
  EXPECT_FALSE(read_config("Password Secret\n", Program::Tarneler).new_lists_lf);
  EXPECT_EQ(read_config("LineEnds LF\n", Program::Tarneler).new_lists_lf, std::optional<bool>(true));
  EXPECT_EQ(read_config("lineends   crlf  ; as DOS has it\n", Program::Tarneler).new_lists_lf, std::optional<bool>(false));
  EXPECT_EQ(read_config("LineEnds CRLF\nLineEnds Lf\n", Program::Tarneler).new_lists_lf, std::optional<bool>(true));
  EXPECT_FALSE(read_config("LineEnds LF\n", Program::Tarnel).new_lists_lf);  // tarneler's keyword, passed over
  for (const char* value : {"CR", "LFCR", "CR LF", ""})
    EXPECT_EQ(failure_of(std::string("LineEnds ") + value + "\n", Program::Tarneler),
              std::string("\nLineEnds '") + value + "' is not LF or CRLF" +
                  "\nEdit your CFG File a little bit to run this programm\n\n")
        << value;
}

// One file serves both programs: each knows the keywords of the own system.
TEST(Config, BothProgramsKnowTheOwnSystemsKeywords) {
  for (const char* keyword : {"Netmail", "Address", "Sysop", "Area"}) {
    EXPECT_GT(parse(keyword, tarnel_config_lines), 0) << keyword;
    EXPECT_GT(parse(keyword, tarneler_config_lines), 0) << keyword;
  }
}

// The trailing separator follows the form of the path: '/' for the host path, and '\\' for the DOS
// path checked further down. An area number may have leading zeros, so 0200 is area 200, and a tab
// separates it from the directory as a blank does. Both blanks inside "Sam  Sysop" stay. An area
// without a name gets one made from its number, "Area 32767".
TEST(Config, TheOwnSystemAndItsAreas) {
  for (Program program : {Program::Tarnel, Program::Tarneler}) {
    Config cfg = read_config(
        "Netmail /var/spool/ftn/netmail\n"
        "Address 2:2454/100.5\n"
        "Sysop   Sam  Sysop   ; the sysop\n"
        "Area 1 /srv/ftn/files/utils Utilities and tools\n"
        "area 32767 C:\\FILES\\LAST\\\n"
        "Area 0200\t/srv/ftn/files/200\n",
        program);
    EXPECT_EQ(cfg.NETMAILpath, "/var/spool/ftn/netmail/");
    ASSERT_TRUE(cfg.ADR.has_value());
    EXPECT_EQ(*cfg.ADR, (Address{2, 2454, 100, 5}));
    EXPECT_EQ(cfg.USERname, "Sam  Sysop");
    EXPECT_TRUE(cfg.names_own_system());
    ASSERT_EQ(cfg.areas.size(), 3u);
    EXPECT_EQ(cfg.areas[0].number, 1);
    EXPECT_EQ(cfg.areas[0].directory, "/srv/ftn/files/utils");
    EXPECT_EQ(cfg.areas[0].name, "Utilities and tools");
    EXPECT_EQ(cfg.areas[0].line, 4u);
    EXPECT_EQ(cfg.areas[1].number, 32767);
    EXPECT_EQ(cfg.areas[1].directory, "C:\\FILES\\LAST\\");
    EXPECT_EQ(cfg.areas[1].name, "Area 32767");
    EXPECT_EQ(cfg.areas[2].number, 200);
  }
  EXPECT_EQ(parse_netmail("C:\\FD\\NETMAIL"), "C:\\FD\\NETMAIL\\");
  EXPECT_EQ(parse_netmail("/var/netmail/"), "/var/netmail/");
  // Sysop is missing here, and two of the three settings are not enough: names_own_system() holds
  // only when netmail path, address and name are all given.
  EXPECT_FALSE(read_config("Netmail /x\nAddress 2:1/1\n", Program::Tarnel).names_own_system());
}

// For an area given twice the message names both lines, the second as the bad one and the first as
// the place where the number was used. The point 65536 is one above the largest that fits, and is
// refused instead of wrapping to 0.
TEST(Config, BadSystemAndAreaLinesEndTheRunWithTheirLineNumber) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"Area 5 /a\nArea 5 /b\n", "\nBad Area line 2 of %s - area 5 is given in line 1 already"},
      {"; x\nArea 40000 /a\n", "\nBad Area line 2 of %s - '40000' is no area number from 1 to 32767"},
      {"Area 123456 /a\n", "\nBad Area line 1 of %s - '123456' is no area number from 1 to 32767"},
      {"Area 7\n", "\nBad Area line 1 of %s - area 7 has no directory"},
      {"Address 2:2454/100.65536\n", "\nBad Address line 1 of %s - '2:2454/100.65536' is no address zone:net/node[.point]"},
      {"Address\n", "\nBad Address line 1 of %s - '' is no address zone:net/node[.point]"},
      {"Netmail\n", "\nBad Netmail line 1 of %s - no directory"},
      {"Sysop ; nobody\n", "\nBad Sysop line 1 of %s - no name"},
  };
  for (const auto& c : cases) {
    TempDir t;
    write_file(t / "Tarnel.Cfg", dos(c.text));
    for (Program program : {Program::Tarnel, Program::Tarneler}) {
      Config cfg;
      try {
        readCfg(t / "Tarnel.Cfg", program, cfg);
        ADD_FAILURE() << c.text;
      } catch (const Fatal& f) {
        char expected[256];
        std::snprintf(expected, sizeof expected, c.message, (t / "Tarnel.Cfg").c_str());
        EXPECT_EQ(f.text, std::string(expected) + "\nEdit your CFG File a little bit to run this programm\n\n");
      }
    }
  }
}

// Names are compared without regard to case but otherwise in full: "UTF8" without its hyphen and
// "CP437x" are refused. "ibmpc" is a second name for CP437, which is also the set when no Charset
// line is given.
TEST(Config, CharsetNamesTheBoardsSetInBothPrograms) {
  struct Case {
    const char* value;
    Charset set;
  } cases[] = {{"CP437", Charset::CP437},  {"ibmpc", Charset::CP437}, {"CP850", Charset::CP850},
               {"cp866", Charset::CP866},  {"LATIN-1", Charset::Latin1}, {"utf-8", Charset::Utf8}};
  for (Program program : {Program::Tarnel, Program::Tarneler}) {
    EXPECT_EQ(read_config("OutFile C:\\A\n", program).charset, Charset::CP437);
    for (const auto& c : cases)
      EXPECT_EQ(read_config(std::string("Charset ") + c.value + "   ; the board's\n", program).charset, c.set)
          << c.value;
    for (const char* bad : {"KOI8-R", "UTF8", "", "CP437x"}) {
      SCOPED_TRACE(bad);
      EXPECT_EQ(failure_of(std::string("Charset ") + bad + "\n", program),
                std::string("\nCharset '") + bad +
                    "' is not one of CP437, CP850, CP866, LATIN-1, UTF-8\nEdit your CFG File a little bit to run "
                    "this programm\n\n");
    }
  }
}

// The whole text has to be an address: a blank before or behind it, a sign or a domain makes it
// none. Zone 0 is refused, while node 0 is allowed. Digits are limited as well, so 000001 fails
// though its value is 1. In the other direction a point of 0 is left out, which makes 2:2454/100
// the text of {2, 2454, 100, 0}.
TEST(Address, ZoneNetNodeAndPoint) {
  EXPECT_EQ(parse_address("2:2454/100"), (Address{2, 2454, 100, 0}));
  EXPECT_EQ(parse_address("1:1/0.65535"), (Address{1, 1, 0, 65535}));
  for (const char* bad : {"", "2:2454", "2/100", "0:1/1", "2:2454/100.", "2:2454/100.x", "2:65536/1", "2:1/1 ",
                          " 2:1/1", "2:1/1@fidonet", "+2:1/1", "2:1/000001"})
    EXPECT_EQ(parse_address(bad), std::nullopt) << bad;
  EXPECT_EQ(address_text({2, 2454, 100, 0}), "2:2454/100");
  EXPECT_EQ(address_text({2, 2454, 100, 5}), "2:2454/100.5");
}

// ContinuationMarks and ContinuationForm share their first twelve letters, so the compared length
// of each must reach beyond "Continuation". If it did not, parse would take the first of the two
// for both kinds of line. The shared part alone must therefore match neither.
TEST(Config, ContinuationMarksAreTarnelersAndTheirOwnKeyword) {
  EXPECT_EQ(read_config("ContinuationMarks |+   ; ProBoard's marks\n", Program::Tarneler).continuation_marks, "|+");
  EXPECT_EQ(read_config("continuationmarks |\n", Program::Tarneler).continuation_marks, "|");
  EXPECT_EQ(read_config("OutFile C:\\A\n", Program::Tarneler).continuation_marks, "");
  // Another keyword of the same beginning sets no marks.
  EXPECT_EQ(read_config("ContinuationForm 31 |\n", Program::Tarneler).continuation_marks, "");
  const int marks = parse("ContinuationMarks |", tarneler_config_lines);
  const int form = parse("ContinuationForm 31 |", tarneler_config_lines);
  EXPECT_GT(marks, 0);
  EXPECT_GT(form, 0);
  EXPECT_NE(marks, form);
  EXPECT_EQ(parse("Continuation |+", tarneler_config_lines), -1);
}

// The form counts as set by its blanks and not by its mark: "33" alone is a form whose mark is the
// zero character. The mark may be any single byte, such as \xB3, and the blanks between number and
// mark are free in count. Tarnel gets a form here that contradicts its marks and must not
// complain, as it reads neither line.
TEST(Config, ContinuationFormAndDizLines) {
  Config none = read_config("OutFile C:\\A\n", Program::Tarneler);
  EXPECT_FALSE(none.continuation_form.set());
  EXPECT_EQ(none.DIZlines, 10u);
  Config pcboard = read_config("continuationform   31   |  ; PCBoard\nDizLines 50\n", Program::Tarneler);
  EXPECT_EQ(pcboard.continuation_form.blanks, 31u);
  EXPECT_EQ(pcboard.continuation_form.mark, '|');
  EXPECT_EQ(pcboard.DIZlines, 50u);
  Config marked = read_config("ContinuationMarks |+\nContinuationForm 1 +\nDizLines 1\n", Program::Tarneler);
  EXPECT_EQ(marked.continuation_form.blanks, 1u);
  EXPECT_EQ(marked.continuation_form.mark, '+');
  EXPECT_EQ(marked.DIZlines, 1u);
  EXPECT_EQ(read_config("ContinuationForm 200 \xB3\n", Program::Tarneler).continuation_form.mark, '\xB3');
  // Further lines indented with no mark, as some boards keep them.
  Config indented = read_config("ContinuationForm   33   ; no mark\n", Program::Tarneler);
  EXPECT_TRUE(indented.continuation_form.set());
  EXPECT_EQ(indented.continuation_form.blanks, 33u);
  EXPECT_EQ(indented.continuation_form.mark, '\0');
  // Not tarnel's keywords: tarnel neither reads nor checks them.
  EXPECT_FALSE(read_config("ContinuationMarks |\nContinuationForm 13 +\n", Program::Tarnel).continuation_form.set());

  const std::string edit = "\nEdit your CFG File a little bit to run this programm\n\n";
  // The number needs a blank behind it, so "13|" is refused, and a second mark or second word is
  // too many. The expected text is checked in two parts around the temporary directory, whose name
  // changes from run to run.
  for (const char* bad : {"0 |", "201 |", "0", "201", "13|", "13 ++", "| 13", "x +", "13 + x", "-1 +", "99999999999 |"}) {
    SCOPED_TRACE(bad);
    const std::string f = failure_of(std::string("; a board\nContinuationForm ") + bad + "\n", Program::Tarneler);
    EXPECT_TRUE(f.starts_with("\nBad ContinuationForm line 2 of /")) << f;
    EXPECT_TRUE(f.ends_with("/Tarnel.Cfg - '" + std::string(bad) + "' is not a number of blanks from 1 to 200 and at most one mark" +
                            edit))
        << f;
  }
  for (const char* bad : {"0", "51", "ten", "10 lines", ""}) {
    SCOPED_TRACE(bad);
    const std::string f = failure_of(std::string("DizLines ") + bad + "\n", Program::Tarneler);
    EXPECT_TRUE(f.starts_with("\nBad DizLines line 1 of /")) << f;
    EXPECT_TRUE(f.ends_with("/Tarnel.Cfg - '" + std::string(bad) + "' is not a number of lines from 1 to 50" + edit)) << f;
  }
  // The board would not read the form's lines back: refused with the form's
  // line, whichever comes first.
  for (const char* cfg : {"ContinuationMarks |\n\nContinuationForm 13 +\n", "\n\nContinuationForm 13 +\nContinuationMarks |\n"}) {
    const std::string f = failure_of(cfg, Program::Tarneler);
    EXPECT_TRUE(f.starts_with("\nBad ContinuationForm line 3 of /")) << f;
    EXPECT_TRUE(f.ends_with("/Tarnel.Cfg - its mark '+' is not one of the ContinuationMarks '|'" + edit)) << f;
  }
  // Under marks a line without one is a comment line of no file.
  for (const char* cfg : {"ContinuationMarks |+\n\nContinuationForm 33\n", "\n\nContinuationForm 33\nContinuationMarks |+\n"}) {
    const std::string f = failure_of(cfg, Program::Tarneler);
    EXPECT_TRUE(f.starts_with("\nBad ContinuationForm line 3 of /")) << f;
    EXPECT_TRUE(f.ends_with("/Tarnel.Cfg - it has no mark, and the ContinuationMarks '|+' need one" + edit)) << f;
  }
}

// Keywords are matched by their beginning: none may be the beginning of another.
TEST(Config, NoKeywordIsTheBeginningOfAnother) {
  // Both tables go into one list because a line is looked up in both before its keyword is called
  // unknown. Each text is cut to its compared length, since a clash depends on those characters
  // alone. A table ends at the entry with length 0. parse takes the first match, so a keyword that
  // began another could take that one's lines.
  std::vector<std::string> all;
  for (const Keyword* table : {tarnel_config_lines, tarneler_config_lines})
    for (int i = 0; table[i].length != 0; ++i) all.emplace_back(table[i].text, table[i].length);
  for (const std::string& a : all)
    for (const std::string& b : all)
      if (a.size() < b.size()) {
        // Strictly shorter keywords are compared with longer ones, which leaves out a keyword
        // against itself and those both programs have in common, such as Netmail.
        EXPECT_FALSE(starts_ignoring_case(b, a)) << a << " begins " << b;
      }
}

}  // namespace

namespace {

// A Netmail value names a *.msg directory, or a message base by its path
// without an extension and its kind, as the tossers' configurations do.
TEST(Config, NetmailNamesADirectoryOrABase) {
  // The kind is recognised only as a separate last word, so /srv/JAM stays a directory, and quotes
  // keep "/srv/mail JAM" one. For a base the path splits at its last separator:
  // /var/spool/ftn/msg/NETMAIL gives the directory /var/spool/ftn/msg/ and remains whole as the
  // base. For a *.msg directory the base stays empty.
  const struct {
    std::string line;
    NetmailKind kind;
    std::string directory, base;
  } cases[] = {
      {"Netmail /var/spool/ftn/netmail", NetmailKind::Msg, "/var/spool/ftn/netmail/", ""},
      {"Netmail /var/spool/ftn/msg/NETMAIL JAM", NetmailKind::Jam, "/var/spool/ftn/msg/",
       "/var/spool/ftn/msg/NETMAIL"},
      {"Netmail /var/spool/ftn/netmail\tsquish ; hpt's -b Squish", NetmailKind::Squish, "/var/spool/ftn/",
       "/var/spool/ftn/netmail"},
      {"Netmail \"/srv/my mail/net\" Jam", NetmailKind::Jam, "/srv/my mail/", "/srv/my mail/net"},
      {"Netmail C:\\FD\\NETMAIL JAM", NetmailKind::Jam, "C:\\FD\\", "C:\\FD\\NETMAIL"},
      // A directory whose last word is a kind's name is written in quotes.
      {"Netmail \"/srv/mail JAM\"", NetmailKind::Msg, "/srv/mail JAM/", ""},
      {"Netmail /srv/JAM", NetmailKind::Msg, "/srv/JAM/", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (Program program : {Program::Tarnel, Program::Tarneler}) {
      const Config cfg = read_config(c.line + "\n", program);
      EXPECT_EQ(cfg.netmail_kind, c.kind);
      EXPECT_EQ(cfg.NETMAILpath, c.directory);
      EXPECT_EQ(cfg.netmail_base, c.base);
    }
  }
}

// A path in double quotes may hold blanks, and a ';' that begins no comment;
// a doubled quote inside is one quote, as names are written in files.bbs.
TEST(Config, PathValuesMayStandInQuotes) {
  // Each case names the field it checks by a member pointer, so one loop serves OutFile, XlistFile
  // and Netmail. Three quotes in front read as the opening one and a doubled one:
  // \"\"\"quoted\"\"\" gives the word with one quote on each side. The last case is the
  // counterpart without quotes, where /srv/a;b loses everything from the ';' on.
  const struct {
    std::string line;
    Program program;
    std::string Config::*field;
    std::string path;
  } cases[] = {
      {"OutFile \"/srv/ftn/my reports/undesc.txt\"", Program::Tarnel, &Config::OUTfile,
       "/srv/ftn/my reports/undesc.txt"},
      {"OutFile \"C:\\My Reports\\undesc.txt\"   ; the week's report", Program::Tarneler, &Config::OUTfile,
       "C:\\My Reports\\undesc.txt"},
      {"XlistFile\t\"/srv/ftn/lists/all; files.lst\" ; the ';' inside is the path's", Program::Tarnel,
       &Config::XLISTfile, "/srv/ftn/lists/all; files.lst"},
      {"OutFile \"a\"\"b\"", Program::Tarnel, &Config::OUTfile, "a\"b"},
      {"OutFile \"\"\"quoted\"\"\"", Program::Tarnel, &Config::OUTfile, "\"quoted\""},
      {"Netmail \"/srv/ftn/net mail\" ; tosser's", Program::Tarnel, &Config::NETMAILpath, "/srv/ftn/net mail/"},
      {"Netmail \"C:\\FD\\NET MAIL\"", Program::Tarneler, &Config::NETMAILpath, "C:\\FD\\NET MAIL\\"},
      // Unquoted values stay as they always were: a quote not in front is the path's own.
      {"OutFile C:\\a\"b", Program::Tarnel, &Config::OUTfile, "C:\\a\"b"},
      {"OutFile C:\\My Reports\\undesc.txt ; blanks inside stay", Program::Tarnel, &Config::OUTfile,
       "C:\\My Reports\\undesc.txt"},
      {"OutFile /srv/a;b", Program::Tarnel, &Config::OUTfile, "/srv/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(read_config(c.line + "\n", c.program).*c.field, c.path);
  }
  Config cfg = read_config(
      "FromList \"/srv/ftn/lists/other bbs.lst\"\nFromList \"C:\\Lists\\A \"\"B\"\";1.LST\" ; B's\n", Program::Tarneler);
  EXPECT_EQ(cfg.INLIST, (std::vector<std::string>{"/srv/ftn/lists/other bbs.lst", "C:\\Lists\\A \"B\";1.LST"}));
}

// "Charset <set> <area>...": those areas' set; the board keeps its own, in
// whichever order the lines stand.
TEST(Config, CharsetNamesTheSetOfAreas) {
  // A Charset line with numbers behind the set changes those areas and leaves the board's set
  // alone, so UTF-8 in the second line still becomes the board's. Area 3 has no line and falls
  // back to it. Area 2 comes before each bad number to show that a good one does not save the
  // line.
  for (Program program : {Program::Tarnel, Program::Tarneler}) {
    Config cfg = read_config("Charset CP866 2 12\nCharset UTF-8\nCharset latin-1 32767 ; west\n", program);
    EXPECT_EQ(cfg.charset, Charset::Utf8);
    const AreaCharsets sets = cfg.area_sets();
    EXPECT_EQ(sets.of(2), Charset::CP866);
    EXPECT_EQ(sets.of(12), Charset::CP866);
    EXPECT_EQ(sets.of(32767), Charset::Latin1);
    EXPECT_EQ(sets.of(3), Charset::Utf8);
    EXPECT_TRUE(sets.differ());
    EXPECT_EQ(sets.report(), Charset::Utf8);
    for (const char* bad : {"0", "32768", "2x", "-1"}) {
      SCOPED_TRACE(bad);
      const std::string failure = failure_of(std::string("Charset CP866 2 ") + bad + "\n", program);
      EXPECT_TRUE(failure.starts_with("\nBad Charset line 1 of ")) << failure;
      EXPECT_NE(failure.find(std::string(" - '") + bad + "' is no area number from 1 to 32767"), std::string::npos)
          << failure;
    }
  }
  EXPECT_NE(failure_of("Charset KOI8-R 2\n", Program::Tarnel).find("\nCharset 'KOI8-R' is not one of"), std::string::npos);
  // An area given the board's set changes nothing; the report stays in it.
  const AreaCharsets same = read_config("Charset CP866\nCharset CP866 4\n", Program::Tarnel).area_sets();
  // What counts is whether the sets differ, not whether an area has a line of its own. With CP866
  // for the board and for area 4 the report stays CP866; with area 4 alone in CP866 beside a CP437
  // board, the report is expected in UTF-8.
  EXPECT_FALSE(same.differ());
  EXPECT_EQ(same.report(), Charset::CP866);
  const AreaCharsets mixed = read_config("Charset CP866 4\n", Program::Tarnel).area_sets();
  EXPECT_TRUE(mixed.differ());
  EXPECT_EQ(mixed.report(), Charset::Utf8);
  EXPECT_EQ(mixed.dos_text(4), Charset::CP866);
  EXPECT_EQ(mixed.dos_text(5), Charset::CP437);
  // For an area in CP866 the DOS text keeps that set, but LATIN-1 is expected to give CP437 here,
  // although neither the board nor the area names it.
  EXPECT_EQ(read_config("Charset UTF-8\nCharset LATIN-1 4\n", Program::Tarnel).area_sets().dos_text(4), Charset::CP437);
}

// "FromList <path> [<set>]": a last word that names a set is the list's set.
TEST(Config, FromListMayNameItsSet) {
  Config cfg = read_config("FromList C:\\LISTS\\A.LST cp866\n"
                           "FromList \"/srv/ftn/lists/other bbs.lst\" LATIN-1 ; west\n"
                           "FromList C:\\LISTS\\B.LST\n"
                           "FromList C:\\MY LISTS\\C.LST\n"
                           "FromList UTF-8\n",
                           Program::Tarneler);
  // A last word is taken off the path only if it names a set and a path is left before it.
  // "LISTS\\C.LST" names none, so the path keeps its blank, and the lone UTF-8 is itself the path.
  EXPECT_EQ(cfg.INLIST, (std::vector<std::string>{"C:\\LISTS\\A.LST", "/srv/ftn/lists/other bbs.lst",
                                                   "C:\\LISTS\\B.LST", "C:\\MY LISTS\\C.LST", "UTF-8"}));
  // The two vectors go by the same index, so a list without a set still needs its empty entry.
  // Without it, the set of a later list would move to an earlier path.
  EXPECT_EQ(cfg.INLIST_sets, (std::vector<std::optional<Charset>>{Charset::CP866, Charset::Latin1, std::nullopt,
                                                                   std::nullopt, std::nullopt}));
  // A word behind the quotes that names no set is text glued to the path, as before.
  EXPECT_NE(failure_of("FromList \"/srv/a.lst\" KOI8-R\n", Program::Tarneler).find("holds text behind its closing quote"),
            std::string::npos);
}

TEST(Config, AnAreaDirectoryMayStandInQuotes) {
  const struct {
    std::string line;
    std::string directory;
    std::string name;
  } cases[] = {
      {"Area 3 \"/srv/ftn/files/my area\" My area", "/srv/ftn/files/my area", "My area"},
      {"Area 3\t\"/srv/ftn/files/B\xC3\xBC" "cher f\xC3\xBCr Kinder\"\tB\xC3\xBC" "cher",
       "/srv/ftn/files/B\xC3\xBC" "cher f\xC3\xBCr Kinder", "B\xC3\xBC" "cher"},
      {"Area 3 \"/srv/files/semi;colon\" ; a comment", "/srv/files/semi;colon", "Area 3"},
      {"Area 3 \"/srv/files/semi;colon\";a comment", "/srv/files/semi;colon", "Area 3"},
      {"Area 3 \"/srv/files/12\"\" disks\" Disks \"of old\"", "/srv/files/12\" disks", "Disks \"of old\""},
      {"Area 3 \"C:\\FILES\\MY AREA\\\"", "C:\\FILES\\MY AREA\\", "Area 3"},
      // Unquoted, the directory ends at its first blank as it always did.
      {"Area 3 /srv/ftn/files/my area", "/srv/ftn/files/my", "area"},
      {"Area 3 /srv/ftn/files/a\"b\" c", "/srv/ftn/files/a\"b\"", "c"},
      {"Area 3 /srv/ftn/files/games Games; the comment", "/srv/ftn/files/games", "Games"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    for (Program program : {Program::Tarnel, Program::Tarneler}) {
      Config cfg = read_config(c.line + "\n", program);
      ASSERT_EQ(cfg.areas.size(), 1u);
      EXPECT_EQ(cfg.areas[0].number, 3);
      EXPECT_EQ(cfg.areas[0].directory, c.directory);
      EXPECT_EQ(cfg.areas[0].name, c.name);
    }
  }
}

// A quote left open, an empty pair of quotes or text glued behind the closing
// quote end the run with the line, as any other bad value does.
TEST(Config, BadQuotedPathsEndTheRunWithTheirLine) {
  // With the quote left open, the ';' in "/srv/a ; comment" does not cut the line, so the message
  // shows the value with it. Three quotes alone are an opening one and a doubled one, hence not
  // closed. A tab in the value is shown as a blank. For a quote glued to the keyword the message
  // quotes the line up to its first blank, and for Area the glued text spoils the number first.
  const struct {
    std::string text;
    Program program;
    std::string message;
  } cases[] = {
      {"; report\nOutFile \"/srv/my reports/undesc.txt\n", Program::Tarnel,
       "\nBad OutFile line 2 of %s - the quote of '\"/srv/my reports/undesc.txt' is not closed"},
      {"OutFile \"/srv/a ; comment\n", Program::Tarneler,
       "\nBad OutFile line 1 of %s - the quote of '\"/srv/a ; comment' is not closed"},
      {"XlistFile \"\"\"\n", Program::Tarnel, "\nBad XlistFile line 1 of %s - the quote of '\"\"\"' is not closed"},
      {"Area 3 \"/srv/ftn/files/my area My area\n", Program::Tarnel,
       "\nBad Area line 1 of %s - the quote of '\"/srv/ftn/files/my area My area' is not closed"},
      {"Netmail \"/srv/net\tmail\n", Program::Tarneler,
       "\nBad Netmail line 1 of %s - the quote of '\"/srv/net mail' is not closed"},
      {"OutFile \"\"\n", Program::Tarnel, "\nBad OutFile line 1 of %s - no path"},
      {"FromList \"\" ; none yet\n", Program::Tarneler, "\nBad FromList line 1 of %s - no path"},
      {"Netmail \"\"\n", Program::Tarnel, "\nBad Netmail line 1 of %s - no directory"},
      {"Area 3 \"\" Empty\n", Program::Tarneler, "\nBad Area line 1 of %s - area 3 has no directory"},
      {"OutFile \"/srv/a\" /srv/b\n", Program::Tarnel,
       "\nBad OutFile line 1 of %s - '\"/srv/a\" /srv/b' holds text behind its closing quote"},
      {"FromList \"/srv/a\".lst\n", Program::Tarneler,
       "\nBad FromList line 1 of %s - '\"/srv/a\".lst' holds text behind its closing quote"},
      {"Area 3 \"/srv/my area\"Games\n", Program::Tarnel,
       "\nBad Area line 1 of %s - '\"/srv/my area\"Games' holds text behind its closing quote"},
      // A quote glued to the keyword would leave the path's last word as the path.
      {"OutFile\"/srv/my reports/undesc.txt\"\n", Program::Tarnel,
       "\nBad OutFile line 1 of %s - 'OutFile\"/srv/my' holds no blank before its quote"},
      {"Netmail\"/srv/net mail\"\n", Program::Tarneler,
       "\nBad Netmail line 1 of %s - 'Netmail\"/srv/net' holds no blank before its quote"},
      {"Area 3\"/srv/my area\" Games\n", Program::Tarnel,
       "\nBad Area line 1 of %s - '3\"/srv/my' is no area number from 1 to 32767"},
      {"Netmail \"\" JAM\n", Program::Tarnel, "\nBad Netmail line 1 of %s - no base"},
      {"Netmail NETMAIL Squish\n", Program::Tarneler,
       "\nBad Netmail line 1 of %s - the base 'NETMAIL' names no directory"},
      {"Netmail /var/spool/ftn/msg/ JAM\n", Program::Tarnel,
       "\nBad Netmail line 1 of %s - the base '/var/spool/ftn/msg/' names a directory, not a base"},
      {"Netmail \"/srv/my mail/net\" extra JAM\n", Program::Tarneler,
       "\nBad Netmail line 1 of %s - '\"/srv/my mail/net\" extra' holds text behind its closing quote"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir t;
    write_file(t / "Tarnel.Cfg", dos(c.text));
    Config cfg;
    try {
      readCfg(t / "Tarnel.Cfg", c.program, cfg);
      ADD_FAILURE() << "no failure";
    } catch (const Fatal& f) {
      EXPECT_EQ(f.text, format(c.message.c_str(), (t / "Tarnel.Cfg").c_str()) +
                            "\nEdit your CFG File a little bit to run this programm\n\n");
    }
  }
}

// Quotes are the paths' alone: other values keep a quote, and a ';' behind it
// begins their comment as before.
TEST(Config, OtherValuesKeepTheirQuotes) {
  // Sysop takes no path, so its quotes protect nothing: the value ends at the ';' and keeps the
  // opening quote as a character of the name. The adopt comment keeps both quotes, which then
  // belong to the text compared with descriptions.
  Config cfg = read_config("AdoptComment \"No description\" ; a quote\nSysop \"Sam; Sysop\"\n", Program::Tarnel);
  EXPECT_EQ(cfg.ADOPT, std::vector<std::string>{"\"No description\""});
  EXPECT_EQ(cfg.USERname, "\"Sam");
}

}  // namespace
