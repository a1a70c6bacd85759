// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/message_mode.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "area_box.h"
#include "captured_console.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/temp_files.h"
#include "host/text_reader.h"
#include "tarneler/reply/reply_parser.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/outcome_console.h"
#include "test_support.h"

namespace {

using namespace std::string_literals;

// The defaults make a message that select_reply accepts for the system 2:241/123 with the password
// SECRET, so a test sets just the field it is about. A test that gives its board another address
// has to change net and node here as well, or the message is no longer for that board.
struct Msg {
  std::string to = "Tarnel";
  std::string subject = "SECRET";
  std::uint16_t net = 241, node = 123;
  std::uint16_t attribute = msg_header::kPrivate;
  std::string body;
  bool terminated = true;  // the text ends with its zero byte, as FTS-0001 stores a message
};

// A stored message: the 190 header bytes, then the body as it stands.
std::string stored(const Msg& m) {
  // The names and the subject go in by different means on purpose. memcpy keeps zero bytes inside
  // the string and lets a value fill its field to the last byte, which the rows about bytes behind
  // the terminator and about a name of 36 bytes need; std::min cuts a longer value, so that it
  // cannot run into the next field.
  msg_header h;
  h.set_text(msg_header::fromUserName, 36, "Sysop");
  std::memcpy(h.bytes.data() + msg_header::toUserName, m.to.data(), std::min<std::size_t>(m.to.size(), 36));
  std::memcpy(h.bytes.data() + msg_header::subject, m.subject.data(), std::min<std::size_t>(m.subject.size(), 72));
  h.set_word(msg_header::destNet, m.net);
  h.set_word(msg_header::destNode, m.node);
  h.set_word(msg_header::origNet, m.net);
  h.set_word(msg_header::origNode, m.node);
  h.set_word(msg_header::Attribute, m.attribute);
  // The header is turned into a string by pointer and length, as its zero bytes would end a plain
  // C string. The single zero byte behind the body is what process_message looks for when it
  // decides whether a message is written to its end.
  return std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size()) + m.body +
         (m.terminated ? std::string(1, '\0') : std::string());
}

// Takes the header from the front of the stored bytes in the way search_messages does. The length
// is not checked, so `file` must hold at least msg_header::kSize bytes, which the strings made by
// stored() do.
msg_header header_of(const std::string& file) {
  msg_header h;
  std::memcpy(h.bytes.data(), file.data(), msg_header::kSize);
  return h;
}

// Each row differs from an accepted message in the one point its label names. is_reply sees a
// message in two places: name, bits, net, node and subject come from the header it is given, INTL
// and TOPT from the body in the file, so both must come from the same bytes.
TEST(IsReply, SelectsByNameReceivedBitToptNetNodeAndPassword) {
  const std::string text = "Report\r\n";
  // `point` and `password` belong to the receiving system, not to the message: the point of its
  // own address (0 for a node) and the password it has configured. The message's side of the
  // comparison is in `msg`.
  struct Case {
    const char* label;
    Msg msg;
    std::uint16_t point;
    const char* password;
    bool selected;
  };
  // Builds a row's message from the defaults and a short body, then lets the row change it. The
  // parameter is `auto` because each lambda in the table has a type of its own.
  auto with = [](auto change) {
    Msg m;
    m.body = "Report\r\n";
    change(m);
    return m;
  };
  // The rows on bare control lines follow the counter in message_addresses: line beginnings are
  // counted from 0 and a line without 0x01 is taken while the count is below 3. TOPT on the first
  // line has count 0 and is taken; on the fourth it has count 3 and is not, whereas the same line
  // with its 0x01 is taken there too. A row for a node has point 0, where select_reply skips the
  // TOPT test.
  const Case cases[] = {
      {"plain reply", with([](Msg&) {}), 0, "SECRET", true},
      {"name in capitals", with([](Msg& m) { m.to = "TARNEL"; }), 0, "SECRET", true},
      {"name in small letters", with([](Msg& m) { m.to = "tarnel"; }), 0, "SECRET", true},
      {"name with a trailing blank", with([](Msg& m) { m.to = "Tarnel "; }), 0, "SECRET", false},
      {"longer name", with([](Msg& m) { m.to = "Tarnel Report"; }), 0, "SECRET", false},
      {"bytes behind the name's terminator", with([](Msg& m) { m.to = std::string("Tarnel\0old name", 15); }), 0,
       "SECRET", true},
      {"name of 36 bytes without terminator", with([](Msg& m) { m.to = "Tarnel" + std::string(30, 'x'); }), 0,
       "SECRET", false},
      {"received", with([](Msg& m) { m.attribute = msg_header::kPrivate | msg_header::kReceived; }), 0, "SECRET",
       false},
      {"other attribute bits", with([](Msg& m) { m.attribute = 0x8203; }), 0, "SECRET", true},
      {"other net", with([](Msg& m) { m.net = 240; }), 0, "SECRET", false},
      {"other node", with([](Msg& m) { m.node = 124; }), 0, "SECRET", false},
      {"password in small letters", with([](Msg& m) { m.subject = "secret"; }), 0, "SECRET", true},
      {"subject that begins with the password", with([](Msg& m) { m.subject = "SECRETS"; }), 0, "SECRET", false},
      {"bytes behind the subject's terminator", with([](Msg& m) { m.subject = std::string("Secret\0Re: Your", 15); }),
       0, "SECRET", true},
      {"empty subject, password configured", with([](Msg& m) { m.subject = ""; }), 0, "SECRET", false},
      {"empty subject, no password: nobody's message is applied", with([](Msg& m) { m.subject = ""; }), 0, "", false},
      {"subject, no password", with([](Msg&) {}), 0, "", false},
      {"point: no TOPT line", with([](Msg&) {}), 3, "SECRET", false},
      {"point: TOPT on the second line", with([&](Msg& m) { m.body = "\x01MSGID: x\r\n\x01TOPT 3\r\n" + text; }), 3,
       "SECRET", true},
      {"point: TOPT on the third line, small letters", with([&](Msg& m) { m.body = "a\r\nb\r\n\x01topt 3\r\n"; }), 3,
       "SECRET", true},
      {"point: TOPT without the control byte", with([&](Msg& m) { m.body = "TOPT 3\r\n" + text; }), 3, "SECRET",
       true},
      {"point: TOPT on the fourth line", with([&](Msg& m) { m.body = "a\r\nb\r\nc\r\n\x01TOPT 3\r\n"; }), 3, "SECRET",
       true},
      {"point: TOPT as the fifth control line",
       with([&](Msg& m) {
         // Four other control lines stand in front of TOPT, which is beyond the three lines that
         // are taken without their 0x01, so the row passes only because marked lines count
         // wherever they stand. In such literals the letter behind \x01 must not be a hex digit:
         // "\x01TOPT" is fine, but in "\x01FMPT" the F would become part of the escape.
         m.body = "\x01MSGID: 2:241/123.3 1\r\x01REPLY: 2:241/123 2\r\x01PID: GED+ 1\r\x01TZUTC: 0100\r\x01TOPT 3\r" + text;
       }),
       3, "SECRET", true},
      {"point: TOPT behind the text", with([&](Msg& m) { m.body = text + "\x01TOPT 3\r\n"; }), 3, "SECRET", true},
      {"point: a later TOPT of another point wins",
       with([&](Msg& m) { m.body = "\x01TOPT 3\r\n" + text + "\x01TOPT 4\r\n"; }), 3, "SECRET", false},
      {"point: TOPT without the control byte on the fourth line",
       with([&](Msg& m) { m.body = "a\r\nb\r\nc\r\nTOPT 3\r\n"; }), 3, "SECRET", false},
      {"point: TOPT in a long line's later piece",
       with([&](Msg& m) { m.body = std::string(254, 'x') + "\x01TOPT 3\r\n"; }), 3, "SECRET", false},
      {"INTL for the own system", with([&](Msg& m) { m.body = "\x01INTL 2:241/123 2:241/123\r\n" + text; }), 0,
       "SECRET", true},
      {"INTL for another zone", with([&](Msg& m) { m.body = "\x01INTL 1:241/123 2:241/123\r\n" + text; }), 0,
       "SECRET", false},
      {"INTL for another node, late in the text",
       with([&](Msg& m) { m.body = text + "\x01INTL 2:241/124 2:241/123\r\n"; }), 0, "SECRET", false},
      {"point: INTL and TOPT as the fourth and fifth control lines",
       with([&](Msg& m) { m.body = "\x01MSGID: x\r\x01PID: y\r\x01TZUTC: 0100\r\x01INTL 2:241/123 2:241/123\r\x01TOPT 3\r"; }),
       3, "SECRET", true},
      {"point: TOPT 03", with([&](Msg& m) { m.body = "\x01TOPT 03\r\n" + text; }), 3, "SECRET", false},
      {"point: TOPT of another point", with([&](Msg& m) { m.body = "\x01TOPT 4\r\n" + text; }), 3, "SECRET", false},
      {"point: TOPT with a trailing blank", with([&](Msg& m) { m.body = "\x01TOPT 3 \r\n" + text; }), 3, "SECRET",
       false},
      {"point: TOPT behind a blank", with([&](Msg& m) { m.body = " \x01TOPT 3\r\n" + text; }), 3, "SECRET", false},
      {"point: TOPT as the last bytes, no line end", with([&](Msg& m) { m.body = "\x01TOPT 3"; }), 3, "SECRET",
       false},
      {"point: lines ending in bare CR", with([&](Msg& m) { m.body = "\x01MSGID: x\r\x01TOPT 3\r" + text; }), 3,
       "SECRET", true},
      {"point: lines ending in bare LF", with([&](Msg& m) { m.body = "\x01MSGID: x\n\x01TOPT 3\n"; }), 3, "SECRET",
       true},
      {"point: TOPT ended by the text's zero byte", with([&](Msg& m) { m.body = std::string("\x01TOPT 3\r\0", 9); }),
       3, "SECRET", true},
      {"point: TOPT behind the text's end", with([&](Msg& m) { m.body = std::string("x\r\n\x1A\x01TOPT 3\r\n"); }),
       3, "SECRET", false},
      {"point 0 ignores a TOPT line", with([&](Msg& m) { m.body = "\x01TOPT 3\r\n"; }), 0, "SECRET", true},
      // Some FTN libraries write the keywords with a colon.
      {"point: TOPT with a colon", with([&](Msg& m) { m.body = "\x01TOPT: 3\r\n" + text; }), 3, "SECRET", true},
      {"point: TOPT with a colon, of another point", with([&](Msg& m) { m.body = "\x01TOPT: 4\r\n" + text; }), 3,
       "SECRET", false},
      {"INTL with a colon, for another zone", with([&](Msg& m) { m.body = "\x01INTL: 1:241/123 2:241/123\r\n" + text; }),
       0, "SECRET", false},
      {"INTL with a colon, for the own system",
       with([&](Msg& m) { m.body = "\x01INTL: 2:241/123 1:234/5\r\n" + text; }), 0, "SECRET", true},
  };
  // One directory and one file name serve all rows; each row writes 1.MSG anew before it is read,
  // so no body of an earlier row is left.
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string file = stored(c.msg);
    write_file(dir / "1.MSG", file);
    // The zone 2 matters only in rows with an INTL line, as select_reply compares zones only when
    // one was found. That is why the INTL row for 1:241/123 fails although its header names the
    // right net and node.
    Address own{2, 241, 123, c.point};
    EXPECT_EQ(is_reply(header_of(file), dir / "1.MSG", own, c.password), c.selected);
  }
}

// The numbers are chosen for their bytes: net 10 is 0x0A, node 13 is 0x0D, node 26 is 0x1A, and
// 0x1A0D holds two of them in one word. Those bytes mean a line end or the end of the text in a
// body, and in the header they must be plain numbers.
TEST(IsReply, ComparesNetAndNodeWhateverBytesTheyHold) {
  TempDir dir;
  for (std::uint16_t node : {13, 26, 0x1A0D}) {
    Msg m;
    m.net = 10;
    m.node = node;
    std::string file = stored(m);
    write_file(dir / "1.MSG", file);
    EXPECT_TRUE(is_reply(header_of(file), dir / "1.MSG", Address{2, 10, node, 0}, "SECRET"));
    // The same two numbers with net and node exchanged. A comparison that mixed up the two fields
    // would pass the check above and fail here.
    EXPECT_FALSE(is_reply(header_of(file), dir / "1.MSG", Address{2, node, 10, 0}, "SECRET"));
  }
}

// ---------------------------------------------------------------- a board in a temporary directory

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() : drive_("TARNEL_DRIVE_C", root_.path()) {
    make_dirs(root_ / "FD/NETMAIL");
    // The closing backslash is needed: search_messages puts "*.MSG" and the file names directly
    // behind this string.
    run_.sys.NETMAILpath = "C:\\FD\\NETMAIL\\";
    run_.sys.ADR = Address{2, 241, 123, 0};
    run_.cfg.password = "SECRET";
    // The journal is named twice, first by the path it is opened with and then by the DOS path
    // that appears in messages. A test that looks for the file uses the first, one that compares
    // console text the second.
    run_.journal = JournalFile{root_ / "FD/TARNELER.JNL", "C:\\Fd\\Tarneler.Jnl"};
  }

  std::string netmail(const std::string& name) const { return root_ / ("FD/NETMAIL/" + name); }

  // Runs message mode; gives the console output, with the Fatal text at its
  // end, or up to "process complete" (the closing credit behind it is left out).
  std::string run(int* code = nullptr) {
    // The capture starts before the run and lasts until its text has been copied to `out`; text
    // said in the catch block below is therefore part of the result.
    CapturedConsole console;
    int result;
    // A failure inside the run arrives here as a Fatal exception. Its text is put behind what was
    // already printed and the result is set to 2, so a test can tell a failed run by the code and
    // by the end of the output.
    try {
      result = run_message_mode(run_);
    } catch (const Fatal& f) {
      say(f.text);
      result = 2;
    }
    if (code) *code = result;
    std::string out = console.out();
    // Only a run that ended with 0 is cut. With code 2 the output stays whole, either ending in
    // the Fatal text, which lets tests use ends_with, or holding the closing credit, which a test
    // that compares exactly has to cut off itself.
    if (result == 0) {
      std::size_t end = out.find(kComplete);
      EXPECT_NE(end, std::string::npos) << out;
      // EXPECT_NE reports a missing end but does not leave the function, so the position is tested
      // again. Without that, npos plus the 17 characters of kComplete would wrap round to 16 and
      // cut the output down to its first 16 characters, just when it is needed to explain the
      // failure.
      if (end != std::string::npos) out.resize(end + kComplete.size());
    }
    return out;
  }

  static constexpr std::string_view kComplete = "\nprocess complete";

  // The order of these members matters: drive_ is built from root_, and being destroyed in reverse
  // order it goes before the directory it points to.
  TempDir root_;
  ScopedEnv drive_;
  TarnelerRun run_;
};

TEST_F(BoardTest, EmptyNetmailDirectoryFinishesWithNothingDone) {
  int code = -1;
  EXPECT_EQ(run(&code), "\nSearching for Mail to TARNEL on 2:241/123.0\n\nprocess complete");
  EXPECT_EQ(code, 0);
}

// The three messages each miss on one point: the addressee (and with it the subject), the received
// bit, the node. None of them is one that message mode names on the console, so the output holds
// just the progress text, and the order 1, 2, 10 shows that messages are taken by number and not
// by spelling.
TEST_F(BoardTest, MessagesThatAreNoRepliesStayAsTheyWere) {
  Msg report;
  report.to = "Sysop";
  report.subject = "Your Report about undescripted files";
  Msg received;
  received.attribute = msg_header::kReceived;
  Msg other_node;
  other_node.node = 7;
  const std::string files[] = {stored(report), stored(received), stored(other_node)};
  write_file(netmail("1.MSG"), files[0]);
  write_file(netmail("2.msg"), files[1]);
  write_file(netmail("10.MSG"), files[2]);
  write_file(netmail("NOTES.TXT"), "x");
  // A directory whose name fits *.MSG, and below it a hidden file of five bytes. Had the scan
  // picked up either, it could not have read a whole header, and the run would have named it and
  // ended with 2 instead of 0.
  make_dirs(netmail("DIR.MSG"));
  write_file(netmail(".hidden.MSG"), "short");

  int code = -1;
  EXPECT_EQ(run(&code),
            "\nSearching for Mail to TARNEL on 2:241/123.0\n"
            "\rMessage C:\\FD\\NETMAIL\\1.MSG         "
            "\rMessage C:\\FD\\NETMAIL\\2.msg         "
            "\rMessage C:\\FD\\NETMAIL\\10.MSG         "
            "\nprocess complete");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file(netmail("1.MSG")), files[0]);
  EXPECT_EQ(read_file(netmail("2.msg")), files[1]);
  EXPECT_EQ(read_file(netmail("10.MSG")), files[2]);
}

// A file a tosser left broken is named and passed over; the scan goes on, and
// the run ends with code 2 so that the batch file sees it.
TEST_F(BoardTest, ShortMessageFileIsPassedOverAndTheRunEndsWithCodeTwo) {
  Msg other;
  other.to = "Someone";
  write_file(netmail("1.MSG"), stored(other));
  // One byte short of the 190 of a header, the largest file that is still refused. The messages
  // before and behind it are whole, so the output shows that the scan reaches 3.MSG.
  write_file(netmail("2.MSG"), std::string(189, 'x'));
  write_file(netmail("3.MSG"), stored(other));
  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 2);
  // run() leaves the output uncut when the code is 2, so the closing credit is taken off here
  // before the comparison.
  EXPECT_EQ(out.substr(0, out.find("\nprocess complete")),
            "\nSearching for Mail to TARNEL on 2:241/123.0\n"
            "\rMessage C:\\FD\\NETMAIL\\1.MSG         "
            "\rMessage C:\\FD\\NETMAIL\\2.MSG         "
            "\nMessage C:\\FD\\NETMAIL\\2.MSG cannot be read - passed over"
            "\rMessage C:\\FD\\NETMAIL\\3.MSG         ");
  EXPECT_EQ(read_file(netmail("2.MSG")), std::string(189, 'x'));
}

// process_message opens the message for marking before it parses the body. A message without write
// permission therefore fails right behind the "Processing Message" line, and its request for
// FOO.ZIP is not looked at.
TEST_F(BoardTest, ReadOnlyReplyIsNotApplied) {
  Msg reply;
  reply.body = "\xBA Area-Number12 \xBA Utilities\r\nFOO.ZIP 1\r\nnew\r\n";
  const std::string file = stored(reply);
  write_file(netmail("5.MSG"), file);
  chmod(netmail("5.MSG").c_str(), 0444);
  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(out.ends_with("\nProcessing Message 'C:\\FD\\NETMAIL\\5.MSG'\nError opening 'C:\\FD\\NETMAIL\\5.MSG': " +
                            std::string(std::strerror(EACCES))))
      << out;
  EXPECT_EQ(read_file(netmail("5.MSG")), file);
}

// ---------------------------------------------------------------- replies applied to a board

const std::string kUtilsBefore = dos(
    "FOO.ZIP      No description\n"
    "BAR.ARC      Description missing\n"
    "KEEP.ZIP     A file that stays\n"
    "OLD.ZIP      No description\n");
// The list of area 7, the target of the example's move. Its one line has to stay in front of the
// line that arrives.
const std::string kGamesBefore = dos("TETRIS.ZIP   Tetris clone\n");
// FOO.ZIP has taken its new description, the line of BAR.ARC has gone to area 7 and that of
// OLD.ZIP is gone with its file. KEEP.ZIP is not named in the reply and must come through
// unchanged.
const std::string kUtilsAfter = dos(
    "FOO.ZIP      A fine utility\n"
    "KEEP.ZIP     A file that stays\n");
// The moved line is added behind the present ones and carries the text given after "$MOVE 7,", not
// the description it had in area 12.
const std::string kGamesAfter = dos(
    "TETRIS.ZIP   Tetris clone\n"
    "BAR.ARC      Old game\n");

// Area 12's box as the report shows it.
constexpr BoxShape kBoxShape{18, 39};
// The middle line of the box carries the area number, 12, and thereby says which area the file
// lines below it belong to. The frame is built by helpers for a given shape, so that the tests
// need not spell out its characters.
const std::string kTop = box_top(kBoxShape);
const std::string kMiddle = box_middle(12, "Utilities", kBoxShape);
const std::string kBottom = box_bottom(kBoxShape);

// The example reply: its control lines, a greeting, area 12's box and three answers.
std::vector<std::string> example_lines(const std::string& quote = "") {
  // The quote mark goes only before lines taken over from the report; the answers and the control
  // lines are the writer's own. An answer stands directly behind the file line it belongs to.
  // Other tests insert lines by position: index 1 is the place behind MSGID and index 8 that of
  // FOO.ZIP, so lines added before these move those insertions.
  return {"\x01MSGID: 2:241/123 1a2b3c4d",
          "\x01REPLY: 2:241/123 25f3c0a1",
          "Hello Tarnel,",
          "",
          quote + kTop,
          quote + kMiddle,
          quote + kBottom,
          "",
          quote + "FOO.ZIP         12345 01-01-95 No description",
          "A fine utility",
          quote + "BAR.ARC          4711 02-02-94 Description missing",
          "$MOVE 7,Old game",
          quote + "OLD.ZIP           815 03-03-93 No description",
          "$KILL",
          "",
          "Regards"};
}

// The line end follows the last line too. That matters for control lines, since message_addresses
// ignores one that is not ended.
std::string body_of(const std::vector<std::string>& lines, const std::string& end) {
  std::string body;
  for (const auto& l : lines) body += l + end;
  return body;
}

class ApplyTest : public BoardTest {
 protected:
  ApplyTest() {
    // The array counts from 0, so area 12 is dirs[11] and area 7 is dirs[6]. One directory is
    // given without a closing backslash and the other with it, so that both ways of writing it are
    // run through.
    run_.sys.files_ra.dirs[11] = "C:\\FILES\\UTILS";
    run_.sys.files_ra.dirs[6] = "C:\\FILES\\GAMES\\";
    write_file(root_ / "FILES/UTILS/FILES.BBS", kUtilsBefore);
    // Each file's content names the file. After a move, the content shows that the right file
    // arrived and not merely that a file of that name exists.
    for (const char* name : {"FOO.ZIP", "BAR.ARC", "KEEP.ZIP", "OLD.ZIP"})
      write_file(root_ / (std::string("FILES/UTILS/") + name), std::string("data of ") + name);
    write_file(root_ / "FILES/GAMES/FILES.BBS", kGamesBefore);
    write_file(root_ / "FILES/GAMES/TETRIS.ZIP", "data of TETRIS.ZIP");
  }

  // Every file under the area directories, by its path below the board's root
  // as DOS names it: a moved file may take the target path's spelling.
  std::map<std::string, std::string> areas() const {
    std::map<std::string, std::string> files;
    // Only FILES is walked; the netmail directory and the journal lie beside it and need checks of
    // their own. is_regular_file follows links, so a link to a file is listed with the content it
    // leads to, while a dangling one is left out.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_ / "FILES")) {
      std::error_code error;  // a loop of links is no file
      if (!e.is_regular_file(error)) continue;
      // Lexically: a link is named where it stands, not where it leads.
      std::string name = e.path().lexically_relative(root_.path()).string();
      // Names are folded to capitals so that Bar.Arc and BAR.ARC compare equal. Two files that
      // differ only in case would then share one key and hide each other, which the check in the
      // next line reports.
      for (char& c : name) c = upper_ascii(c);
      EXPECT_EQ(files.count(name), 0u) << name;
      files[name] = read_file(e.path().string());
    }
    return files;
  }

  // OLD.ZIP is in neither area, as it was killed, and BAR.ARC is found only under GAMES. Comparing
  // the whole map also catches files that were left behind or made in addition.
  std::map<std::string, std::string> areas_after_example() const {
    return {{"FILES/GAMES/BAR.ARC", "data of BAR.ARC"},
            {"FILES/GAMES/FILES.BBS", kGamesAfter},
            {"FILES/GAMES/TETRIS.ZIP", "data of TETRIS.ZIP"},
            {"FILES/UTILS/FILES.BBS", kUtilsAfter},
            {"FILES/UTILS/FOO.ZIP", "data of FOO.ZIP"},
            {"FILES/UTILS/KEEP.ZIP", "data of KEEP.ZIP"}};
  }

  // The Part's example reply stored as `name` in the netmail directory; gives its bytes.
  std::string store_example_reply(const char* name) {
    Msg reply;
    reply.body = body_of(example_lines(), "\r\n");
    std::string file = stored(reply);
    write_file(netmail(name), file);
    return file;
  }

  // The stored reply with the received bit set, all other bytes as written.
  static std::string marked(std::string file) {
    // Only the first byte of the attribute word changes, the low one, as the received bit lies
    // there. Comparing a message with this result thus also proves that marking left the other
    // bytes alone.
    file[msg_header::Attribute] = char(file[msg_header::Attribute] | msg_header::kReceived);
    return file;
  }
};

// The whole output is compared because its order is part of the result. Both lists are read before
// a file is touched, and the moves and kills come before the lists are saved, so the line of
// FOO.ZIP appears last although it stands first in the reply. The target list is written after the
// source list.
TEST_F(ApplyTest, ExampleReplyIsAppliedAndMarkedReceived) {
  const std::string file = store_example_reply("3.MSG");

  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(areas(), areas_after_example());
  EXPECT_EQ(read_file(netmail("3.MSG")), marked(file));
  EXPECT_EQ(out,
            "\nSearching for Mail to TARNEL on 2:241/123.0\n"
            "\rMessage C:\\FD\\NETMAIL\\3.MSG         "
            "\nProcessing Message 'C:\\FD\\NETMAIL\\3.MSG'"
            "\n"
            "\nReading C:\\Files\\Utils\\Files.Bbs"
            "\nReading C:\\Files\\Games\\Files.Bbs"
            "\nMoving C:\\Files\\Utils\\Bar.Arc to C:\\Files\\Games\\Bar.Arc"
            "\nArea 12 BAR.ARC: moved to area 7"
            "\nKilling file C:\\Files\\Utils\\Old.Zip"
            "\nArea 12 OLD.ZIP: killed"
            "\nArea 12 FOO.ZIP: No description -> A fine utility"
            "\nSaving C:\\Files\\Utils\\Files.Bbs back to disk\n"
            "\nUpdating Files.Bbs from moved files"
            "\nSaving C:\\Files\\Games\\Files.Bbs back to disk\n"
            "\nprocess complete");
  // The journal exists only while work is open. One left behind here would make a later run
  // believe that this one was interrupted.
  EXPECT_FALSE(file_exists(root_ / "FD/TARNELER.JNL"));
}

// A reply without its terminating zero may be half written still: it waits
// while it is younger than a few seconds by the run's clock, in either
// direction; older, it is whole.
TEST_F(ApplyTest, AnUnterminatedReplyWaitsWhileItIsRecent) {
  // The file gets this fixed time and the run's clock is set relative to it, so the test does not
  // wait for real seconds. With the limit of 5, ages of 4 and -4 are still within it, while 5 is
  // not below it and the reply is applied.
  constexpr std::time_t kWritten = 1700000000;
  const auto before = areas();
  const struct {
    std::time_t age;
    bool applied;
  } cases[] = {{0, false}, {4, false}, {-4, false}, {5, true}};  // the one applied last: it changes the board
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    Msg reply;
    reply.body = body_of(example_lines(), "\r\n");
    reply.terminated = false;
    const std::string file = stored(reply);
    write_file(netmail("3.MSG"), file);
    // Writing the file has stamped it with the present time, so it is set back. The second of the
    // two values is the time of modification, the one process_message compares with its clock.
    struct timespec times[2] = {{kWritten, 0}, {kWritten, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, netmail("3.MSG").c_str(), times, 0), 0);
    // The lambda refers to `c`, a variable of this loop. That is valid because the run that calls
    // it takes place in the same round and the next round sets it anew.
    run_.now = [&] { return kWritten + c.age; };
    int code = -1;
    std::string out = run(&code);
    EXPECT_EQ(code, 0) << out;
    const bool waited = out.find("\nMessage C:\\FD\\NETMAIL\\3.MSG is still being written - passed over") !=
                        std::string::npos;
    EXPECT_EQ(waited, !c.applied) << out;
    EXPECT_EQ(out.find("Processing Message") != std::string::npos, c.applied) << out;
    EXPECT_EQ(read_file(netmail("3.MSG")), c.applied ? marked(file) : file);
    EXPECT_EQ(areas(), c.applied ? areas_after_example() : before);
  }
}

// A reply that grows while it is read is left for a later run, even with its
// terminating zero: what was read may be the first part of a new text.
TEST_F(ApplyTest, AReplyThatChangesWhileItIsReadIsPassedOver) {
  // The stored text has its zero byte, so the test of age lets it through at once. What has to
  // catch the change is the second look at the file's stamp, after the body was read.
  const std::string file = store_example_reply("3.MSG");
  const auto before = areas();
  // The tosser appends while the run looks at the reply.
  run_.now = [&] {
    // process_message takes the file's stamp first and asks for the time after that, so this write
    // falls between the first stamp and the reading of the body. It writes the same bytes however
    // often the clock is asked.
    write_file(netmail("3.MSG"), file + "more");
    return std::time(nullptr);
  };
  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0) << out;
  const std::size_t processing = out.find("\nProcessing Message 'C:\\FD\\NETMAIL\\3.MSG'");
  EXPECT_NE(processing, std::string::npos) << out;
  // The search starts at the "Processing Message" line. Found behind it, the words come from the
  // comparison after reading; the early test for an unfinished reply would have printed them
  // without that line.
  EXPECT_NE(out.find("\nMessage C:\\FD\\NETMAIL\\3.MSG is still being written - passed over", processing),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Saving"), std::string::npos) << out;
  EXPECT_EQ(areas(), before);
  EXPECT_EQ(read_file(netmail("3.MSG")), file + "more");
}

// A reply that is a link would be marked outside the netmail directory, and
// -K would delete only the link: it is named and left alone, and the scan goes on.
TEST_F(ApplyTest, AReplyThatIsALinkIsPassedOver) {
  // -K is switched on so that the two messages can be told apart at the end: the real reply is
  // applied and deleted, while the link and the file it leads to must both still be there.
  run_.opts.killmessage = true;
  Msg reply;
  reply.body = body_of(example_lines(), "\r\n");
  const std::string outside = stored(reply);
  // The file behind the link is a complete, valid reply. It passes all tests of select_reply, and
  // so it is the check for a link in search_messages that stops it, not some other fault in the
  // message.
  write_file(root_ / "ELSEWHERE/REPLY.MSG", outside);
  ASSERT_EQ(symlink((root_ / "ELSEWHERE/REPLY.MSG").c_str(), netmail("2.MSG").c_str()), 0);
  store_example_reply("3.MSG");

  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("\rMessage C:\\FD\\NETMAIL\\2.MSG         "
                     "\nMessage C:\\FD\\NETMAIL\\2.MSG is a symbolic link - passed over"
                     "\rMessage C:\\FD\\NETMAIL\\3.MSG         "
                     "\nProcessing Message 'C:\\FD\\NETMAIL\\3.MSG'"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Processing Message 'C:\\FD\\NETMAIL\\2.MSG'"), std::string::npos) << out;
  EXPECT_EQ(read_file(root_ / "ELSEWHERE/REPLY.MSG"), outside);  // not marked
  EXPECT_TRUE(std::filesystem::is_symlink(netmail("2.MSG")));    // not deleted under -K
  EXPECT_FALSE(file_exists(netmail("3.MSG")));                    // the real reply was
  EXPECT_EQ(areas(), areas_after_example());
}

// A board that keeps its files elsewhere and links them into the areas: the
// links stay links, the files stay where they are. A files.bbs that is a link
// to a file beside it in the area's directory is rewritten there.
TEST_F(ApplyTest, LinkedFilesAndFilesBbsStayLinks) {
  namespace fs = std::filesystem;
  fs::create_directories(root_ / "STORE");
  // The real list and BAR.ARC are moved aside first and links put in their places. The link text
  // "../../STORE/BAR.ARC" leads to the same file from UTILS and from GAMES, as both lie equally
  // deep below the root.
  fs::rename(root_ / "FILES/UTILS/FILES.BBS", root_ / "FILES/UTILS/utils.bbs");
  fs::rename(root_ / "FILES/UTILS/BAR.ARC", root_ / "STORE/BAR.ARC");
  fs::create_symlink("utils.bbs", root_ / "FILES/UTILS/FILES.BBS");
  fs::create_symlink("../../STORE/BAR.ARC", root_ / "FILES/UTILS/BAR.ARC");
  store_example_reply("3.MSG");

  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(read_file(root_ / "FILES/GAMES/FILES.BBS"), kGamesAfter);
  // symlink_status looks at the link itself. A plain exists() would follow it and would also give
  // false for a link that is still there but leads nowhere.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "FILES/UTILS/BAR.ARC")));
  EXPECT_TRUE(fs::is_symlink(root_ / "FILES/UTILS/FILES.BBS"));
  EXPECT_EQ(read_file(root_ / "FILES/UTILS/utils.bbs"), kUtilsAfter);
  EXPECT_TRUE(fs::is_symlink(root_ / "FILES/GAMES/BAR.ARC"));
  // equivalent() follows both paths and compares the files they reach, so the moved link still has
  // to lead to the stored file. The checks around it show that this file was neither moved nor
  // replaced by a copy.
  EXPECT_TRUE(fs::equivalent(root_ / "FILES/GAMES/BAR.ARC", root_ / "STORE/BAR.ARC"));
  EXPECT_EQ(read_file(root_ / "STORE/BAR.ARC"), "data of BAR.ARC");
  // Saving a list must not leave a temporary file beside it, also when the list was reached
  // through a link.
  for (const auto& e : fs::directory_iterator(root_ / "FILES/UTILS"))
    EXPECT_FALSE(host::is_temporary_name(e.path().filename().string())) << e.path();
}

// The path from the root, its links resolved, as the console names a link's file.
std::string real(const std::string& path) {
  // The weak form also accepts a path whose end does not exist: it resolves the part that is there
  // and adds the rest. That is needed because expected texts are built before ELSEWHERE is made.
  // With the error argument it reports a failure there instead of throwing.
  std::error_code error;
  return std::filesystem::weakly_canonical(std::filesystem::path(path), error).string();
}

// A files.bbs that is a link leading anywhere but to a file beside it is
// never written through: its area is passed over for the run, the reply's
// answers for it wait with the reply unread, the rest of the reply is
// applied, and the run ends with exit code 2.
TEST_F(ApplyTest, AFilesBbsLinkOutOfItsAreaPassesTheAreaOver) {
  namespace fs = std::filesystem;
  const std::string theirs = dos("Not the board's\n");
  // A row gives the place of the link, its text and the line expected on the console. In the rows
  // for UTILS the passed-over area is the one the reply is about, so nothing is applied; in those
  // for GAMES only the move cannot be done.
  struct Case {
    const char* what;
    const char* area_dir;  // below FILES/, the area whose files.bbs is the link
    std::string text;      // the link's text
    std::string line;      // the line that says so
    bool utils_applied;    // area 12's own answers applied (the link was area 7's)
  } cases[] = {
      {"outside", "UTILS", "../../ELSEWHERE/files.bbs",
       " is a symbolic link to " + real(root_ / "ELSEWHERE/files.bbs") + ", outside the areas - passed over", false},
      {"absolute, outside", "UTILS", root_ / "ELSEWHERE/files.bbs",
       " is a symbolic link to " + real(root_ / "ELSEWHERE/files.bbs") + ", outside the areas - passed over", false},
      {"another area", "UTILS", "../GAMES/FILES.BBS",
       " is a symbolic link to " + real(root_ / "FILES/GAMES/FILES.BBS") + ", in the directory of area 7 - passed over",
       false},
      {"below the area's directory", "UTILS", "SUB/files.bbs",
       " is a symbolic link to " + real(root_ / "FILES/UTILS/SUB/files.bbs") + ", below the area's directory - passed over",
       false},
      {"dangling, outside", "UTILS", "../../ELSEWHERE/new.bbs",
       " is a symbolic link to " + real(root_ / "ELSEWHERE") + "/new.bbs, which is not there - passed over", false},
      {"dangling, beside", "UTILS", "utils.bbs",
       " is a symbolic link to " + real(root_ / "FILES/UTILS") + "/utils.bbs, which is not there - passed over", false},
      {"a loop", "UTILS", "FILES.BBS", " is a symbolic link that leads round in a loop - passed over", false},
      {"the move's target, outside", "GAMES", "../../ELSEWHERE/files.bbs",
       " is a symbolic link to " + real(root_ / "ELSEWHERE/files.bbs") + ", outside the areas - passed over", true},
      {"the move's target, dangling", "GAMES", "../../ELSEWHERE/new.bbs",
       " is a symbolic link to " + real(root_ / "ELSEWHERE") + "/new.bbs, which is not there - passed over", true},
  };
  bool kill = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Under -K too, every other case: the reply stays, unread.
    run_.opts.killmessage = kill = !kill;
    SCOPED_TRACE(kill ? "-K" : "");
    // The board is built anew for each row, since a row with the link in GAMES changes area 12 and
    // the reply must again be an unread one.
    fs::remove_all(root_ / "ELSEWHERE");
    fs::remove_all(root_ / "FILES");
    fs::remove_all(root_ / "FD/NETMAIL");
    make_dirs(root_ / "FD/NETMAIL");
    write_file(root_ / "FILES/UTILS/FILES.BBS", kUtilsBefore);
    for (const char* name : {"FOO.ZIP", "BAR.ARC", "KEEP.ZIP", "OLD.ZIP"})
      write_file(root_ / (std::string("FILES/UTILS/") + name), std::string("data of ") + name);
    write_file(root_ / "FILES/GAMES/FILES.BBS", kGamesBefore);
    write_file(root_ / "FILES/GAMES/TETRIS.ZIP", "data of TETRIS.ZIP");
    // Both foreign lists are there in every row, whichever of them the link leads to. In the
    // dangling rows the link names a file that was not made, new.bbs or utils.bbs.
    write_file(root_ / "ELSEWHERE/files.bbs", theirs);
    write_file(root_ / "FILES/UTILS/SUB/files.bbs", theirs);
    const std::string link = root_ / ("FILES/" + std::string(c.area_dir) + "/FILES.BBS");
    fs::remove(link);
    fs::create_symlink(c.text, link);
    const std::string reply = store_example_reply("3.MSG");
    // The expected state is what stands there before the run, read after the link was put in
    // place. A row in which nothing may change thus needs no list of its own.
    std::map<std::string, std::string> want = areas();
    // With area 7 passed over, the kill and the new description in area 12 still take place.
    // BAR.ARC was to move to area 7, so its file and its old line both stay in area 12.
    if (c.utils_applied) {
      want.erase("FILES/UTILS/OLD.ZIP");
      want["FILES/UTILS/FILES.BBS"] = dos("FOO.ZIP      A fine utility\nBAR.ARC      Description missing\n"
                                          "KEEP.ZIP     A file that stays\n");
    }

    int code = -1;
    std::string out = run(&code);
    EXPECT_EQ(code, 2) << out;
    const std::string shown = c.area_dir == std::string("UTILS") ? "C:\\Files\\Utils\\Files.Bbs"
                                                                 : "C:\\Files\\Games\\Files.Bbs";
    EXPECT_NE(out.find("\n" + shown + c.line), std::string::npos) << out;
    EXPECT_NE(out.find("\nMessage C:\\FD\\NETMAIL\\3.MSG has answers for an area passed over - left unread"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\nprocess complete"), std::string::npos) << out;
    EXPECT_EQ(out.find("Saving " + shown), std::string::npos) << out;
    EXPECT_EQ(areas(), want);
    EXPECT_EQ(read_file(root_ / "ELSEWHERE/files.bbs"), theirs);
    EXPECT_EQ(read_file(root_ / "FILES/UTILS/SUB/files.bbs"), theirs);
    EXPECT_FALSE(file_exists(root_ / "ELSEWHERE/new.bbs"));
    // The link's own text is compared, as a list saved by replacing the link with a file would
    // otherwise go unnoticed.
    EXPECT_EQ(fs::read_symlink(link).string(), c.text);
    EXPECT_EQ(read_file(netmail("3.MSG")), reply);  // unread
    EXPECT_FALSE(file_exists(root_ / "FD/TARNELER.JNL"));
    for (const char* dir : {"FILES/UTILS", "FILES/GAMES", "ELSEWHERE"})
      for (const auto& e : fs::directory_iterator(root_ / dir))
        EXPECT_FALSE(host::is_temporary_name(e.path().filename().string())) << e.path();
  }
}

// A dry run passes such an area over as the real run would, and ends with
// the same exit code.
TEST_F(ApplyTest, ADryRunPassesAnAreaLinkedOutOver) {
  namespace fs = std::filesystem;
  // The linked file holds a proper list that the reply would fit, so it is the link's destination
  // that makes the run pass the area over, not the list's content.
  write_file(root_ / "ELSEWHERE/files.bbs", kUtilsBefore);
  fs::remove(root_ / "FILES/UTILS/FILES.BBS");
  fs::create_symlink("../../ELSEWHERE/files.bbs", root_ / "FILES/UTILS/FILES.BBS");
  const std::string reply = store_example_reply("3.MSG");
  const std::map<std::string, std::string> before = areas();
  run_.opts.dry_run = true;
  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 2) << out;
  EXPECT_NE(out.find("\nC:\\Files\\Utils\\Files.Bbs is a symbolic link to " + real(root_ / "ELSEWHERE/files.bbs") +
                     ", outside the areas - passed over"),
            std::string::npos)
      << out;
  EXPECT_EQ(areas(), before);
  EXPECT_EQ(read_file(root_ / "ELSEWHERE/files.bbs"), kUtilsBefore);
  EXPECT_EQ(read_file(netmail("3.MSG")), reply);
}

// The journal is never written through a link out of its directory, to a
// file there or to a name not there: the run ends before anything of the
// reply is done, the reply unread, and nothing is made where the link leads.
TEST_F(ApplyTest, AJournalThatIsALinkOutOfItsDirectoryEndsTheRunWithNothingDone) {
  namespace fs = std::filesystem;
  // The two rounds differ in whether the journal's link leads to a file or to a free name. The
  // first would show a journal written over someone's file, the second a new file made outside the
  // directory.
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling" : "to a file");
    fs::remove_all(root_ / "ELSEWHERE");
    // fs::remove takes away the link of the previous round and not the file it leads to. It also
    // raises no error in the first round, when there is nothing to remove.
    fs::remove(root_ / "FD/TARNELER.JNL");
    if (!dangling) write_file(root_ / "ELSEWHERE/precious", "theirs\n");
    make_dirs(root_ / "ELSEWHERE");
    fs::create_symlink(root_ / (dangling ? "ELSEWHERE/new" : "ELSEWHERE/precious"), root_ / "FD/TARNELER.JNL");
    const std::string reply = store_example_reply("3.MSG");
    const std::map<std::string, std::string> before = areas();
    int code = -1;
    std::string out = run(&code);
    EXPECT_EQ(code, 2) << out;
    // The run ends with a Fatal, so its text is the last thing in the output. The unchanged areas
    // and the unmarked reply below show that the journal comes before the first change to the
    // board.
    EXPECT_TRUE(out.ends_with("\nCannot write the journal C:\\Fd\\Tarneler.Jnl: a symbolic link to a place outside "
                              "its directory\n"))
        << out;
    EXPECT_EQ(areas(), before);
    EXPECT_EQ(read_file(netmail("3.MSG")), reply);
    EXPECT_TRUE(fs::is_symlink(root_ / "FD/TARNELER.JNL"));
    if (dangling) EXPECT_FALSE(fs::exists(root_ / "ELSEWHERE/new"));
    else EXPECT_EQ(read_file(root_ / "ELSEWHERE/precious"), "theirs\n");
    for (const char* dir : {"FILES/UTILS", "FILES/GAMES", "ELSEWHERE", "FD"})
      for (const auto& e : fs::directory_iterator(root_ / dir))
        EXPECT_FALSE(host::is_temporary_name(e.path().filename().string())) << e.path();
  }
}

// A netmail directory that cannot be read is no empty one: the run ends.
TEST_F(BoardTest, ANetmailDirectoryThatCannotBeReadEndsTheRun) {
  // The directory holds a message, so a run that took it for an empty one would overlook something
  // real. Mode 0 takes away the right to list it.
  make_dirs(root_ / "LOCKED");
  write_file(root_ / "LOCKED/1.MSG", "x");
  chmod((root_ / "LOCKED").c_str(), 0);
  // The permission bits do not stop every user. Where the directory can be read all the same, its
  // row is skipped below, as the expected error cannot occur.
  const bool can_bypass = access((root_ / "LOCKED").c_str(), R_OK) == 0;  // root reads anything
  write_file(root_ / "AFILE", "x");
  struct Case {
    const char* netmail;
    const char* shown;
    std::string reason;  // the system's, and where a DOS path was looked for
  } cases[] = {
      {"C:\\FD\\MISSING\\", "C:\\FD\\MISSING\\",
       std::string(std::strerror(ENOENT)) + " - looked for at " + root_.path() + "/FD/MISSING/"},
      {"C:\\AFILE\\", "C:\\AFILE\\", std::string(std::strerror(ENOTDIR)) + " - looked for at " + root_.path() + "/AFILE/"},
      {"C:\\LOCKED\\", "C:\\LOCKED\\", std::strerror(EACCES)},
  };
  for (const Case& c : cases) {
    if (can_bypass && std::string_view(c.netmail).find("LOCKED") != std::string_view::npos) continue;
    run_.sys.NETMAILpath = c.netmail;
    int code = -1;
    EXPECT_EQ(run(&code), "\nSearching for Mail to TARNEL on 2:241/123.0\n"
                          "\nCannot read the netmail directory " + std::string(c.shown) + ": " + c.reason)
        << c.netmail;
    EXPECT_EQ(code, 2) << c.netmail;
  }
  // Gives the rights back, so that the directory's content can be deleted at the end of the test
  // by an ordinary user too.
  chmod((root_ / "LOCKED").c_str(), 0755);
}

// The same reply as editors write it: quoted or not, with CR LF, bare CR or
// bare LF line ends, for a node and for a point.
struct Style {
  // `quote` is put before the report's lines only, and `end` closes each line of the body. A
  // `point` of 0 means a node; any other value is used both for the system's own address and for
  // the TOPT line.
  const char* label;
  const char* quote;
  const char* end;
  std::uint16_t point;
};

class ReplyStyleTest : public ApplyTest, public ::testing::WithParamInterface<Style> {};

TEST_P(ReplyStyleTest, GivesTheSameResult) {
  const Style& style = GetParam();
  run_.sys.ADR.point = style.point;
  std::vector<std::string> lines = example_lines(style.quote);
  // On a point system a reply without a TOPT line for that point is not selected at all. The line
  // goes in behind MSGID, among the other control lines.
  if (style.point != 0) lines.insert(lines.begin() + 1, "\x01TOPT " + std::to_string(style.point));
  Msg reply;
  reply.body = body_of(lines, style.end);
  const std::string file = stored(reply);
  write_file(netmail("3.MSG"), file);

  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(areas(), areas_after_example());
  EXPECT_EQ(read_file(netmail("3.MSG")), marked(file));
}

// The label becomes part of the test's name, so it must be unique and may hold only letters,
// digits and underscores. The styles are a choice and not all combinations; they include quote
// marks with one and with two initials.
INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyStyleTest,
    ::testing::Values(Style{"plain_crlf", "", "\r\n", 0}, Style{"quoted_crlf", " > ", "\r\n", 0},
                      Style{"quoted_bare_cr", " > ", "\r", 0}, Style{"quoted_bare_lf", " > ", "\n", 0},
                      Style{"point_crlf", "", "\r\n", 3}, Style{"point_quoted_bare_cr", " > ", "\r", 3},
                      Style{"initials_crlf", " T> ", "\r\n", 0}, Style{"point_initials_bare_cr", " SS> ", "\r", 3}),
    [](const ::testing::TestParamInfo<Style>& info) { return std::string(info.param.label); });

TEST_F(ApplyTest, ZeroByteAtTheEndOfTheTextIsNoPartOfIt) {
  Msg reply;
  // The text behind the zero byte names OLD.ZIP again with a different answer, so reading on would
  // show in the result. The length 17 has to be given, being 1 + 7 + 1 + 7 + 1 bytes, because a
  // literal that starts with a zero byte would otherwise make an empty string.
  reply.body = body_of(example_lines(), "\r") + std::string("\0OLD.ZIP\rgarbage\r", 17);
  write_file(netmail("3.MSG"), stored(reply));
  int code = -1;
  run(&code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(areas(), areas_after_example());
}

// A reply the parser makes nothing of waits for the sysop: not marked, and not
// deleted under -K either; the scan goes on behind it.
TEST_F(ApplyTest, RepliesThatAskForNothingAreLeftUnreadAndTouchNothing) {
  run_.opts.killmessage = true;
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += "Only chatting, no area box at all here.\r\n";
  // The example reply with four letters before the quote mark. This form is not understood as a
  // quote, so its file lines are not recognised, unlike those behind " T> " and " SS> " in the
  // style tests.
  std::string four_letters;
  for (const std::string& l : example_lines()) four_letters += (l.empty() || l[0] == '\x01' ? l : " TARN> " + l) + "\r";
  std::string binary;
  for (int i = 0; i < 8192; ++i) {
    // Gives values from 1 to 255, so no zero byte ends the text early. As 73 and 255 have no
    // common factor, each value appears once in every 255 steps: 1, 74, 147 and so on. The next
    // line replaces 0xBA, which begins an area line, and 0x1A, which ends the text.
    int b = 1 + (i * 73) % 255;
    binary += char(b == 0xBA || b == 0x1A ? '?' : b);
  }
  const std::string greetings = body_of({"Hello Tarnel,", "", "thanks for the report, answers follow tomorrow.",
                                         "", "Regards, Sam"},
                                        "\r");
  // Among these is a complete reply that stands behind a zero byte and so is not part of the text,
  // and an area line with only quote marks around it. The latter names an area but no file, and
  // without a file there is no entry to work on.
  const std::string bodies[] = {"", "\x01MSGID: 1:2/3 4\r\n\x01PID: x\r\n", megabyte, four_letters, binary,
                                std::string("\0", 1) + body_of(example_lines(), "\r\n"), greetings,
                                body_of({" > ", ">>", " T> >", kMiddle, " >> "}, "\r\n")};
  const auto before = areas();
  int number = 1;
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string& body : bodies) {
    Msg reply;
    reply.body = body;
    files.emplace_back(netmail(std::to_string(number++) + ".MSG"), stored(reply));
    write_file(files.back().first, files.back().second);
  }
  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(areas(), before);
  // Compared whole, shown only by name: one of them is a megabyte long.
  for (const auto& [path, file] : files) EXPECT_TRUE(read_file(path) == file) << path;
  // The counter was raised once more after the last message, so with eight bodies it stands at 9
  // and the loop covers 1 to 8.
  for (int n = 1; n < number; ++n)
    EXPECT_NE(out.find(format("\nNothing to do in C:\\FD\\NETMAIL\\%d.MSG - left unread", n)), std::string::npos)
        << out;
  // process_message returns before the lists are opened when there is no entry, so neither a list
  // is read nor, in spite of -K, a message killed.
  EXPECT_EQ(out.find("Reading"), std::string::npos) << out;
  EXPECT_EQ(out.find("Kill"), std::string::npos) << out;
}

TEST_F(ApplyTest, HeaderBytesThatLookLikeTextAreWrittenBackUnchanged) {
  // An address whose numbers are themselves the bytes of a line feed and a carriage return. The
  // message below is given the same net and node, as it would not be selected otherwise.
  run_.sys.ADR = Address{2, 10, 13, 0};
  Msg reply;
  reply.net = 10;
  reply.node = 13;
  // The suffix s keeps the zero byte and all that follows it in the string. The comparison of name
  // and password has to stop at that zero, while the bytes behind it must be written back as they
  // were.
  reply.to = "TARNEL\0\x1A\r\n old name"s;
  reply.subject = "secret\0\r\x1A\n"s;
  reply.attribute = 0x1A0B;  // bits 0, 1 and 3 set, 0x1A in the high byte
  reply.body = body_of(example_lines(), "\r\n");
  std::string file = stored(reply);
  // Fills the header from the date up to the attribute word with bytes that a reader of text would
  // change or stop at. The two bytes each of destNet and destNode are left out, as the reply must
  // still be found to be for this system.
  for (std::size_t i = msg_header::DateTime; i < msg_header::Attribute; ++i)
    if (i != msg_header::destNet && i != msg_header::destNet + 1 && i != msg_header::destNode &&
        i != msg_header::destNode + 1)
      file[i] = "\x0D\x0A\x1A\x00"[i % 4];
  write_file(netmail("3.MSG"), file);

  int code = -1;
  run(&code);
  EXPECT_EQ(code, 0);
  const std::string after = read_file(netmail("3.MSG"));
  ASSERT_EQ(after.size(), file.size());
  // The attribute's low byte was 0x0B, and with the received bit 0x04 it becomes 0x0F. The bits
  // that were set before have to stay set.
  EXPECT_EQ(static_cast<unsigned char>(after[msg_header::Attribute]), 0x0F);
  EXPECT_EQ(after, marked(file));
  EXPECT_EQ(areas(), areas_after_example());
}

TEST_F(ApplyTest, TwoRepliesApplyInMessageNumberOrderEachWithItsMovedLines) {
  Msg first;
  first.body = body_of({kTop, kMiddle, kBottom, "FOO.ZIP 1 01-01-95 old", "First text", "BAR.ARC 2 01-01-95 old", "$MOVE 7,Old game"},
                       "\r\n");
  Msg second;
  // Both replies answer for FOO.ZIP, so the description that remains tells which was applied last.
  // The second also writes its command in small letters with an underscore, "$move_7", which
  // counts as the same command.
  second.body =
      body_of({kTop, kMiddle, kBottom, "FOO.ZIP 1 01-01-95 old", "Second text", "OLD.ZIP 3 01-01-95 old",
               "$move_7,Older game"},
              "\r");
  // 2.MSG comes before 10.MSG although "10" sorts first as text.
  const std::string files[] = {stored(first), stored(second)};
  write_file(netmail("2.MSG"), files[0]);
  write_file(netmail("10.MSG"), files[1]);

  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_LT(out.find("Processing Message 'C:\\FD\\NETMAIL\\2.MSG'"),
            out.find("Processing Message 'C:\\FD\\NETMAIL\\10.MSG'"));
  EXPECT_EQ(read_file(root_ / "FILES/UTILS/FILES.BBS"), dos("FOO.ZIP      Second text\nKEEP.ZIP     A file that stays\n"));
  // Each reply brings its moved files' lines to their target, in the order of the replies.
  EXPECT_EQ(read_file(root_ / "FILES/GAMES/FILES.BBS"),
            dos("TETRIS.ZIP   Tetris clone\nBAR.ARC      Old game\nOLD.ZIP      Older game\n"));
  // One update of the target list has to come before the second reply is begun and one after it.
  // Were the moved lines gathered until the end of the run, the first check would fail.
  EXPECT_LT(out.find("Updating Files.Bbs"), out.find("Processing Message 'C:\\FD\\NETMAIL\\10.MSG'"));
  EXPECT_GT(out.rfind("Updating Files.Bbs"), out.find("Processing Message 'C:\\FD\\NETMAIL\\10.MSG'"));
  auto tree = areas();
  EXPECT_EQ(tree["FILES/GAMES/OLD.ZIP"], "data of OLD.ZIP");
  EXPECT_EQ(tree["FILES/GAMES/BAR.ARC"], "data of BAR.ARC");
  // Four files in area 7, its list among them, and three in area 12. The count catches a file that
  // was copied and left in its old place.
  EXPECT_EQ(tree.size(), 7u);
  EXPECT_EQ(read_file(netmail("2.MSG")), marked(files[0]));
  EXPECT_EQ(read_file(netmail("10.MSG")), marked(files[1]));
}

TEST_F(ApplyTest, KillOptionDeletesEachProcessedReplyAfterMarkingIt) {
  run_.opts.killmessage = true;
  Msg reply;
  reply.body = body_of(example_lines(), "\r\n");
  Msg other;
  other.to = "Sam Sysop";
  const std::string other_file = stored(other);
  write_file(netmail("3.MSG"), stored(reply));
  write_file(netmail("4.MSG"), other_file);

  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(file_exists(netmail("3.MSG")));
  EXPECT_EQ(read_file(netmail("4.MSG")), other_file);
  // The deletion is announced after the last list has been saved and before the scan goes on to
  // 4.MSG. The reply is therefore still there while its work is being done.
  EXPECT_NE(out.find("\nSaving C:\\Files\\Games\\Files.Bbs back to disk\n\nKill C:\\FD\\NETMAIL\\3.MSG"
                     "\rMessage C:\\FD\\NETMAIL\\4.MSG"),
            std::string::npos)
      << out;
  EXPECT_EQ(areas(), areas_after_example());
}

TEST_F(ApplyTest, RefusedNamesArePassedOverAndTheRestIsApplied) {
  std::vector<std::string> lines = example_lines();
  // Before FOO.ZIP: a name that climbs out of the area, and one too long for 8.3.
  lines.insert(lines.begin() + 8, {"..\\..\\FD\\NETMAIL\\3.MSG 1 01-01-95 x", "$KILL", "TOOLONGNAME.ZIP 2 01-01-95 x",
                                   "A text", "files.bbs 3 01-01-95 x", "$KILL"});
  Msg reply;
  reply.body = body_of(lines, "\r\n");
  const std::string file = stored(reply);
  write_file(netmail("3.MSG"), file);

  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(areas(), areas_after_example());
  // The name too long for the area's 8.3 names may be let in by a mend: the reply waits.
  EXPECT_EQ(read_file(netmail("3.MSG")), file);
  // The first line concerns the whole message and says why it stays unread; the others give the
  // reason for each refused name. A refused name is no failure of the run, so the exit code stays
  // 0.
  for (const char* line : {"\nMessage C:\\FD\\NETMAIL\\3.MSG has answers for names its area refuses - left unread",
                           "\nFile '..\\..\\FD\\NETMAIL\\3.MSG' is not a plain file name! Skipping!",
                           "\nFile 'TOOLONGNAME.ZIP' is longer than a DOS name! Skipping!",
                           "\nFile 'files.bbs' is the area's file list! Skipping!"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(ApplyTest, EntriesOfAreasWithoutADirectoryArePassedOver) {
  std::vector<std::string> lines = example_lines();
  lines.pop_back();  // the closing greeting would pair with the next line
  // Area 201 lies above the range, area 13 is within it but has no directory set, and -32768 is
  // the lowest number 16 bits can hold. Each is followed by a $KILL for FOO.ZIP, which would
  // delete area 12's file if a number were applied to the wrong area.
  for (const char* l : {"\xBA Area-Number 201 \xBA Beyond", "FOO.ZIP 1 01-01-95 x", "$KILL",
                        "\xBA Area-Number  13 \xBA Empty directory", "FOO.ZIP 1 01-01-95 x", "$KILL",
                        "\xBA Area-Number -32768 \xBA Negative", "FOO.ZIP 1 01-01-95 x", "$KILL"})
    lines.push_back(l);
  // Area 0: the first file line of a reply whose area header holds no number.
  Msg area0;
  // The area line is too short to hold a number, so the entry gets area 0. It is in a message of
  // its own because in the example reply an area has been read before the first file line.
  area0.body = body_of({"\xBA short", "FOO.ZIP 1 01-01-95 x", "$KILL"}, "\r\n");
  write_file(netmail("2.MSG"), stored(area0));
  Msg reply;
  reply.body = body_of(lines, "\r\n");
  write_file(netmail("3.MSG"), stored(reply));

  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 0) << out;
  EXPECT_EQ(areas(), areas_after_example());
  for (const char* line : {"\nArea 0 has no directory!", "\nArea 201 has no directory!", "\nArea 13 has no directory!",
                           "\nArea -32768 has no directory!"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

TEST_F(ApplyTest, FailureWhileApplyingLeavesTheReplyUnmarked) {
  // A directory in the list's place can be found but not read as a file, which gives a failure
  // after the reply was parsed and before anything was changed. The reply stays unmarked, so a
  // later run takes it up again.
  std::filesystem::remove(root_ / "FILES/UTILS/FILES.BBS");
  std::filesystem::create_directory(root_ / "FILES/UTILS/FILES.BBS");
  const std::string file = store_example_reply("3.MSG");

  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(out.ends_with("\ncannot read C:\\Files\\Utils\\Files.Bbs: " + std::string(std::strerror(EISDIR)) +
                            "\n"))
      << out;
  EXPECT_EQ(read_file(netmail("3.MSG")), file);
}

// A reply that cannot be marked once its work is done (here: made read-only
// meanwhile) keeps its journal, and the next run marks it without doing the
// work again.
TEST_F(ApplyTest, ReplyThatCannotBeMarkedIsMarkedByTheNextRun) {
  const std::string file = store_example_reply("3.MSG");
  host::TextReader body;
  ASSERT_TRUE(body.open(netmail("3.MSG"), host::TextReader::Rules::Message, msg_header::kSize));
  // The steps of process_message are done by hand here. In a whole run a read-only message would
  // be refused before it is parsed; this way the permission can be taken away between parsing and
  // applying.
  EntryList work = parse_reply_text(body);
  chmod(netmail("3.MSG").c_str(), 0444);
  const ApplyContext how{run_.journal, "C:\\FD\\NETMAIL\\3.MSG", netmail("3.MSG"), false, false, {}};
  {
    // The block ends this capture before the next one starts, so that the second holds only the
    // words of the run that finishes the work.
    CapturedConsole console;
    try {
      end_on(process_files_bbs(work, run_.sys.files_ra, how).stop);
      ADD_FAILURE() << "no failure";
    } catch (const Fatal& f) {
      EXPECT_EQ(f.text, "\nError opening 'C:\\FD\\NETMAIL\\3.MSG': " + std::string(std::strerror(EACCES)));
    }
  }
  // The board's part is complete although the run failed; only the mark is missing. The journal
  // checked below is what carries this knowledge to the next run.
  EXPECT_EQ(areas(), areas_after_example());
  EXPECT_EQ(read_file(netmail("3.MSG")), file);
  ASSERT_TRUE(file_exists(run_.journal.host));

  chmod(netmail("3.MSG").c_str(), 0644);
  CapturedConsole console;
  ConsoleOutcomes words;
  finish_interrupted_work(run_.journal, false, {}, words);
  // The exact text matters: a second move, kill or save would add lines of its own, so this one
  // line shows that only the mark was made up for.
  EXPECT_EQ(console.out(), "\nFinishing the work of C:\\FD\\NETMAIL\\3.MSG left by an interrupted run");
  EXPECT_EQ(read_file(netmail("3.MSG")), marked(file));
  EXPECT_EQ(areas(), areas_after_example());
  EXPECT_FALSE(file_exists(run_.journal.host));
}

}  // namespace

// The likeliest first mistake, the editor's "Re: ..." subject or a mistyped
// password, is named; the password is not. Messages that are no replies to
// Tarnel at all (other addressee, other node, already received) stay silent.
TEST_F(BoardTest, MessageToTarnelWithAnotherSubjectIsNamed) {
  Msg re;
  re.subject = "Re: Your Report about undescripted files";
  Msg mistyped;
  mistyped.subject = "SECRT";
  // The three messages that must stay silent are copies of the one that is named, each changed in
  // a single point. select_reply compares the subject last, so a message that fails an earlier
  // test is not reported for its subject.
  Msg received = re;
  received.attribute = msg_header::kReceived;
  Msg other_node = re;
  other_node.node = 7;
  Msg sysop = re;
  sysop.to = "Sysop";
  const std::string files[] = {stored(re), stored(mistyped), stored(received), stored(other_node), stored(sysop)};
  for (int i = 0; i < 5; ++i) write_file(netmail(std::to_string(i + 1) + ".MSG"), files[i]);

  int code = -1;
  const std::string out = run(&code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out,
            "\nSearching for Mail to TARNEL on 2:241/123.0\n"
            "\rMessage C:\\FD\\NETMAIL\\1.MSG         "
            "\nMessage C:\\FD\\NETMAIL\\1.MSG to Tarnel: its subject is not the password - passed over\n"
            "\rMessage C:\\FD\\NETMAIL\\2.MSG         "
            "\nMessage C:\\FD\\NETMAIL\\2.MSG to Tarnel: its subject is not the password - passed over\n"
            "\rMessage C:\\FD\\NETMAIL\\3.MSG         "
            "\rMessage C:\\FD\\NETMAIL\\4.MSG         "
            "\rMessage C:\\FD\\NETMAIL\\5.MSG         "
            "\nprocess complete");
  // The password is also absent when the subject comes close to it, as with SECRT in the second
  // message.
  EXPECT_EQ(out.find("SECRET"), std::string::npos);
  // Being named on the console changes nothing in the files: none of the five is marked received,
  // so a corrected subject is enough for a later run to take the message.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(read_file(netmail(std::to_string(i + 1) + ".MSG")), files[i]) << i;
}
