// SPDX-License-Identifier: GPL-2.0-or-later
// The board's character set from the command line: the report in it, replies
// and foreign lists converted into it, and the line ends of files.bbs kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "area_box.h"
#include "common/msg_header.h"
#include "sysfile_builder.h"
#include "system_files_fixture.h"
#include "test_support.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr BoxShape kShape{17, 30};

// The description starts at offset 31: the name is padded to 16 characters and "12345 11-20-95 "
// takes 15. NEWUTIL.ZIP has 11 characters and gets 5 spaces. A name longer than 16 would make the
// unsigned subtraction wrap around, so keep names short.
std::string list_line(const std::string& name, const std::string& description) {
  std::string line = name + std::string(16 - name.size(), ' ') + "12345 11-20-95 ";
  return line + description + "\n";
}

// A board of two areas on drive C: with its system files.
class CharsetBoard : public testing::Test {
 protected:
  // Both areas start with every file undescribed, in FILES.BBS as well as in the list the report
  // is made from. Tests replace single files afterwards, so what they don't overwrite stays as set
  // up here, CR LF line ends included.
  CharsetBoard() {
    write_file(root / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 241, 123));
    write_file(root / "FD/FILES.RA", build_files_ra({"C:\\BBS\\FILES\\UTILS", "C:\\BBS\\FILES\\GAMES"}));
    make_dirs(root / "FD/NETMAIL");
    for (const char* name : {"UTILS/NEWUTIL.ZIP", "UTILS/TOOLBOX.ZIP", "GAMES/NEWGAME.ZIP"})
      write_file(root / (std::string("BBS/FILES/") + name), "data");
    put("BBS/FILES/UTILS/FILES.BBS", dos("NEWUTIL.ZIP  No description\nTOOLBOX.ZIP  No description\n"));
    put("BBS/FILES/GAMES/FILES.BBS", dos("NEWGAME.ZIP  No description\n"));
    put("BBS/ALLFILES.LST", dos(box(1, "Utilities", kShape) + "\n" + list_line("NEWUTIL.ZIP", "No description") +
                                list_line("TOOLBOX.ZIP", "No description") + "\n" + box(2, "Games", kShape) +
                                "\n" + list_line("NEWGAME.ZIP", "No description")));
    // Without a Charset line the board works in code page 437; tests that need another set call
    // config() again.
    config("");
  }

  // Writes the whole configuration anew, so a second call replaces the extra lines of the first
  // instead of adding to them. Each extra line needs its own "\n".
  void config(const std::string& more) {
    put("BBS/Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\n"
                              "OutFile C:\\BBS\\UNDESC.TXT\n"
                              "AdoptComment No description\n"
                              "Password Secret\n" +
                              more));
  }
  void put(const std::string& relative, const std::string& data) { write_file(root / relative, data); }
  std::string get(const std::string& relative) const { return read_file(root / relative); }

  // Drive C: is mapped to the temporary directory, so C:\BBS\UNDESC.TXT is root/BBS/UNDESC.TXT.
  // The working directory is BBS, where the programs find Tarnel.Cfg without being given its name.
  RunResult run(const char* program, const std::vector<std::string>& args) {
    return run_program(program, args, root / "BBS",
                       {{"TARNEL_DRIVE_C", root.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}});
  }

  // The one message in the netmail directory.
  std::string the_message() const {
    // A second file in the directory fails the check in the loop; with no file at all the result
    // is an empty string, which the caller has to rule out.
    std::string found;
    for (const auto& e : std::filesystem::directory_iterator(root / "FD/NETMAIL")) {
      EXPECT_TRUE(found.empty()) << e.path();
      found = read_file(e.path().string());
    }
    return found;
  }

  // A reply to the board with `body` as its text.
  void reply(const std::string& body) {
    msg_header r;
    r.set_text(msg_header::fromUserName, 36, "Sam Sysop");
    r.set_text(msg_header::toUserName, 36, "Tarnel");
    // The subject carries the password, in capitals although the configuration has "Secret": the
    // replies are expected to be accepted whatever its case.
    r.set_text(msg_header::subject, 72, "SECRET");
    // Both addresses are the 241/123 that the constructor puts into FD.SYS, so the reply goes to
    // the board itself.
    r.set_word(msg_header::destNet, 241);
    r.set_word(msg_header::destNode, 123);
    r.set_word(msg_header::origNet, 241);
    r.set_word(msg_header::origNode, 123);
    r.set_word(msg_header::Attribute, msg_header::kPrivate);
    // The zero byte that ends a stored message's text: the reply is whole.
    put("FD/NETMAIL/5.MSG",
        std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size()) + body + std::string(1, '\0'));
  }

  // The quoted report, box and file line, with `answer` under the file line;
  // `boxes` draws the box as the sysop's editor has it.
  static std::string quoted(int area, const std::string& name, const std::string& file, const std::string& answer,
                            std::string (*boxes)(const std::string&)) {
    // Only the box lines pass through `boxes`; `answer` goes in byte for byte, so the caller must
    // write it in the set the message declares.
    std::string text;
    std::string b = box(area, name, kShape);
    // Each turn takes one line without its LF, so that the quote mark can go before it and CR LF
    // behind it. A last line without LF would be dropped.
    for (std::size_t at = 0, lf; (lf = b.find('\n', at)) != std::string::npos; at = lf + 1)
      text += " > " + boxes(b.substr(at, lf - at)) + "\r\n";
    // list_line() ends in LF, which has to go before the CR LF of the message is added.
    std::string line = list_line(file, "No description");
    line.pop_back();
    return text + "\r\n > " + line + "\r\n" + answer + "\r\n\r\n";
  }
  // Has the signature of utf8_box(), so either can be passed where a box converter is wanted.
  static std::string as_is(const std::string& s) { return s; }

  // GoogleTest builds a new fixture object for each test, so no test sees the files of another.
  TempDir root;
};

TEST_F(CharsetBoard, ReplyInCp437IntoAUtf8Board) {
  config("Charset UTF-8\n");
  // The literal is split before CHRS because a hex escape takes all hex digits that follow:
  // "\x01C" would be read as one character. In code page 437, 0x81 is u umlaut, 0xAB one half and
  // 0x94 o umlaut.
  reply("\x01MSGID: 2:241/123 1\r\n\x01" "CHRS: CP437 2\r\nHello,\r\n\r\n" +
        quoted(1, "Utilities", "NEWUTIL.ZIP", "F\x81r Spiele \xAB Preis", as_is) +
        quoted(2, "Games", "NEWGAME.ZIP", "Sch\x94nes Spiel", as_is));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"),
            dos("NEWUTIL.ZIP  F\xC3\xBCr Spiele \xC2\xBD Preis\nTOOLBOX.ZIP  No description\n"));
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  Sch\xC3\xB6nes Spiel\n"));
  // The console shows code page 437, as it always did.
  EXPECT_TRUE(holds(r.out, "\nArea 1 NEWUTIL.ZIP: No description -> F\x81r Spiele \xAB Preis\n")) << r.out;
}

// The whole cycle on a board in UTF-8, the reply written by the sample script,
// which keeps the report's CHRS line as an editor does.
TEST_F(CharsetBoard, MessageCycleOnAUtf8Board) {
  config("Charset UTF-8\n");
  put("BBS/FILES/UTILS/FILES.BBS", "NEWUTIL.ZIP  No description\nTOOLBOX.ZIP  No description\n");
  // A tarnel run that has written its report ends with code 1 here, not 0. The script below quotes
  // the message of this run, hence the ASSERT.
  ASSERT_EQ(run(TARNEL_BIN, {"-O"}).code, 1);
  put("answers.txt", "NEWUTIL.ZIP  Gr\u00FC\u00DFe aus K\u00F6ln\nNEWGAME.ZIP  $MOVE 1,\u041F\u0440\u0438\u0432\u0435\u0442\n");
  // The paths given to the script are relative to the drive's root, which is the working directory
  // here, not BBS as in run().
  RunResult script = run_program("/bin/sh", {"-c", std::string("exec bash '") + SAMPLE_DIR +
                                                       "/reply/write_reply.sh' --initials FD/NETMAIL Secret answers.txt"},
                                 root.path());
  ASSERT_EQ(script.code, 0) << script.err;
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  // The moved line takes the LF of the file it arrives in, although the FILES.BBS it comes from
  // was set up with CR LF.
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), "NEWUTIL.ZIP  Gr\u00FC\u00DFe aus K\u00F6ln\nTOOLBOX.ZIP  No description\n"
                                              "NEWGAME.ZIP  \u041F\u0440\u0438\u0432\u0435\u0442\n");
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), "");
}

TEST_F(CharsetBoard, ReplyInUtf8IntoACp437Board) {
  // The box as the editor drew it, in UTF-8.
  reply("\x01MSGID: 2:241/123 1\r\n\x01" "CHRS: UTF-8 4\r\n" +
        quoted(1, "Utilities", "NEWUTIL.ZIP", "F\xC3\xBCr Spiele \xC2\xBD Preis", utf8_box) +
        quoted(2, "Games", "NEWGAME.ZIP", "$MOVE 1,Sch\xC3\xB6nes Spiel", utf8_box));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  // The $MOVE answer takes NEWGAME.ZIP out of area 2 and appends it to area 1, its text converted
  // like any other: C3 B6 becomes 0x94.
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"),
            dos("NEWUTIL.ZIP  F\x81r Spiele \xAB Preis\nTOOLBOX.ZIP  No description\nNEWGAME.ZIP  Sch\x94nes Spiel\n"));
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), "");
}

TEST_F(CharsetBoard, ACharacterTheBoardLacksBecomesAQuestionMark) {
  // The euro sign and the snowman are not in code page 437; the first of the
  // two is written in a broken UTF-8 form, which counts as one character too.
  reply("\x01" "CHRS: UTF-8 4\r\n" +
        quoted(1, "Utilities", "NEWUTIL.ZIP", "Preis 5 \xE2\x82\xAC, \xE2\x98\x83 und \xC3\xBC", utf8_box) +
        quoted(1, "Utilities", "TOOLBOX.ZIP", "Kaputt \xE2\x82 da", utf8_box));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  // One mark stands for a character, not a byte: E2 82 AC and E2 98 83 give two marks, the cut-off
  // E2 82 gives one. The text behind them must still be read correctly, as the final u umlaut
  // shows.
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("NEWUTIL.ZIP  Preis 5 ?, ? und \x81\nTOOLBOX.ZIP  Kaputt ? da\n"));
  EXPECT_TRUE(holds(r.out, "\nArea 1 NEWUTIL.ZIP: No description -> Preis 5 ?, ? und \x81"
                           " (2 characters not in CP437 written as '?')"))
      << r.out;
  EXPECT_TRUE(holds(r.out, "\nArea 1 TOOLBOX.ZIP: No description -> Kaputt ? da (1 character not in CP437 written as '?')"))
      << r.out;
}

TEST_F(CharsetBoard, ReplyWithoutKludgeIsCp437AndLatin1IsConverted) {
  config("Charset LATIN-1\n");
  // Byte 0x81 has to arrive as FC, the u umlaut of Latin-1. Had the text been taken for the
  // board's own set, 0x81 would have stayed.
  reply(quoted(1, "Utilities", "NEWUTIL.ZIP", "F\x81r Spiele", as_is));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), dos("NEWUTIL.ZIP  F\xFCr Spiele\nTOOLBOX.ZIP  No description\n"));
}

// One board setting and what the report must look like under it. `utf8_box` says whether the box
// lines are expected in UTF-8; otherwise they keep the bytes of the list.
struct ReportCase {
  const char* charset;  // the Charset line's value; empty: none
  const char* kludge;   // the CHRS line the report carries; empty: none
  bool utf8_box;
};

class ReportInCharset : public CharsetBoard, public testing::WithParamInterface<ReportCase> {};

// Makes the same report twice, with -L as a file and with -O as a message, and holds both against
// one expected text.
TEST_P(ReportInCharset, MessageAndReportFileInTheBoardsSet) {
  const ReportCase& c = GetParam();
  // An empty value leaves the configuration of the constructor in place, which has no Charset
  // line.
  if (*c.charset) config(std::string("Charset ") + c.charset + "\n");
  std::string (*boxes)(const std::string&) = c.utf8_box ? utf8_box : as_is;
  const std::string expected_report =
      dos("\n" + boxes(box(1, "Utilities", kShape)) + "\n" + list_line("NEWUTIL.ZIP", "No description") +
          list_line("TOOLBOX.ZIP", "No description") + "\n" + boxes(box(2, "Games", kShape)) + "\n" +
          list_line("NEWGAME.ZIP", "No description"));

  RunResult log = run(TARNEL_BIN, {"-L"});
  ASSERT_EQ(log.code, 1) << log.out;
  EXPECT_EQ(get("BBS/UNDESC.TXT"), expected_report);

  RunResult r = run(TARNEL_BIN, {"-O"});
  ASSERT_EQ(r.code, 1) << r.out;
  const std::string message = the_message();
  // substr() throws when its start lies behind the end, so a missing or cut-off message has to
  // stop the test here.
  ASSERT_GT(message.size(), msg_header::kSize);
  const std::string body = message.substr(msg_header::kSize);
  const std::size_t text = body.find("\r\n\r\n");  // the kludges, then the report's first (empty) line
  ASSERT_NE(text, std::string::npos) << body;
  // The + 2 skips the CR LF that ends the last kludge, so the text starts with the report's empty
  // line. The comparison is exact: anything added behind the report would fail it.
  EXPECT_EQ(body.substr(text + 2), expected_report);
  // Keeps the CR LF of the last kludge, so the search below also finds a CHRS line that comes
  // last.
  const std::string kludges = body.substr(0, text + 2);
  if (*c.kludge)
    EXPECT_TRUE(holds(kludges, std::string("\x01" "CHRS: ") + c.kludge + "\r\n")) << kludges;
  else
    EXPECT_FALSE(holds(kludges, "CHRS")) << kludges;
}

// Code page 437 carries no CHRS line, whether named or left to the default; the lower-case "cp437"
// also shows that the name's case doesn't matter.
INSTANTIATE_TEST_SUITE_P(Sets, ReportInCharset,
                         testing::Values(ReportCase{"", "", false}, ReportCase{"cp437", "", false},
                                         ReportCase{"UTF-8", "UTF-8 4", true},
                                         ReportCase{"LATIN-1", "LATIN-1 2", false},
                                         ReportCase{"CP866", "CP866 2", false},
                                         ReportCase{"CP850", "CP850 2", false}));

// The list is in UTF-8 already, so its box and the umlaut in the area name must come through
// unchanged; converting them again as code page 437 would turn each of their bytes into a
// character of its own.
TEST_F(CharsetBoard, ReportFromAUtf8ListKeepsItsBoxInUtf8) {
  config("Charset UTF-8\n");
  put("BBS/ALLFILES.LST", dos(utf8_box(box(2, "Spiele f\xC3\xBCr alle", kShape)) + "\n" +
                              list_line("NEWGAME.ZIP", "No description")));
  RunResult r = run(TARNEL_BIN, {"-L"});
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(get("BBS/UNDESC.TXT"),
            dos("\n" + utf8_box(box(2, "Spiele f\xC3\xBCr alle", kShape)) + "\n" + list_line("NEWGAME.ZIP", "No description")));
}

TEST_F(CharsetBoard, ForeignListsInUtf8AndCp437IntoAUtf8Board) {
  // Nothing in the configuration tells the set of either list, so it has to be found from their
  // contents.
  config("Charset UTF-8\nFromList C:\\LISTS\\NEW.LST\nFromList C:\\LISTS\\OLD.LST\n");
  // Boxes this wide are longer in UTF-8 than a piece of the report is read in.
  constexpr BoxShape kWide{17, 80};
  put("BBS/ALLFILES.LST", dos(box(1, "Utilities", kWide) + "\n" + list_line("NEWUTIL.ZIP", "No description") +
                              list_line("TOOLBOX.ZIP", "No description") + "\n" + box(2, "Games", kWide) + "\n" +
                              list_line("NEWGAME.ZIP", "No description")));
  ASSERT_EQ(run(TARNEL_BIN, {"-L"}).code, 1);
  // Guards the premise of the test: the first box line, counted from offset 2 behind the empty
  // line's CR LF, must really be longer than 254 bytes. A narrower box would let the test pass
  // without trying the long lines.
  ASSERT_GT(get("BBS/UNDESC.TXT").find('\n', 2) - 2, 254u);  // behind the report's empty first line
  // A list written in UTF-8 throughout, box and all.
  put("LISTS/NEW.LST", dos("Files of a UTF-8 system\n\n" + utf8_box(box(7, "Werkzeuge", kShape)) + "\n" +
                           list_line("NEWUTIL.ZIP", "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln") + "\n"));
  // An old list in code page 437.
  put("LISTS/OLD.LST", dos(box(3, "Spiele", kShape) + "\n" + list_line("NEWGAME.ZIP", "F\x81r Spieler \xAB") +
                           list_line("TOOLBOX.ZIP", "Werkzeugkiste")));
  RunResult r = run(TARNELER_BIN, {"-F"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_FALSE(holds(r.out, "Skipping")) << r.out;
  // Descriptions are matched by file name, not by area: TOOLBOX.ZIP stands in area 3 of the old
  // list and still gets its text in area 1 of the board.
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"),
            dos("NEWUTIL.ZIP  Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln\nTOOLBOX.ZIP  Werkzeugkiste\n"));
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  F\xC3\xBCr Spieler \xC2\xBD\n"));
}

TEST_F(CharsetBoard, Cp437ListsStayAsTheyAreInACp437Board) {
  config("FromList C:\\LISTS\\OLD.LST\n");
  ASSERT_EQ(run(TARNEL_BIN, {"-L"}).code, 1);
  put("LISTS/OLD.LST", dos(box(3, "Spiele", kShape) + "\n" + list_line("NEWGAME.ZIP", "F\x81r Spieler \xAB")));
  RunResult r = run(TARNELER_BIN, {"-F"});
  EXPECT_EQ(r.code, 1) << r.out;
  // Bytes 0x81 and 0xAB must arrive as they were, since list and board share one set.
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), dos("NEWGAME.ZIP  F\x81r Spieler \xAB\n"));
}

TEST_F(CharsetBoard, FilesBbsKeepsTheLineEndOfItsFirstLine) {
  // LF first: every line LF, the CR LF line among them too, and a moved file's line as well.
  put("BBS/FILES/UTILS/FILES.BBS", "NEWUTIL.ZIP  No description\nTOOLBOX.ZIP  No description\r\nREADME.TXT   Read me\n");
  put("BBS/FILES/GAMES/FILES.BBS", "TETRIS.ZIP   Tetris\nNEWGAME.ZIP  No description\n");
  // TOOLBOX.ZIP, the one line with CR LF, is the one that moves, so its old line end must not
  // travel with it into the LF file of area 2.
  reply(quoted(1, "Utilities", "NEWUTIL.ZIP", "A handy tool", as_is) +
        quoted(1, "Utilities", "TOOLBOX.ZIP", "$MOVE 2,Tools", as_is) +
        quoted(2, "Games", "NEWGAME.ZIP", "A new game", as_is));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), "NEWUTIL.ZIP  A handy tool\nREADME.TXT   Read me\n");
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), "TETRIS.ZIP   Tetris\nNEWGAME.ZIP  A new game\nTOOLBOX.ZIP  Tools\n");
}

TEST_F(CharsetBoard, FilesBbsInCrLfStaysCrLfAndANewOneGetsCrLf) {
  put("BBS/FILES/UTILS/FILES.BBS", "NEWUTIL.ZIP  No description\r\nTOOLBOX.ZIP  No description\nREADME.TXT   Read me\n");
  // With the file gone there is no first line to follow when TOOLBOX.ZIP arrives, and the new file
  // gets CR LF.
  std::filesystem::remove(root / "BBS/FILES/GAMES/FILES.BBS");
  reply(quoted(1, "Utilities", "NEWUTIL.ZIP", "A handy tool", as_is) +
        quoted(1, "Utilities", "TOOLBOX.ZIP", "$MOVE 2,Tools", as_is));
  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  // README.TXT had LF and no answer concerns it, yet it gets CR LF too: the first line decides for
  // the whole file.
  EXPECT_EQ(get("BBS/FILES/UTILS/FILES.BBS"), "NEWUTIL.ZIP  A handy tool\r\nREADME.TXT   Read me\r\n");
  EXPECT_EQ(get("BBS/FILES/GAMES/FILES.BBS"), "TOOLBOX.ZIP  Tools\r\n");
}

TEST_F(CharsetBoard, UnknownCharsetIsRefused) {
  config("Charset KOI8-R\n");
  // Both programs must stop with code 2 and name the value as it was written, together with the
  // sets they accept.
  for (const char* program : {TARNEL_BIN, TARNELER_BIN}) {
    RunResult r = run(program, {});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(holds(r.out, "\nCharset 'KOI8-R' is not one of CP437, CP850, CP866, LATIN-1, UTF-8")) << r.out;
  }
}

}  // namespace
