#include "tarneler/message_mode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "common/console.h"
#include "common/fatal.h"
#include "test_support.h"

namespace {

struct Msg {
  std::string to = "Tarnel";
  std::string subject = "SECRET";
  std::uint16_t net = 241, node = 123;
  std::uint16_t attribute = msg_header::kPrivate;
  std::string body;
};

// A stored message: the 190 header bytes, then the body as it stands.
std::string stored(const Msg& m) {
  msg_header h;
  h.set_text(msg_header::fromUserName, 36, "Sysop");
  std::memcpy(h.bytes.data() + msg_header::toUserName, m.to.data(), std::min<std::size_t>(m.to.size(), 36));
  std::memcpy(h.bytes.data() + msg_header::subject, m.subject.data(), std::min<std::size_t>(m.subject.size(), 72));
  h.set_word(msg_header::destNet, m.net);
  h.set_word(msg_header::destNode, m.node);
  h.set_word(msg_header::origNet, m.net);
  h.set_word(msg_header::origNode, m.node);
  h.set_word(msg_header::Attribute, m.attribute);
  return std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size()) + m.body;
}

msg_header header_of(const std::string& file) {
  msg_header h;
  std::memcpy(h.bytes.data(), file.data(), msg_header::kSize);
  return h;
}

TEST(IsReply, SelectsByNameReceivedBitToptNetNodeAndPassword) {
  const std::string text = "Report\r\n";
  struct Case {
    const char* label;
    Msg msg;
    std::uint16_t point;
    const char* password;
    bool selected;
  };
  auto with = [](auto change) {
    Msg m;
    m.body = "Report\r\n";
    change(m);
    return m;
  };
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
      {"empty subject, no password", with([](Msg& m) { m.subject = ""; }), 0, "", true},
      {"subject, no password", with([](Msg&) {}), 0, "", false},
      {"point: no TOPT line", with([](Msg&) {}), 3, "SECRET", false},
      {"point: TOPT on the second line", with([&](Msg& m) { m.body = "\x01MSGID: x\r\n\x01TOPT 3\r\n" + text; }), 3,
       "SECRET", true},
      {"point: TOPT on the third line, small letters", with([&](Msg& m) { m.body = "a\r\nb\r\n\x01topt 3\r\n"; }), 3,
       "SECRET", true},
      {"point: TOPT without the control byte", with([&](Msg& m) { m.body = "TOPT 3\r\n" + text; }), 3, "SECRET",
       true},
      {"point: TOPT on the fourth line", with([&](Msg& m) { m.body = "a\r\nb\r\nc\r\n\x01TOPT 3\r\n"; }), 3, "SECRET",
       false},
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
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string file = stored(c.msg);
    write_file(dir / "1.MSG", file);
    Address own{2, 241, 123, c.point};
    EXPECT_EQ(is_reply(header_of(file), dir / "1.MSG", own, c.password), c.selected);
  }
}

TEST(IsReply, ComparesNetAndNodeWhateverBytesTheyHold) {
  TempDir dir;
  for (std::uint16_t node : {13, 26, 0x1A0D}) {
    Msg m;
    m.net = 10;
    m.node = node;
    std::string file = stored(m);
    write_file(dir / "1.MSG", file);
    EXPECT_TRUE(is_reply(header_of(file), dir / "1.MSG", Address{2, 10, node, 0}, "SECRET"));
    EXPECT_FALSE(is_reply(header_of(file), dir / "1.MSG", Address{2, node, 10, 0}, "SECRET"));
  }
}

// ---------------------------------------------------------------- a board in a temporary directory

class BoardTest : public ::testing::Test {
 protected:
  BoardTest() : drive_("TARNEL_DRIVE_C", root_.path()) {
    make_dirs(root_ / "FD/NETMAIL");
    run_.sys.NETMAILpath = "C:\\FD\\NETMAIL\\";
    run_.sys.ADR = Address{2, 241, 123, 0};
    run_.cfg.password = "SECRET";
  }

  std::string netmail(const std::string& name) const { return root_ / ("FD/NETMAIL/" + name); }

  // Runs message mode; gives the console output, with the Fatal text at its end.
  std::string run(int* code = nullptr) {
    CapturedConsole console;
    int result;
    try {
      result = run_message_mode(run_);
    } catch (const Fatal& f) {
      say(f.text);
      result = 2;
    }
    if (code) *code = result;
    return console.out();
  }

  TempDir root_;
  ScopedEnv drive_;
  TarnelerRun run_;
};

TEST_F(BoardTest, EmptyNetmailDirectoryFinishesWithNothingDone) {
  int code = -1;
  EXPECT_EQ(run(&code), "\nSearching for Mail to TARNEL on 2:241/123.0\n");
  EXPECT_EQ(code, 0);
}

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
  make_dirs(netmail("DIR.MSG"));
  write_file(netmail(".hidden.MSG"), "short");

  int code = -1;
  EXPECT_EQ(run(&code),
            "\nSearching for Mail to TARNEL on 2:241/123.0\n"
            "\rMessage C:\\FD\\NETMAIL\\1.MSG         "
            "\rMessage C:\\FD\\NETMAIL\\2.msg         "
            "\rMessage C:\\FD\\NETMAIL\\10.MSG         ");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(read_file(netmail("1.MSG")), files[0]);
  EXPECT_EQ(read_file(netmail("2.msg")), files[1]);
  EXPECT_EQ(read_file(netmail("10.MSG")), files[2]);
}

TEST_F(BoardTest, ShortMessageFileEndsTheRun) {
  Msg other;
  other.to = "Someone";
  write_file(netmail("1.MSG"), stored(other));
  write_file(netmail("2.MSG"), std::string(189, 'x'));
  write_file(netmail("3.MSG"), stored(other));
  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(out.ends_with("\rMessage C:\\FD\\NETMAIL\\2.MSG         \nError reading 'C:\\FD\\NETMAIL\\2.MSG'"))
      << out;
  EXPECT_EQ(out.find("3.MSG"), std::string::npos);
}

TEST_F(BoardTest, ReadOnlyReplyIsNotApplied) {
  Msg reply;
  reply.body = "\xBA Area-Number12 \xBA Utilities\r\nFOO.ZIP 1\r\nnew\r\n";
  const std::string file = stored(reply);
  write_file(netmail("5.MSG"), file);
  chmod(netmail("5.MSG").c_str(), 0444);
  int code = -1;
  std::string out = run(&code);
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(out.ends_with("\nProcessing Message 'C:\\FD\\NETMAIL\\5.MSG'\nError opening 'C:\\FD\\NETMAIL\\5.MSG'"))
      << out;
  EXPECT_EQ(read_file(netmail("5.MSG")), file);
}

}  // namespace
