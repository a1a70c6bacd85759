// SPDX-License-Identifier: GPL-2.0-or-later
// A character set per area: replies, lists and DIZ texts converted into each
// area's own set, the report of a board of several sets in UTF-8, and the
// console and the receipt showing the text as it was stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "area_box.h"
#include "common/msg_header.h"
#include "sysfile_builder.h"
#include "system_files_fixture.h"
#include "test_support.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr BoxShape kShape{17, 30};

// `name` may have at most 16 bytes: the subtraction is unsigned, and a longer name would wrap it
// to a huge count. The padding counts bytes, not columns, so a UTF-8 name gets fewer blanks than
// its width on screen would call for.
std::string list_line(const std::string& name, const std::string& description) {
  std::string line = name + std::string(16 - name.size(), ' ') + "12345 11-20-95 ";
  return line + description + "\n";
}

// "Привет" and "Ящик" in code page 866, and in UTF-8.
const std::string kHelloCp866 = "\x8F\xE0\xA8\xA2\xA5\xE2";
const std::string kHelloUtf8 = "\u041F\u0440\u0438\u0432\u0435\u0442";
const std::string kBoxCp866 = "\x9F\xE9\xA8\xAA";
const std::string kBoxUtf8 = "\u042F\u0449\u0438\u043A";

// Two areas on drive C:, Utilities (1) and Games (2), with their system files.
class AreaSets : public testing::Test {
 protected:
  AreaSets() {
    // 241 and 123 are also the net and node that reply() writes as both origin and destination, so
    // the two places must change together.
    write_file(root / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 241, 123));
    write_file(root / "FD/FILES.RA", build_files_ra({"C:\\BBS\\FILES\\UTILS", "C:\\BBS\\FILES\\GAMES"}));
    make_dirs(root / "FD/NETMAIL");
    // The files exist on disk beside their files.bbs lines, because a $MOVE has to move a file and
    // not just its line. Their content is no archive; a test that needs one overwrites the file.
    for (const char* name : {"UTILS/NEWUTIL.ZIP", "UTILS/TOOLBOX.ZIP", "GAMES/NEWGAME.ZIP"})
      write_file(root / (std::string("BBS/FILES/") + name), "data");
    put("BBS/FILES/UTILS/FILES.BBS", dos("NEWUTIL.ZIP  No description\nTOOLBOX.ZIP  No description\n"));
    put("BBS/FILES/GAMES/FILES.BBS", dos("NEWGAME.ZIP  No description\n"));
  }

  // Each call writes the whole file anew, with `more` after the common lines, so a test passes all
  // its extra settings in one call.
  void config(const std::string& more) {
    put("BBS/Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\n"
                              "OutFile C:\\BBS\\UNDESC.TXT\n"
                              "AdoptComment No description\n"
                              "Password Secret\n" +
                              more));
  }
  void put(const std::string& relative, const std::string& data) { write_file(root / relative, data); }
  std::string get(const std::string& relative) const { return read_file(root / relative); }

  // Drive C: is mapped to the temporary root, so C:\BBS in the configuration is root/BBS, the
  // directory that also holds Tarnel.Cfg and that the program starts in. LC_ALL is set on every
  // run, so the console's character set does not depend on the machine running the tests.
  RunResult run(const char* program, const std::vector<std::string>& args, const std::string& locale = "C") {
    return run_program(program, args, root / "BBS",
                       {{"TARNEL_DRIVE_C", root.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}, {"LC_ALL", locale}});
  }

  // Stores a netmail message as the fixed-size header, the body and a closing NUL. The subject is
  // the configuration's password in capitals. The body goes in as given, so callers supply the
  // \r\n line ends and the control lines that begin with \x01. The number 5 matters: the receipt
  // tests expect the program's answer in 6.MSG.
  void reply(const std::string& body) {
    msg_header r;
    r.set_text(msg_header::fromUserName, 36, "Sam Sysop");
    r.set_text(msg_header::toUserName, 36, "Tarnel");
    r.set_text(msg_header::subject, 72, "SECRET");
    r.set_word(msg_header::destNet, 241);
    r.set_word(msg_header::destNode, 123);
    r.set_word(msg_header::origNet, 241);
    r.set_word(msg_header::origNode, 123);
    r.set_word(msg_header::Attribute, msg_header::kPrivate);
    put("FD/NETMAIL/5.MSG",
        std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size()) + body + std::string(1, '\0'));
  }

  // The quoted report of one area, its box in UTF-8 as a UTF-8 editor has it,
  // with each answer under its file line.
  static std::string quoted(int area, const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& answers) {
    std::string text;
    // utf8_box works byte by byte, so `name` has to be ASCII here: the byte 0xD0, which begins
    // many Cyrillic letters in UTF-8, would be taken for a box character.
    std::string b = utf8_box(box(area, name, kShape));
    // box() ends each of its lines with "\n", so the loop quotes all three and leaves no
    // remainder.
    for (std::size_t at = 0, lf; (lf = b.find('\n', at)) != std::string::npos; at = lf + 1)
      text += " > " + b.substr(at, lf - at) + "\r\n";
    text += "\r\n";
    for (const auto& [file, answer] : answers) {
      std::string line = list_line(file, "No description");
      // Takes off the "\n" from list_line, since the message needs "\r\n". The answer follows
      // without the " > " mark, which sets it apart from the quoted report.
      line.pop_back();
      text += " > " + line + "\r\n" + answer + "\r\n\r\n";
    }
    return text;
  }

  TempDir root;
};

TEST_F(AreaSets, OneUtf8ReplyIntoAreasOfCp437AndCp866) {
  config("Charset CP437\nCharset CP866 2\n");
  // The literal is split after \x01 because a hex escape takes every hex digit that follows:
  // "\x01CHRS" would read the C as part of the number. The M of MSGID is no hex digit and needs no
  // split.
  reply("\x01MSGID: 2:241/123 1\r\n\x01" "CHRS: UTF-8 4\r\n" +
        quoted(1, "Utilities", {{"NEWUTIL.ZIP", "F\u00FCr Spiele \u00BD"}, {"TOOLBOX.ZIP", "$MOVE 2," + kBoxUtf8}}) +
        quoted(2, "Games", {{"NEWGAME.ZIP", kHelloUtf8}}));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  // One reply in UTF-8 ends up as different bytes per area: here ü becomes 0x81 and ½ becomes
  // 0xAB, both from code page 437. The line of TOOLBOX.ZIP has left with its file.
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("NEWUTIL.ZIP  F\x81r Spiele \xAB\n"));
  // The moved file's new description in the set of the area it goes to.
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  " + kHelloCp866 + "\nTOOLBOX.ZIP  " + kBoxCp866 + "\n"));
  // Stored whole in code page 866: no note; the C locale's console lacks the letters.
  EXPECT_TRUE(holds(r.out, "\nArea 2 NEWGAME.ZIP: No description -> ??????\n")) << r.out;
}

TEST_F(AreaSets, AMoveWithoutTextTakesItsLineIntoTheTargetsSet) {
  config("Charset CP437\nCharset CP866 2\n");
  // The byte 0x94 is ö in code page 437 but Ф in code page 866, so copying the line unconverted
  // would change its text without a sign.
  put("BBS/FILES/UTILS/FILES.BBS", dos("NEWUTIL.ZIP  No description\nTOOLBOX.ZIP  Sch\x94nes Werkzeug\n"));
  reply("\x01" "CHRS: UTF-8 4\r\n" + quoted(1, "Utilities", {{"TOOLBOX.ZIP", "$MOVE 2"}}));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  // "ö" is not in code page 866.
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  No description\nTOOLBOX.ZIP  Sch?nes Werkzeug\n"));
}

TEST_F(AreaSets, AReportOfSeveralSetsIsUtf8WithItsChrsLine) {
  config("Charset CP437\nCharset CP866 2\n");
  // Area 2's name in its box is in its set too.
  const std::string games = box(2, "Games " + kHelloCp866, kShape);
  std::string games_utf8 = utf8_box(games);
  // The swap works after utf8_box because none of the six code page 866 bytes is a box character,
  // so they pass through unchanged. Doing it last also keeps the padding right: box() counted six
  // one-byte letters, which are twelve bytes in UTF-8 but still six columns.
  games_utf8.replace(games_utf8.find(kHelloCp866), kHelloCp866.size(), kHelloUtf8);
  put("BBS/ALLFILES.LST", dos(box(1, "Utilities", kShape) + "\n" + list_line("NEWUTIL.ZIP", "No description F\x81r") +
                              "\n" + games + "\n" + list_line("NEWGAME.ZIP", "No description " + kHelloCp866)));
  const std::string expected =
      dos("\n" + utf8_box(box(1, "Utilities", kShape)) + "\n" + list_line("NEWUTIL.ZIP", "No description F\u00FCr") +
          "\n" + games_utf8 + "\n" + list_line("NEWGAME.ZIP", "No description " + kHelloUtf8));
  ASSERT_EQ(run(TARNEL_BIN, {"-L"}).code, 1);
  EXPECT_EQ(get("BBS/UNDESC.TXT"), expected);
  RunResult r = run(TARNEL_BIN, {"-O"});
  ASSERT_EQ(r.code, 1) << r.out;
  std::string message;
  // The netmail directory was empty until this run, so the message is found without knowing its
  // number. With a second file there, the one kept would depend on the directory's order.
  for (const auto& e : std::filesystem::directory_iterator(root / "FD/NETMAIL")) message = read_file(e.path().string());
  ASSERT_GT(message.size(), msg_header::kSize);
  const std::string body = message.substr(msg_header::kSize);
  EXPECT_TRUE(holds(body, "\x01" "CHRS: UTF-8 4\r\n")) << body;
  // substr(2) drops the report's leading "\r\n", so the check asks for one empty line ahead of the
  // first box.
  EXPECT_TRUE(holds(body, "\r\n\r\n" + expected.substr(2))) << body;
}

// The report a Linux-native board makes from its areas: the same.
TEST_F(AreaSets, AReportFromTheAreasOfSeveralSetsIsUtf8) {
  // There is no XlistFile here, so the report has to come from the files.bbs of the two Area
  // lines. Area 1 has no Charset of its own, and its 0x81 is still expected to be read as ü, as in
  // code page 437.
  put("BBS/Tarnel.Cfg", "Netmail " + (root / "FD/NETMAIL") + "\nAddress 2:241/123\nSysop Sam Sysop\n"
                        "OutFile " + (root / "BBS/UNDESC.TXT") + "\nAdoptComment No description\n"
                        "Area 1 " + (root / "BBS/FILES/UTILS") + " Utilities\n"
                        "Area 2 " + (root / "BBS/FILES/GAMES") + " Games\n"
                        "Charset CP866 2\n");
  put("BBS/FILES/UTILS/FILES.BBS", "NEWUTIL.ZIP  No description F\x81r\nTOOLBOX.ZIP  Described\n");
  put("BBS/FILES/GAMES/FILES.BBS", "NEWGAME.ZIP  No description " + kHelloCp866 + "\n");
  RunResult r = run(TARNEL_BIN, {"-L"});
  ASSERT_EQ(r.code, 1) << r.out;
  const std::string report = get("BBS/UNDESC.TXT");
  EXPECT_TRUE(holds(report, " No description F\u00FCr\r\n")) << report;
  EXPECT_TRUE(holds(report, " No description " + kHelloUtf8 + "\r\n")) << report;
  EXPECT_TRUE(holds(report, "\u2551")) << report;  // the boxes in UTF-8
  // 0xBA is the upright box line in code page 437. No UTF-8 character of this report contains that
  // byte, so finding it means a box was left unconverted. A fixture text with к (D0 BA) would
  // break this check.
  EXPECT_FALSE(holds(report, "\xBA")) << report;
}

TEST_F(AreaSets, ForeignListsReadInTheSetTheyAreNamedWithAndTheReportReadBack) {
  // The quotes hold together a path with a blank in it, so that LATIN-1 is read as the list's set.
  config("Charset CP437\nCharset CP866 2\n"
         "FromList \"C:\\LISTS\\MY LISTS\\WEST.LST\" LATIN-1\n"
         "FromList C:\\LISTS\\EAST.LST\n");
  put("BBS/FILES/GAMES/FILES.BBS", dos("NEWGAME.ZIP  No description " + kHelloCp866 + "\n"));
  put("BBS/ALLFILES.LST", dos(box(1, "Utilities", kShape) + "\n" + list_line("NEWUTIL.ZIP", "No description") +
                              "\n" + box(2, "Games", kShape) + "\n" +
                              list_line("NEWGAME.ZIP", "No description " + kHelloCp866)));
  // The report in UTF-8: its line of area 2 must still be taken for the one in files.bbs.
  ASSERT_EQ(run(TARNEL_BIN, {"-L"}).code, 1);
  // 0xFC is ü in Latin-1 but a raised n in code page 437. The 0x81 expected in files.bbs shows
  // that the set named in FromList was used.
  put("LISTS/MY LISTS/WEST.LST", dos(list_line("NEWUTIL.ZIP", "F\xFCr alle")));
  // Not UTF-8, and not named: read in the set of the area it describes.
  put("LISTS/EAST.LST", dos(list_line("NEWGAME.ZIP", kBoxCp866)));
  RunResult r = run(TARNELER_BIN, {"-F"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("NEWUTIL.ZIP  F\x81r alle\nTOOLBOX.ZIP  No description\n"));
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  " + kBoxCp866 + "\n"));
}

#ifdef TARNEL_HAVE_LIBARCHIVE
TEST_F(AreaSets, ADizNotInUtf8IsReadInItsAreasDosSet) {
  config("Charset UTF-8\nCharset CP866 2\n");
  put("BBS/ALLFILES.LST", dos(box(1, "Utilities", kShape) + "\n" + list_line("NEWUTIL.ZIP", "No description") +
                              "\n" + box(2, "Games", kShape) + "\n" + list_line("NEWGAME.ZIP", "No description")));
  // 0x8F cannot begin a character in UTF-8, so this text cannot pass for UTF-8 and the area's set
  // has to decide. The 0x81 in the other archive is ruled out in the same way.
  put("BBS/FILES/GAMES/NEWGAME.ZIP", archive_of({{"FILE_ID.DIZ", kHelloCp866 + "\r\n"}}));
  // In a UTF-8 area the same bytes are code page 437.
  put("BBS/FILES/UTILS/NEWUTIL.ZIP", archive_of({{"FILE_ID.DIZ", "F\x81r\r\n"}}));
  ASSERT_EQ(run(TARNEL_BIN, {"-L"}).code, 1);
  RunResult r = run(TARNELER_BIN, {"--archives"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  " + kHelloCp866 + "\n"));
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("NEWUTIL.ZIP  F\u00FCr\nTOOLBOX.ZIP  No description\n"));
}
#endif

// One run of the test below. Only the console line varies with the locale; the stored text and the
// receipt are compared with the same UTF-8 text in both cases.
struct ConsoleCase {
  const char* locale;
  const char* shown;  // the change line's text on the console
};

class ChangeLineAndReceipt : public AreaSets, public testing::WithParamInterface<ConsoleCase> {};

// "Größe – Ünïcode": the dash is not in code page 437.
TEST_P(ChangeLineAndReceipt, ShowWhatAUtf8BoardStored) {
  const ConsoleCase& c = GetParam();
  const std::string text = "Gr\u00F6\u00DF" "e \u2013 \u00DCn\u00EF" "code";
  config("Charset UTF-8\nReceipt Yes\n");
  put("BBS/FILES/UTILS/FILES.BBS", "NEWUTIL.ZIP  No description\n");
  reply("\x01MSGID: 2:241/123 1\r\n\x01" "CHRS: UTF-8 4\r\n" + quoted(1, "Utilities", {{"NEWUTIL.ZIP", text}}));
  RunResult r = run(TARNELER_BIN, {}, c.locale);
  EXPECT_EQ(r.code, 0) << r.out;
  // The file was written with bare "\n" line ends, and they are expected to stay that way.
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), "NEWUTIL.ZIP  " + text + "\n");
  EXPECT_TRUE(holds(r.out, std::string("\nArea 1 NEWUTIL.ZIP: No description -> ") + c.shown + "\n")) << r.out;
  // The console may show '?' for the dash, but files.bbs kept it, so no note about a lost
  // character may appear.
  EXPECT_FALSE(holds(r.out, "written as '?'")) << r.out;
  const std::string receipt = read_file(root / "FD/NETMAIL/6.MSG");
  ASSERT_GT(receipt.size(), msg_header::kSize);
  const std::string body = receipt.substr(msg_header::kSize);
  EXPECT_TRUE(holds(body, "\x01" "CHRS: UTF-8 4\r\n")) << body;
  EXPECT_TRUE(holds(body, "\r\nArea 1 NEWUTIL.ZIP: No description -> " + text + "\r\n")) << body;
}

// Under the C locale the line is expected in code page 437: ö is 0x94, ß 0xE1, Ü 0x9A, ï 0x8B, and
// the dash becomes '?'. The literals are split before "e" and "code" because both begin with a hex
// digit.
INSTANTIATE_TEST_SUITE_P(Locales, ChangeLineAndReceipt,
                         testing::Values(ConsoleCase{"C.UTF-8", "Gr\u00F6\u00DF" "e \u2013 \u00DCn\u00EF" "code"},
                                         ConsoleCase{"C", "Gr\x94\xE1" "e ? \x9An\x8B" "code"}));

// With no Charset line the description is stored in code page 437, yet the receipt is in UTF-8
// like the reply it answers.
TEST_F(AreaSets, TheReceiptOfAUtf8ReplyToACp437BoardIsUtf8) {
  config("Receipt Yes\n");
  reply("\x01MSGID: 2:241/123 1\r\n\x01" "CHRS: UTF-8 4\r\n" + quoted(1, "Utilities", {{"NEWUTIL.ZIP", "F\u00FCr"}}));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("NEWUTIL.ZIP  F\x81r\nTOOLBOX.ZIP  No description\n"));
  const std::string body = read_file(root / "FD/NETMAIL/6.MSG").substr(msg_header::kSize);
  EXPECT_TRUE(holds(body, "\x01" "CHRS: UTF-8 4\r\n")) << body;
  EXPECT_TRUE(holds(body, "\r\nArea 1 NEWUTIL.ZIP: No description -> F\u00FCr\r\n")) << body;
}

// A name of an area in CP866 is looked up in that set, whatever the board's.
TEST_F(AreaSets, AReplysNameIsPutIntoItsAreasSet) {
  config("Charset UTF-8\nCharset CP866 2\n");
  const std::string name = "\x8F\xE0.ZIP";  // "Пр.ZIP"
  write_file(root / ("BBS/FILES/GAMES/" + name), "data");
  put("BBS/FILES/GAMES/FILES.BBS", dos(name + "       No description\n"));
  // The reply has the name in UTF-8, while the file on disk and its files.bbs line have it as code
  // page 866 bytes. A match is possible only after conversion to area 2's set, not to the board's
  // UTF-8.
  reply("\x01" "CHRS: UTF-8 4\r\n" + quoted(2, "Games", {{"\u041F\u0440.ZIP", kHelloUtf8}}));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos(name + "       " + kHelloCp866 + "\n"));
}

// A directory of a UTF-8 board named in UTF-8, on a UTF-8 console.
TEST_F(AreaSets, AUtf8PathIsNotGarbledOnAUtf8Console) {
  const std::string dir = root / "BBS/FILES/Spiele f\u00FCr alle";
  make_dirs(dir);
  write_file(dir + "/GAME.ZIP", "data");
  write_file(dir + "/files.bbs", "GAME.ZIP     No description\n");
  // config() does not fit here, as this board uses host paths and its own area. The Password line
  // is repeated because reply() depends on it, and the directory is quoted for its blanks.
  put("BBS/Tarnel.Cfg", "Netmail " + (root / "FD/NETMAIL") + "\nAddress 2:241/123\nSysop Sam Sysop\n"
                        "OutFile " + (root / "BBS/UNDESC.TXT") + "\nAdoptComment No description\nPassword Secret\n"
                        "Area 3 \"" + dir + "\" Spiele\nCharset UTF-8\n");
  reply("\x01" "CHRS: UTF-8 4\r\n" + quoted(3, "Spiele", {{"GAME.ZIP", "Ein Spiel"}}));
  RunResult r = run(TARNELER_BIN, {}, "C.UTF-8");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(read_file(dir + "/files.bbs"), "GAME.ZIP     Ein Spiel\n");
  EXPECT_TRUE(holds(r.out, "\nReading " + dir + "/files.bbs")) << r.out;
  EXPECT_TRUE(holds(r.out, "\nSaving " + dir + "/files.bbs back to disk\n")) << r.out;
}

TEST_F(AreaSets, AUtf8NameIsNotGarbledOnAUtf8Console) {
  config("Charset UTF-8\n");
  const std::string name = "NA\u00CFVE.ZIP";
  write_file(root / ("BBS/FILES/UTILS/" + name), "data");
  // Four blanks after nine characters put the description in column 14, as for NEWUTIL.ZIP;
  // counted in bytes the name is ten long.
  put("BBS/FILES/UTILS/FILES.BBS", name + "    No description\n");
  reply("\x01" "CHRS: UTF-8 4\r\n" + quoted(1, "Utilities", {{name, "Ein Name"}}));
  RunResult r = run(TARNELER_BIN, {}, "C.UTF-8");
  EXPECT_EQ(r.code, 0) << r.out;
  // Checks just the end of the line, which leaves open how the name is padded when the line is
  // written back.
  EXPECT_TRUE(holds(get("BBS/FILES/UTILS/FILES.BBS"), "Ein Name\n"));
  EXPECT_TRUE(holds(r.out, "\nArea 1 " + name + ": No description -> Ein Name\n")) << r.out;
}

}  // namespace
