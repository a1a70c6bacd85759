// SPDX-License-Identifier: GPL-2.0-or-later
// tarneler on a board whose netmail is a JAM or Squish base: the replies are
// selected among the base's messages as in a *.msg directory, applied, marked
// received in place, deleted under -K as the base's tools delete, answered by
// a receipt in the base with its reply link, waited for while another program
// holds the base, and a broken base is named and left as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base_board.h"
#include "hook_disk.h"
#include "message_base_support.h"
#include "power_cut_disk.h"

namespace {

namespace fs = std::filesystem;

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class BaseReplies : public ::testing::TestWithParam<BaseKind> {};

std::string kind_test_name(const ::testing::TestParamInfo<BaseKind>& info) { return kind_name(info.param); }

constexpr const char* kDescribed = "NEWUTIL.ZIP  A handy new utility\r\nKEEP.ZIP     No description\r\n";

TEST_P(BaseReplies, TheReplyIsSelectedAppliedAndMarkedReceived) {
  BaseBoard board(GetParam());
  const auto before = board.messages();
  ASSERT_EQ(before.size(), 5u);
  host::Disk& real = host::real_disk();
  std::string out;
  EXPECT_EQ(board.run(real, &out), 0) << out;
  EXPECT_EQ(read_file(board.area() + "/files.bbs"), kDescribed) << out;
  EXPECT_FALSE(file_exists(board.area() + "/OLD.ZIP"));
  const std::string shown = board.base() + " message ";
  EXPECT_TRUE(holds(out, "\nProcessing Message '" + shown + "4'")) << out;
  EXPECT_TRUE(holds(out, "\nMessage " + shown + "3 to Tarnel: its subject is not the password - passed over")) << out;
  EXPECT_FALSE(holds(out, shown + "2'")) << out;  // for another node
  EXPECT_FALSE(holds(out, shown + "5'")) << out;  // received already
  EXPECT_TRUE(holds(out, "\nNo answer for KEEP.ZIP")) << out;
  const auto after = board.messages();
  ASSERT_EQ(after.size(), 5u);
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].received, i == BaseBoard::kReply || before[i].received) << i;
    EXPECT_FALSE(after[i].deleted) << i;
    EXPECT_EQ(after[i].text, before[i].text) << i;
  }
  EXPECT_EQ(board.check(), "");
  // The journal and the run's lock stand in the base's directory; the lastread file is not written.
  EXPECT_TRUE(file_exists(board.dir() + "/TARNELER.LCK"));
  EXPECT_FALSE(file_exists(board.root() + "/TARNELER.LCK"));
  if (GetParam() == BaseKind::Jam) {
    EXPECT_EQ(read_file(board.base() + ".jlr"), "");
  }
  EXPECT_FALSE(file_exists(board.base() + ".sql"));
  // A second run finds no reply left.
  std::string again;
  EXPECT_EQ(board.run(real, &again), 0) << again;
  EXPECT_FALSE(holds(again, "Processing Message")) << again;
}

TEST_P(BaseReplies, UnderKTheReplyIsDeletedAsTheBaseItsToolsDelete) {
  BaseBoard board(GetParam());
  host::Disk& real = host::real_disk();
  const std::uint32_t reply_id = board.messages()[BaseBoard::kReply].id;
  std::string out;
  EXPECT_EQ(board.run(real, &out, {"-K"}), 0) << out;
  EXPECT_EQ(read_file(board.area() + "/files.bbs"), kDescribed) << out;
  const auto after = board.messages();
  for (const SeenMessage& m : after) EXPECT_TRUE(m.id != reply_id || GetParam() == BaseKind::Jam);
  const std::string reply = board.base() + " message 4";
  EXPECT_TRUE(holds(out, "\nKill " + reply + "\n") || out.ends_with("\nKill " + reply)) << out;
  EXPECT_FALSE(holds(out, "kept in the Squish base")) << out;
  if (GetParam() == BaseKind::Jam) {
    // DELETED, and counted out of ActiveMsgs, for a packer to remove.
    ASSERT_EQ(after.size(), 5u);
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].deleted, i == BaseBoard::kReply) << i;
    EXPECT_EQ(base_check::u32(read_file(board.base() + ".jhr"), 12), 4u);
  } else {
    // Unlinked onto the free chain and out of the index: the others stay.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(read_file(board.base() + ".sqi").size(), 4u * 12);
    EXPECT_EQ(base_check::u32(read_file(board.base() + ".sqd"), 4), 4u);
    EXPECT_NE(base_check::u32(read_file(board.base() + ".sqd"), 112), 0u);  // a free chain
  }
  EXPECT_EQ(board.check(), "");
  std::string again;
  EXPECT_EQ(board.run(real, &again, {"-K"}), 0) << again;
  EXPECT_FALSE(holds(again, "Processing Message")) << again;
}

TEST_P(BaseReplies, TheReceiptGoesIntoTheBaseLinkedToTheReply) {
  BaseBoard board(GetParam(), "Receipt Yes\n");
  host::Disk& real = host::real_disk();
  std::string out;
  EXPECT_EQ(board.run(real, &out), 0) << out;
  EXPECT_TRUE(holds(out, "\nReceipt to Sam Sysop at 2:2454/101 written into the message base " + board.base())) << out;
  const auto after = board.messages();
  ASSERT_EQ(after.size(), 6u);
  const SeenMessage &reply = after[BaseBoard::kReply], &receipt = after[5];
  EXPECT_EQ(receipt.from, "Tarnel");
  EXPECT_EQ(receipt.to, "Sam Sysop");
  EXPECT_EQ(receipt.subject, "What tarneler did with your reply");
  EXPECT_EQ(address_text(receipt.orig), "2:2454/100");
  EXPECT_EQ(address_text(receipt.dest), "2:2454/101");
  EXPECT_FALSE(receipt.received);
  bool msgid = false, reply_line = false;
  for (const std::string& k : receipt.kludges) {
    msgid = msgid || k.starts_with("MSGID: 2:2454/100 ");
    reply_line = reply_line || k == "REPLY: 2:2454/101 5f000004";
  }
  EXPECT_TRUE(msgid && reply_line) << receipt.kludges.size();
  EXPECT_TRUE(holds(receipt.text, "Area 1 NEWUTIL.ZIP: No description -> A handy new utility\r")) << receipt.text;
  EXPECT_TRUE(holds(receipt.text, "No answer for KEEP.ZIP")) << receipt.text;
  // The link both ways: the receipt answers the reply, the reply lists it.
  EXPECT_EQ(receipt.reply_to, reply.id);
  EXPECT_EQ(reply.replies, std::vector<std::uint32_t>{receipt.id});
  EXPECT_TRUE(reply.received);
  EXPECT_EQ(board.check(), "");
}

TEST_P(BaseReplies, ABaseHeldByAnotherProgramIsWaitedForAndLeftAlone) {
  BaseBoard board(GetParam());
  const std::string bbs = read_file(board.area() + "/files.bbs");
  {
    HeldLock held(board.base_files()[0]);
    ASSERT_TRUE(held.held());
    RunResult r = board.run_program_({}, {{"TARNEL_LOCK_WAIT", "1"}});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(holds(r.out, "\nWaiting up to 1 seconds for the message base " + board.base())) << r.out;
    EXPECT_TRUE(holds(r.out, "\nThe message base " + board.base() + " is in use - try later")) << r.out;
    EXPECT_FALSE(holds(r.out, "Processing Message")) << r.out;
    EXPECT_EQ(read_file(board.area() + "/files.bbs"), bbs);
    EXPECT_FALSE(board.messages()[BaseBoard::kReply].received);
  }
  RunResult r = board.run_program_();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(board.messages()[BaseBoard::kReply].received);
  EXPECT_EQ(read_file(board.area() + "/files.bbs"), kDescribed);
}

// Taken by another program between the reply's changes and its mark: the
// unit waits in the journal, and the next run marks the reply once.
TEST_P(BaseReplies, ABaseHeldAtTheMarkKeepsTheUnitForTheNextRun) {
  BaseBoard board(GetParam());
  std::optional<HeldLock> held;
  HookDisk hook([](const std::string& kind, const std::string& path) {
    return kind == "rename" && path.ends_with("files.bbs");
  }, [&] { held.emplace(board.base_files()[0]); });
  setenv("TARNEL_LOCK_WAIT", "1", 1);
  std::string out;
  const int code = board.run(hook, &out);
  unsetenv("TARNEL_LOCK_WAIT");
  ASSERT_TRUE(held && held->held());
  EXPECT_EQ(code, 2) << out;
  EXPECT_TRUE(holds(out, "\nWaiting up to 1 seconds for the message base " + board.base())) << out;
  EXPECT_TRUE(holds(out, "\nThe message base " + board.base() + " is in use - try later")) << out;
  EXPECT_EQ(read_file(board.area() + "/files.bbs"), kDescribed);
  EXPECT_TRUE(file_exists(board.dir() + "/TARNELER.JNL"));
  EXPECT_FALSE(board.messages()[BaseBoard::kReply].received);
  held.reset();
  out.clear();
  EXPECT_EQ(board.run(host::real_disk(), &out), 0) << out;
  EXPECT_TRUE(holds(out, "Finishing the work of " + board.base() + " message 4")) << out;
  EXPECT_FALSE(holds(out, "Processing Message")) << out;
  EXPECT_TRUE(board.messages()[BaseBoard::kReply].received);
  EXPECT_EQ(read_file(board.area() + "/files.bbs"), kDescribed);
  EXPECT_FALSE(file_exists(board.dir() + "/TARNELER.JNL"));
}

// For every call of the run that touches the disk, the power goes there; the
// base must still pass the structural check, and the next run must end with
// the board of a run never stopped: the reply applied once, marked, one receipt.
TEST_P(BaseReplies, APowerCutAtAnyCallLeavesASoundBaseAndTheReplyAppliedOnce) {
  for (bool kill : {false, true}) {
    std::vector<std::string> args;
    if (kill) args.push_back("-K");
    long calls = 0;
    {
      BaseBoard board(GetParam(), "Receipt Yes\n");
      PowerCutDisk clean(board.root());
      ASSERT_EQ(board.run(clean, nullptr, args), 0);
      calls = clean.calls();
    }
    ASSERT_GT(calls, 10);
    for (long n = 1; n <= calls + 1; ++n) {
      BaseBoard board(GetParam(), "Receipt Yes\n");
      const std::uint32_t reply_id = board.messages()[BaseBoard::kReply].id;
      {
        PowerCutDisk cut(board.root(), n);
        board.run(cut, nullptr, args);
        cut.reboot();
      }
      const std::string at = std::string(kill ? "-K, " : "") + "cut at call " + std::to_string(n);
      // A Squish delete cut short is finished by the next change; meanwhile
      // the base reads whole.
      const bool finished_by_next = kill && GetParam() == BaseKind::Squish;
      if (finished_by_next) {
        EXPECT_GE(board.messages().size(), 5u) << at;
      } else {
        ASSERT_EQ(board.check(true), "") << at;
      }
      PowerCutDisk after(board.root());
      std::string out;
      ASSERT_EQ(board.run(after, &out, args), 0) << at << out;
      // What the stopped run did is found done, never taken for gone.
      EXPECT_FALSE(holds(out, "is no longer in the message base")) << at << out;
      ASSERT_EQ(board.check(finished_by_next ? false : true), "") << at;
      EXPECT_EQ(read_file(board.area() + "/files.bbs"), kDescribed) << at << out;
      const auto messages = board.messages();
      if (finished_by_next) {
        // The reply deleted once, the receipt written once, linked to it.
        ASSERT_EQ(messages.size(), 5u) << at << out;
        for (const SeenMessage& m : messages) EXPECT_NE(m.id, reply_id) << at;
        EXPECT_EQ(messages[4].from, "Tarnel") << at;
        EXPECT_EQ(messages[4].reply_to, reply_id) << at;
      } else {
        ASSERT_EQ(messages.size(), 6u) << at << out;
        const SeenMessage& reply = messages[BaseBoard::kReply];
        EXPECT_TRUE(reply.received || reply.deleted) << at;
        EXPECT_EQ(reply.deleted, kill && GetParam() == BaseKind::Jam) << at;
        EXPECT_EQ(messages[5].from, "Tarnel") << at;
        EXPECT_EQ(messages[5].reply_to, reply.id) << at;
      }
      EXPECT_FALSE(file_exists(board.dir() + "/TARNELER.JNL")) << at;
    }
  }
}

// Answers for an area the configuration does not name: the rest is applied,
// the reply stays unread in the base, to be applied whole once it is mended.
TEST_P(BaseReplies, AReplyWithAnswersForAnAreaWithoutADirectoryStaysUnread) {
  BaseBoard board(GetParam());
  board.append(BaseBoard::message("Sam Sysop", "Tarnel", "SECRET", {2, 2454, 100, 0}, "MSGID: 2:2454/101 5f000006",
                                  cr_lines(box(7, "Nowhere") + file_line("LOST.ZIP", "No description") + "Lost\n" +
                                           box(1, "Utilities") + file_line("KEEP.ZIP", "No description") +
                                           "Kept at last\n")));
  std::string out;
  board.run(host::real_disk(), &out, {"-K"});
  EXPECT_TRUE(holds(out, "\nMessage " + board.base() + " message 6 has answers for an area without a directory - left unread"))
      << out;
  const auto after = board.messages();
  // The other reply, applied, is deleted under -K: out of a Squish base.
  ASSERT_EQ(after.size(), GetParam() == BaseKind::Jam ? 6u : 5u);
  EXPECT_TRUE(holds(after.back().text, "Kept at last"));
  EXPECT_FALSE(after.back().received);
  EXPECT_FALSE(after.back().deleted);
  EXPECT_TRUE(holds(read_file(board.area() + "/files.bbs"), "KEEP.ZIP     Kept at last\r\n"));
}

// A JAM message marked deleted waits for the packer: it is no reply.
TEST(BaseRepliesJam, AMessageMarkedDeletedIsNoReply) {
  BaseBoard board(BaseKind::Jam);
  jam::Base b(board.base());
  jam::Ref ref;
  ASSERT_TRUE(b.append(BaseBoard::message("Sam Sysop", "Tarnel", "SECRET", {2, 2454, 100, 0},
                                          "MSGID: 2:2454/101 5f000007",
                                          cr_lines(box(1, "Utilities") + file_line("KEEP.ZIP", "No description") +
                                                   "Deleted answer\n")),
                       0, &ref)
                  .ok());
  ASSERT_TRUE(b.remove(ref, 0).ok());
  std::string out;
  EXPECT_EQ(board.run(host::real_disk(), &out), 0) << out;
  EXPECT_FALSE(holds(out, "message 6")) << out;
  EXPECT_FALSE(holds(read_file(board.area() + "/files.bbs"), "Deleted answer"));
}

TEST_P(BaseReplies, ADryRunChangesNothingInTheBase) {
  BaseBoard board(GetParam(), "Receipt Yes\n");
  const auto before = bytes_of(board.base_files());
  const std::string bbs = read_file(board.area() + "/files.bbs");
  std::string out;
  EXPECT_EQ(board.run(host::real_disk(), &out, {"--dry-run", "-K"}), 0) << out;
  EXPECT_TRUE(holds(out, "Area 1 NEWUTIL.ZIP: No description -> A handy new utility")) << out;
  EXPECT_TRUE(holds(out, "\nKill " + board.base() + " message 4")) << out;
  EXPECT_TRUE(holds(out, "\nA receipt to Sam Sysop at 2:2454/101 would be written")) << out;
  EXPECT_EQ(bytes_of(board.base_files()), before);
  EXPECT_EQ(read_file(board.area() + "/files.bbs"), bbs);
}

// A real Squish netmail-sized base written by other software (an echo area
// of 1,834 messages, none to Tarnel): read through, nothing of it written.
TEST(BaseRepliesSquish, ARealBaseIsReadThroughAndLeftAsItIs) {
  BaseBoard board(BaseKind::Squish);
  for (const char* ext : {".sqd", ".sqi"})
    fs::copy_file(std::string(TEST_DATA_DIR) + "/squish/chainik" + ext, board.base() + ext,
                  fs::copy_options::overwrite_existing);
  const auto before = bytes_of(board.base_files());
  std::string out;
  EXPECT_EQ(board.run(host::real_disk(), &out), 0) << out;
  EXPECT_TRUE(holds(out, "Message " + board.base() + " message 1834 ")) << out.substr(0, 2000);
  EXPECT_FALSE(holds(out, "message 1835")) << out.substr(0, 2000);
  EXPECT_FALSE(holds(out, "Processing Message")) << out.substr(0, 2000);
  EXPECT_EQ(bytes_of(board.base_files()), before);
}

// A packer's work: the base written anew with the messages at places `keep`,
// each keeping its MSGID and, in Squish, its UMSGID.
void pack(const BaseBoard& board, BaseKind kind, const std::vector<std::size_t>& keep) {
  std::vector<BaseMessage> kept;
  std::vector<std::uint32_t> uids;
  if (kind == BaseKind::Jam) {
    jam::Base b(board.base());
    ASSERT_TRUE(b.open().ok());
    for (std::size_t i : keep) {
      jam::Message m;
      ASSERT_TRUE(b.read(i, m).ok());
      kept.push_back(m);
    }
  } else {
    squish::Base b(board.base());
    ASSERT_TRUE(b.open().ok());
    for (std::size_t i : keep) {
      squish::Message m;
      ASSERT_TRUE(b.read(i, m).ok());
      uids.push_back(m.umsgid);
      kept.push_back(m);
    }
  }
  for (const std::string& f : board.base_files()) fs::remove(f);
  if (kind == BaseKind::Jam) {
    ASSERT_TRUE(jam::Base::create(board.base(), 1798000000).ok());
    for (const BaseMessage& m : kept) ASSERT_TRUE(jam::Base(board.base()).append(m, 0).ok());
    return;
  }
  ASSERT_TRUE(squish::Base::create(board.base()).ok());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    std::fstream f(board.base() + ".sqd", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20);  // the next UMSGID in the base header
    for (int i = 0; i < 4; ++i) f.put(char(uids[k] >> (8 * i)));
    f.close();
    ASSERT_TRUE(squish::Base(board.base()).append(kept[k], 0).ok());
  }
}

// The board left by a run whose power went after the reply's changes were
// made and before it was marked: the journal names the reply.
bool cut_before_the_mark(BaseBoard& board, BaseKind kind) {
  long calls = 0;
  {
    BaseBoard clean(kind);
    PowerCutDisk disk(clean.root());
    clean.run(disk);
    calls = disk.calls();
  }
  for (long n = calls; n >= 1; --n) {
    for (const std::string& f : board.base_files()) fs::remove(f);
    BaseBoard fresh(kind);
    for (const std::string& f : fresh.base_files())
      fs::copy_file(f, board.dir() + "/" + fs::path(f).filename().string(), fs::copy_options::overwrite_existing);
    write_file(board.area() + "/files.bbs", read_file(fresh.area() + "/files.bbs"));
    for (const char* f : {"NEWUTIL.ZIP", "OLD.ZIP", "KEEP.ZIP"}) write_file(board.area() + "/" + f, f);
    fs::remove(board.dir() + "/TARNELER.JNL");
    PowerCutDisk cut(board.root(), n);
    board.run(cut);
    cut.reboot();
    if (read_file(board.area() + "/files.bbs") == kDescribed && file_exists(board.dir() + "/TARNELER.JNL") &&
        !board.messages()[BaseBoard::kReply].received)
      return true;
  }
  return false;
}

TEST_P(BaseReplies, AReplyAPackerRemovedMeanwhileIsNamedAndNothingIsWritten) {
  BaseBoard board(GetParam());
  ASSERT_TRUE(cut_before_the_mark(board, GetParam()));
  pack(board, GetParam(), {0, 1, 2, 4});
  const auto before = bytes_of(board.base_files());
  PowerCutDisk disk(board.root());
  std::string out;
  EXPECT_EQ(board.run(disk, &out), 0) << out;
  EXPECT_TRUE(holds(out, "\nMessage " + board.base() + " message 4 is no longer in the message base " + board.base() +
                             " - nothing of it is written"))
      << out;
  EXPECT_EQ(bytes_of(board.base_files()), before);
  EXPECT_EQ(read_file(board.area() + "/files.bbs"), kDescribed);
  EXPECT_FALSE(file_exists(board.dir() + "/TARNELER.JNL"));
}

// Deleted by an editor before the run that finishes its unit: as good as gone.
TEST(BaseRepliesJam, AReplyDeletedMeanwhileIsNamedAndNothingIsWritten) {
  BaseBoard board(BaseKind::Jam);
  ASSERT_TRUE(cut_before_the_mark(board, BaseKind::Jam));
  jam::Base b(board.base());
  jam::Message m;
  ASSERT_TRUE(b.open().ok() && b.read(BaseBoard::kReply, m).ok());
  ASSERT_TRUE(b.remove(jam::Ref{m.header, m.msgid}, 0).ok());
  const auto before = bytes_of(board.base_files());
  std::string out;
  EXPECT_EQ(board.run(host::real_disk(), &out), 0) << out;
  EXPECT_TRUE(holds(out, " message 4 is no longer in the message base " + board.base())) << out;
  EXPECT_EQ(bytes_of(board.base_files()), before);
}

TEST_P(BaseReplies, AReplyAPackerMovedMeanwhileIsFoundAgainAndMarked) {
  BaseBoard board(GetParam());
  ASSERT_TRUE(cut_before_the_mark(board, GetParam()));
  pack(board, GetParam(), {1, 2, 3, 4});  // the report gone: the reply's header or frame moves up
  PowerCutDisk disk(board.root());
  std::string out;
  EXPECT_EQ(board.run(disk, &out), 0) << out;
  // The unit's own run marks it; it is not taken for a new reply.
  EXPECT_TRUE(holds(out, "Finishing the work of " + board.base() + " message 4")) << out;
  EXPECT_FALSE(holds(out, "is no longer in the message base")) << out;
  EXPECT_FALSE(holds(out, "Processing Message")) << out;
  const auto after = board.messages();
  ASSERT_EQ(after.size(), 4u);
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].received, i == 2 || i == 3) << i << out;
  EXPECT_EQ(board.check(), "");
  EXPECT_EQ(read_file(board.area() + "/files.bbs"), kDescribed);
}

INSTANTIATE_TEST_SUITE_P(EachKind, BaseReplies, ::testing::Values(BaseKind::Jam, BaseKind::Squish), kind_test_name);

// A broken base: named with the file and the reason, passed over with exit
// code 2, and not one of its bytes written.
struct Break {
  BaseKind kind;
  const char* what;
  std::function<void(const BaseBoard&)> make;
  const char* reason;
};

void put32_at(const std::string& path, std::uint64_t at, std::uint32_t v) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(std::streamoff(at));
  for (int i = 0; i < 4; ++i) f.put(char(v >> (8 * i)));
}

void truncate_to(const std::string& path, std::uintmax_t size) { fs::resize_file(path, size); }

// The offset of the header of message place i in a JAM base.
std::uint32_t jam_header(const BaseBoard& b, std::size_t i) { return base_check::u32(read_file(b.base() + ".jdx"), 8 * i + 4); }
std::uint32_t squish_frame(const BaseBoard& b, std::size_t i) { return base_check::u32(read_file(b.base() + ".sqi"), 12 * i); }

std::vector<Break> breaks() {
  return {
      {BaseKind::Jam, "truncated", [](const BaseBoard& b) { truncate_to(b.base() + ".jhr", 600); }, "shorter than a JAM base header"},
      {BaseKind::Jam, "foreign", [](const BaseBoard& b) { put32_at(b.base() + ".jhr", 0, 0x4b50); }, "not a JAM base"},
      {BaseKind::Jam, "index past the end", [](const BaseBoard& b) { put32_at(b.base() + ".jdx", 8 * 2 + 4, 0x7fffff00); },
       "points past the end of the headers"},
      {BaseKind::Jam, "header larger than the file",
       [](const BaseBoard& b) { put32_at(b.base() + ".jhr", jam_header(b, 1) + 8, 0x10000000); }, "is larger than the file"},
      {BaseKind::Jam, "text beyond the .jdt",
       [](const BaseBoard& b) { put32_at(b.base() + ".jhr", jam_header(b, 2) + 64, 0x100000); }, "lies beyond the file's end"},
      {BaseKind::Squish, "truncated", [](const BaseBoard& b) { truncate_to(b.base() + ".sqd", 100); }, "shorter than a Squish header"},
      {BaseKind::Squish, "foreign", [](const BaseBoard& b) { put32_at(b.base() + ".sqd", 0, 0x4b50); }, "not a Squish base"},
      {BaseKind::Squish, "frame chain that loops",
       [](const BaseBoard& b) { put32_at(b.base() + ".sqd", squish_frame(b, 3) + 4, squish_frame(b, 1)); }, "not where the frame chain has it"},
      {BaseKind::Squish, "cross-linked",
       [](const BaseBoard& b) { put32_at(b.base() + ".sqd", squish_frame(b, 2) + 8, squish_frame(b, 0)); }, "cross-linked"},
      {BaseKind::Squish, "index past the end",
       [](const BaseBoard& b) { put32_at(b.base() + ".sqi", 12 * 1, 0x7fffff00); }, "points past the end of the frames"},
  };
}

// Its mark would go through the link: nothing of it is applied.
TEST(BrokenBase, ABaseFileThatIsALinkIsPassedOverBeforeAnythingIsApplied) {
  for (BaseKind kind : {BaseKind::Jam, BaseKind::Squish}) {
    BaseBoard board(kind);
    const std::string file = board.base_files()[1];
    fs::rename(file, board.root() + "/elsewhere");
    fs::create_symlink(board.root() + "/elsewhere", file);
    const std::string bbs = read_file(board.area() + "/files.bbs");
    RunResult r = board.run_program_();
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_TRUE(holds(r.out, "\nThe message base " + board.base() + " is passed over: " + file +
                                 ": is a symbolic link, not the base's own file"))
        << r.out;
    EXPECT_EQ(read_file(board.area() + "/files.bbs"), bbs);
    EXPECT_FALSE(file_exists(board.dir() + "/TARNELER.JNL"));
  }
}

TEST(BrokenBase, IsNamedWithItsReasonPassedOverAndLeftAsItIs) {
  for (const Break& c : breaks()) {
    BaseBoard board(c.kind);
    c.make(board);
    const auto before = bytes_of(board.base_files());
    const std::string bbs = read_file(board.area() + "/files.bbs");
    RunResult r = board.run_program_();
    EXPECT_EQ(r.code, 2) << c.what << r.out;
    EXPECT_TRUE(holds(r.out, "\nThe message base " + board.base() + " is passed over: " + board.base())) << c.what << r.out;
    EXPECT_TRUE(holds(r.out, c.reason)) << c.what << r.out;
    EXPECT_FALSE(holds(r.out, "Processing Message")) << c.what << r.out;
    EXPECT_EQ(bytes_of(board.base_files()), before) << c.what;
    EXPECT_EQ(read_file(board.area() + "/files.bbs"), bbs) << c.what;
  }
}

}  // namespace
