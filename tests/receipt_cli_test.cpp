// SPDX-License-Identifier: GPL-2.0-or-later
// Receipt Yes: after each reply tarneler writes a netmail back to the reply's
// sender, at the address the reply came from, of what the reply did.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/msg_header.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Runs the built tarneler program on small boards in a temporary directory and checks both the
// netmail it leaves there and the console text it prints. ReceiptBoard lays out the system files,
// two file areas and one reply; a test may add a message or replace the reply before it calls
// run(), and then reads the directory back with messages(). Headers are taken apart and put
// together with header_of() and raw(). A board lives for one test or one table row and keeps its
// files between runs, so a second run meets what the first one marked and wrote.
std::string raw(const msg_header& h) { return std::string(h.raw()); }

// A board at 2:241/123 with two areas, and a reply to its report from the
// sysop's point 1:234/5.7 in another zone.
class ReceiptBoard {
 public:
  // The reply's file name matters to the tests: its number and the letter case of its extension
  // decide what the receipt is expected to be called.
  explicit ReceiptBoard(bool receipt = true, const std::string& reply_name = "5.MSG") : reply_name_(reply_name) {
    write_file(root_ / "FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    // The order gives the area numbers that the replies use: AREA1 is area 1, AREA2 is area 2, and
    // there is no area 3, which the test of a reply left unread relies on.
    write_file(root_ / "FD/FILES.RA", build_files_ra({"C:\\FILES\\AREA1", "C:\\FILES\\AREA2"}));
    // Without a receipt the keyword is left out altogether, not set to No, so that case tests the
    // default.
    write_file(root_ / "BBS/Tarnel.Cfg", dos(std::string("AdoptComment No description\nPassword Secret\n") +
                                             (receipt ? "Receipt Yes\n" : "")));
    for (const char* f : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"}) write_file(root_ / "FILES/AREA1/" + f, f);
    write_file(root_ / "FILES/AREA1/FILES.BBS",
               dos("A.ZIP        No description\nB.ZIP        No description\nC.ZIP        No description\n"
                   "D.ZIP        No description\nE.ZIP        No description\n"));
    // Area 2 already has an E.ZIP with other contents, so the reply's move of E.ZIP there has to
    // be refused.
    write_file(root_ / "FILES/AREA2/E.ZIP", "another E.ZIP");
    write_file(root_ / "FILES/AREA2/FILES.BBS", dos("E.ZIP        Another file\n"));

    msg_header h;
    h.set_text(msg_header::fromUserName, 36, "Sam Sysop");
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "Secret");
    h.set_word(msg_header::origNet, 234);
    h.set_word(msg_header::origNode, 5);
    h.set_word(msg_header::destNet, 241);
    h.set_word(msg_header::destNode, 123);
    // One answer of each sort: A.ZIP gets a new text, B.ZIP is killed, C.ZIP moves to area 2,
    // D.ZIP is left unanswered and E.ZIP asks for a move that cannot be done. INTL names the
    // destination first and then the origin. The literal is split before FMPT because F is a hex
    // digit and would otherwise be read as part of the \x01 escape.
    write_reply(h, "\x01INTL 2:241/123 1:234/5\n\x01" "FMPT 7\n\x01MSGID: 1:234/5.7 abcd1234\n" +
                             box(1, "Area one") + file_line("A.ZIP", "No description") + "A fine archive\n" +
                             file_line("B.ZIP", "No description") + "$KILL\n" + file_line("C.ZIP", "No description") +
                             "$MOVE 2,Moved over\n" + file_line("D.ZIP", "No description") + "\n" +
                             file_line("E.ZIP", "No description") + "$MOVE 2\n");
  }

  // A whole message ends with its zero byte; one without it may still be being written.
  void write_reply(const msg_header& h, const std::string& body) const {
    // The zero byte is added by count, since a "\0" literal would be taken as an empty string and
    // add nothing.
    write_file(netmail(reply_name_), raw(h) + dos(body) + std::string(1, '\0'));
  }

  std::string netmail(const std::string& name) const { return root_ / ("FD/NETMAIL/" + name); }
  RunResult run(const std::vector<std::string>& args = {}) const {
    return run_program(TARNELER_BIN, args, root_ / "BBS",
                       {{"TARNEL_DRIVE_C", root_.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}});
  }
  // The netmail directory's files with their bytes.
  std::map<std::string, std::string> messages() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(root_ / "FD/NETMAIL"))
      files[e.path().filename().string()] = read_file(e.path().string());
    return files;
  }
  const std::string& reply_name() const { return reply_name_; }

 private:
  TempDir root_;
  std::string reply_name_;
};

// The message must hold at least kSize bytes, because the copy does not check its length.
msg_header header_of(const std::string& message) {
  msg_header h;
  std::copy(message.begin(), message.begin() + msg_header::kSize, h.bytes.begin());
  return h;
}

TEST(Receipt, WrittenToTheSenderAtItsAddressWithWhatTheReplyDid) {
  ReceiptBoard board;
  // A message of ours with a serial ahead of the clock, as one written within
  // this second (or by a clock set back) would have: the receipt's is above it.
  msg_header ours;
  ours.set_text(msg_header::fromUserName, 36, "Tarnel");
  ours.set_text(msg_header::toUserName, 36, "Sysop");
  ours.set_word(msg_header::origNet, 241);
  ours.set_word(msg_header::origNode, 123);
  // The lead of 1000 seconds keeps this serial above the clock for the whole run. The MSGID line
  // below says 0, so the number expected in the receipt can only come from the header field.
  const std::uint32_t ahead = std::uint32_t(std::time(nullptr)) + 1000;
  ours.set_dword(msg_header::fill, ahead);
  write_file(board.netmail("2.MSG"), raw(ours) + dos("\x01MSGID: 2:241/123 0\nthe report\n"));

  RunResult r = board.run();
  ASSERT_EQ(r.code, 0) << r.out;
  // The directory holds 2.MSG and 5.MSG; the receipt takes the number after the highest, 6, and
  // does not fill the gaps.
  EXPECT_NE(r.out.find("\nReceipt to Sam Sysop at 1:234/5.7 written as C:\\FD\\NETMAIL\\6.MSG"), std::string::npos)
      << r.out;
  auto messages = board.messages();
  ASSERT_EQ(messages.size(), 3u);
  const std::string receipt = messages["6.MSG"];
  // Indexing the map gives an empty string when 6.MSG is missing; this check stops the test before
  // header_of() would read past its end.
  ASSERT_GT(receipt.size(), msg_header::kSize);
  const msg_header h = header_of(receipt);
  EXPECT_EQ(h.text(msg_header::fromUserName, 36), "Tarnel");
  EXPECT_EQ(h.text(msg_header::toUserName, 36), "Sam Sysop");
  EXPECT_EQ(h.text(msg_header::subject, 72), "What tarneler did with your reply");
  EXPECT_EQ(h.text(msg_header::DateTime, 20).size(), 19u);  // "22 Dec 26  04:00:34"
  EXPECT_EQ(h.word(msg_header::timesRead), 0);
  EXPECT_EQ(h.word(msg_header::destNet), 234);
  EXPECT_EQ(h.word(msg_header::destNode), 5);
  EXPECT_EQ(h.word(msg_header::origNet), 241);
  EXPECT_EQ(h.word(msg_header::origNode), 123);
  EXPECT_EQ(h.word(msg_header::cost), 0);
  // Compared whole, so no further attribute bit may be set.
  EXPECT_EQ(h.word(msg_header::Attribute), 0x0101);  // Private, Local
  EXPECT_EQ(h.dword(msg_header::fill), ahead + 1);
  EXPECT_EQ(h.dword(msg_header::fill + 4), 0u);
  EXPECT_EQ(h.word(msg_header::replyTo), 0);
  EXPECT_EQ(h.word(msg_header::nextReply), 0);
  // The serial is a 32-bit value, at most 8 hex digits and a closing zero.
  char serial[16];
  std::snprintf(serial, sizeof serial, "%lx", static_cast<unsigned long>(ahead + 1));
  // The addresses of the reply's INTL line come back swapped, its FMPT point becomes TOPT, and its
  // MSGID is quoted after REPLY. What was done comes first, then the refusal, then the unanswered
  // file, so E.ZIP stands before D.ZIP although the reply has them the other way round.
  EXPECT_EQ(receipt.substr(msg_header::kSize),
            dos(std::string("\x01INTL 1:234/5 2:241/123\n"
                            "\x01TOPT 7\n"
                            "\x01MSGID: 2:241/123 ") +
                serial +
                "\n"
                "\x01REPLY: 1:234/5.7 abcd1234\n"
                "\x01PID: tarneler 1.20\n"
                "Area 1 A.ZIP: No description -> A fine archive\n"
                "Area 1 B.ZIP: killed\n"
                "Area 1 C.ZIP: moved to area 2\n"
                "File 'E.ZIP' already exists in area 2 - not moved\n"
                "No answer for D.ZIP - left as it is\n"
                "1 changed, 1 moved, 1 killed, 1 refused, 1 without an answer\n"));
  // The reply's subject is the board's password, which must not come back in any letter case, in
  // the header or in the text. The cast is needed because tolower() is undefined for negative
  // values, and header bytes may be above 127.
  std::string folded = receipt;
  for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(folded.find("secret"), std::string::npos);

  // The next run passes over the reply, now marked, and writes nothing more.
  RunResult again = board.run();
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_EQ(board.messages(), messages);
}

TEST(Receipt, NamedAsTheMessagesBesideIt) {
  struct Case {
    const char* reply;
    // One above the reply's number, with the extension in the reply's own letter case.
    const char* receipt;
  } cases[] = {{"5.MSG", "6.MSG"}, {"5.msg", "6.msg"}, {"1.MSG", "2.MSG"}};
  for (const auto& c : cases) {
    ReceiptBoard board(true, c.reply);
    RunResult r = board.run();
    ASSERT_EQ(r.code, 0) << r.out;
    auto messages = board.messages();
    EXPECT_EQ(messages.size(), 2u) << c.reply;
    ASSERT_TRUE(messages.count(c.receipt)) << c.reply;
    EXPECT_EQ(header_of(messages[c.receipt]).text(msg_header::toUserName, 36), "Sam Sysop");
  }
}

TEST(Receipt, ADryRunSaysItWouldAndWritesNone) {
  ReceiptBoard board;
  const auto before = board.messages();
  RunResult r = board.run({"--dry-run"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nA receipt to Sam Sysop at 1:234/5.7 would be written"), std::string::npos) << r.out;
  // Byte for byte the same, so the reply is not marked as received either.
  EXPECT_EQ(board.messages(), before);
}

// Answers for an area without a directory keep the reply unread, to be applied
// again once the configuration is mended: its receipt comes from that run.
TEST(Receipt, NoneForAReplyLeftUnread) {
  ReceiptBoard board;
  // The old header is kept for its password and addresses; only the text is replaced.
  msg_header h = header_of(read_file(board.netmail("5.MSG")));
  board.write_reply(h, box(1, "Area one") + file_line("A.ZIP", "No description") + "A fine archive\n" +
                           box(3, "Area three") + file_line("X.ZIP", "No description") + "Lost in space\n");
  RunResult r = board.run();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("answers for an area without a directory - left unread"), std::string::npos) << r.out;
  // The first letter is left out so that both "Receipt" and "receipt" would be found.
  EXPECT_EQ(r.out.find("eceipt"), std::string::npos) << r.out;
  EXPECT_EQ(board.messages().size(), 1u);
}

// The control lines as some FTN libraries write them, with a colon: the
// receipt goes to the sender's zone and, through TOPT, to its point.
TEST(Receipt, ToThePointOfControlLinesWrittenWithAColon) {
  ReceiptBoard board;
  msg_header h = header_of(read_file(board.netmail("5.MSG")));
  board.write_reply(h, "\x01INTL: 2:241/123 1:234/5\n\x01" "FMPT: 7\n" + box(1, "Area one") +
                           file_line("A.ZIP", "No description") + "A fine archive\n");
  RunResult r = board.run();
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nReceipt to Sam Sysop at 1:234/5.7 written as C:\\FD\\NETMAIL\\6.MSG"), std::string::npos)
      << r.out;
  const std::string receipt = board.messages()["6.MSG"];
  // Only the opening lines are compared, as the serial further on differs from run to run.
  EXPECT_TRUE(receipt.substr(msg_header::kSize).starts_with(dos("\x01INTL 1:234/5 2:241/123\n\x01TOPT 7\n")));
}

// A sender no receipt can reach: the reply is applied all the same, the log
// says why no receipt went, and none is reported as written.
TEST(Receipt, NoneToAnImplausibleSenderAndTheReplyIsAppliedAllTheSame) {
  struct Case {
    const char* what;
    std::string name;
    std::uint16_t net;
    std::string kludges;
    const char* why;
  } cases[] = {
      {"net 0", "Sam Sysop", 0, "", "the sender's address 2:0/5 has net 0"},
      {"two INTL lines", "Sam Sysop", 234, "\x01INTL 2:241/123 2:234/5\n\x01INTL 2:241/123 4:1/1\n",
       "it has 2 INTL lines"},
      {"a name with control bytes", "Sam\x1b[2J\x07Sysop", 234, "", "its sender's name 'Sam\\x1b[2J\\x07Sysop' holds control bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReceiptBoard board;
    msg_header h = header_of(read_file(board.netmail("5.MSG")));
    h.set_text(msg_header::fromUserName, 36, c.name);
    h.set_word(msg_header::origNet, c.net);
    board.write_reply(h, c.kludges + box(1, "Area one") + file_line("A.ZIP", "No description") + "A fine archive\n");
    RunResult r = board.run();
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(std::string("\nNo receipt for C:\\FD\\NETMAIL\\5.MSG: ") + c.why), std::string::npos) << r.out;
    // The leading newline and the capital keep this from matching the "No receipt for" line
    // expected above.
    EXPECT_EQ(r.out.find("\nReceipt to"), std::string::npos) << r.out;
    EXPECT_EQ(board.messages().size(), 1u);
    EXPECT_NE(r.out.find("A fine archive"), std::string::npos) << r.out;
    // Marked as received, so a later run will not apply the reply a second time.
    EXPECT_NE(header_of(read_file(board.netmail("5.MSG"))).word(msg_header::Attribute) & msg_header::kReceived, 0);
  }
}

TEST(Receipt, NoneWithoutTheKeyword) {
  ReceiptBoard board(false);
  RunResult r = board.run();
  EXPECT_EQ(r.code, 0) << r.out;
  // This also rules out a "No receipt for" line: a board that did not ask for receipts hears
  // nothing about them.
  EXPECT_EQ(r.out.find("eceipt"), std::string::npos) << r.out;
  EXPECT_EQ(board.messages().size(), 1u);
}

}  // namespace
