// SPDX-License-Identifier: GPL-2.0-or-later
// Replies as a real netmail directory holds them, run through the built
// tarneler: a broken message beside a good reply, a reply the tosser is still
// writing, a target files.bbs that cannot be read, answers for an area the
// configuration has no directory for.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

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

// Area 1 and 2 have directories; area 3's record is empty.
class ReplyBoard {
 public:
  ReplyBoard() {
    write_file(t / "FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    set_areas({"C:\\AREA1", "C:\\AREA2", ""});
    write_file(t / "Tarnel.Cfg", dos("Password Secret\n"));
    write_file(t / "AREA1/FILES.BBS", kArea1);
    write_file(t / "AREA2/FILES.BBS", kArea2);
    write_file(t / "AREA3/FILES.BBS", dos("GAME.ZIP     No description\n"));
    for (const char* f : {"AREA1/GOOD.ZIP", "AREA1/OTHER.ZIP", "AREA2/TOOL.ZIP", "AREA3/GAME.ZIP"})
      write_file(t / f, f);
    make_dirs(t / "FD/NETMAIL");
  }

  void set_areas(const std::vector<std::string>& dirs) { write_file(t / "FD/FILES.RA", build_files_ra(dirs)); }

  // A reply to Tarnel as FTS-0001 stores it: the header, the text, and with
  // `nul` the text's terminating zero.
  static std::string reply(const std::string& text, bool nul = true) {
    msg_header h;
    h.set_text(msg_header::fromUserName, 36, "Sysop");
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "Secret");
    h.set_word(msg_header::destNet, 241);
    h.set_word(msg_header::destNode, 123);
    h.set_word(msg_header::Attribute, msg_header::kPrivate);
    std::string body = dos("Hello Tarnel,\n\n" + text);
    if (nul) body += '\0';
    return std::string(h.raw()) + body;
  }
  static std::string area(int n, const std::string& answers) { return box(n, "Area") + "\n" + answers; }
  static std::string answer(const std::string& name, const std::string& text) {
    return file_line(name, "No description") + text + "\n";
  }

  std::string msg(const std::string& name) const { return t / ("FD/NETMAIL/" + name); }
  bool received(const std::string& name) const {
    std::string m = read_file(msg(name));
    return m.size() >= msg_header::kSize && (std::uint8_t(m[msg_header::Attribute]) & msg_header::kReceived);
  }
  // Sets the file's time `age` seconds into the past.
  void age(const std::string& path, int seconds) const {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    now.tv_sec -= seconds;
    struct timespec times[2] = {now, now};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }

  RunResult run(std::vector<std::string> args = {}) const {
    return run_program(TARNELER_BIN, args, t.path(), {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}});
  }

  // Every file of the board with its bytes, the lock file aside.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(t.path()))
      if (e.path().filename() != "TARNELER.LCK")
        files[fs::relative(e.path(), t.path()).string()] = e.is_directory() ? "<dir>" : read_file(e.path().string());
    return files;
  }

  const std::string kArea1 = dos("GOOD.ZIP     No description\nOTHER.ZIP    No description\n");
  const std::string kArea2 = dos("TOOL.ZIP     A tool\n");
  TempDir t;
};

TEST(ReplyFaults, ABrokenMessageIsPassedOverTheOthersAreProcessedAndTheRunEndsWithCodeTwo) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty file", ""},
      {"shorter than a header", std::string(100, 'x')},
      {"one byte short of a header", std::string(msg_header::kSize - 1, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyBoard b;
    write_file(b.msg("1.MSG"), c.bytes);
    write_file(b.msg("2.MSG"), ReplyBoard::reply(ReplyBoard::area(1, ReplyBoard::answer("GOOD.ZIP", "A good file"))));
    RunResult r = b.run();
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find("\nMessage C:\\FD\\NETMAIL\\1.MSG cannot be read - passed over"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nProcessing Message 'C:\\FD\\NETMAIL\\2.MSG'"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(b.t / "AREA1/FILES.BBS"), dos("GOOD.ZIP     A good file\nOTHER.ZIP    No description\n"));
    EXPECT_TRUE(b.received("2.MSG"));
    EXPECT_EQ(read_file(b.msg("1.MSG")), c.bytes);
  }
}

TEST(ReplyFaults, AReplyWithoutItsTerminatingZeroIsPassedOverWhileItIsRecent) {
  ReplyBoard b;
  const std::string unfinished = ReplyBoard::reply(ReplyBoard::area(1, ReplyBoard::answer("GOOD.ZIP", "A good file")), false);
  write_file(b.msg("1.MSG"), unfinished);
  const auto before = b.tree();
  RunResult r = b.run();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nMessage C:\\FD\\NETMAIL\\1.MSG is still being written - passed over"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("Saving"), std::string::npos) << r.out;
  EXPECT_EQ(b.tree(), before);

  // Left alone for longer than a tosser takes between two writes: it is whole.
  b.age(b.msg("1.MSG"), 60);
  r = b.run();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("still being written"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(b.t / "AREA1/FILES.BBS"), dos("GOOD.ZIP     A good file\nOTHER.ZIP    No description\n"));
  EXPECT_TRUE(b.received("1.MSG"));
}

TEST(ReplyFaults, AFreshReplyWithItsTerminatingZeroIsAppliedAtOnce) {
  ReplyBoard b;
  write_file(b.msg("1.MSG"), ReplyBoard::reply(ReplyBoard::area(1, ReplyBoard::answer("GOOD.ZIP", "A good file"))));
  RunResult r = b.run();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(read_file(b.t / "AREA1/FILES.BBS"), dos("GOOD.ZIP     A good file\nOTHER.ZIP    No description\n"));
  EXPECT_TRUE(b.received("1.MSG"));
}

TEST(ReplyFaults, ATargetFilesBbsThatExistsButCannotBeReadEndsTheRunBeforeAnythingChanges) {
  ReplyBoard b;
  // A directory of that name: it is there, and no reading gets its lines.
  fs::remove(b.t / "AREA2/FILES.BBS");
  make_dirs(b.t / "AREA2/files.bbs");
  write_file(b.msg("1.MSG"), ReplyBoard::reply(ReplyBoard::area(1, ReplyBoard::answer("GOOD.ZIP", "A good file") +
                                                                      ReplyBoard::answer("OTHER.ZIP", "$MOVE 2,Moved"))));
  // A later reply may build on the first one: it waits too.
  write_file(b.msg("2.MSG"), ReplyBoard::reply(ReplyBoard::area(1, ReplyBoard::answer("GOOD.ZIP", "Second"))));
  const auto before = b.tree();
  RunResult r = b.run();
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("\ncannot read C:\\Area2\\Files.Bbs: Is a directory"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Making a new one"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("2.MSG"), std::string::npos) << r.out;
  EXPECT_EQ(b.tree(), before);
}

TEST(ReplyFaults, AMissingTargetFilesBbsIsMadeAnew) {
  ReplyBoard b;
  fs::remove(b.t / "AREA2/FILES.BBS");
  write_file(b.msg("1.MSG"), ReplyBoard::reply(ReplyBoard::area(1, ReplyBoard::answer("OTHER.ZIP", "$MOVE 2,Moved"))));
  RunResult r = b.run();
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nMaking a new one"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(b.t / "AREA2/FILES.BBS"), dos("OTHER.ZIP    Moved\n"));
}

TEST(ReplyFaults, AnswersForAnAreaWithoutADirectoryLeaveTheReplyUnreadUntilTheConfigurationIsMended) {
  struct Case {
    const char* what;
    std::vector<std::string> areas;  // FILES.RA before it is mended
  };
  const Case cases[] = {
      {"empty record", {"C:\\AREA1", "C:\\AREA2", ""}},
      {"FILES.RA ends before the area", {"C:\\AREA1", "C:\\AREA2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyBoard b;
    b.set_areas(c.areas);
    const std::string text = ReplyBoard::area(1, ReplyBoard::answer("GOOD.ZIP", "A good file") +
                                                     ReplyBoard::answer("OTHER.ZIP", "$MOVE 2,Moved")) +
                             ReplyBoard::area(3, ReplyBoard::answer("GAME.ZIP", "A game"));
    write_file(b.msg("1.MSG"), ReplyBoard::reply(text));
    RunResult r = b.run({"-K"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\nArea 3 has no directory! Skipping its entries"), std::string::npos) << r.out;
    // The rest is applied; the reply stays, unread, not killed.
    EXPECT_EQ(read_file(b.t / "AREA1/FILES.BBS"), dos("GOOD.ZIP     A good file\n"));
    EXPECT_EQ(read_file(b.t / "AREA2/FILES.BBS"), dos("TOOL.ZIP     A tool\nOTHER.ZIP    Moved\n"));
    ASSERT_TRUE(file_exists(b.msg("1.MSG")));
    EXPECT_FALSE(b.received("1.MSG"));
    EXPECT_EQ(r.out.find("\nKill"), std::string::npos) << r.out;

    // Mended: the next run applies it again whole, finds done what was done, and ends it.
    b.set_areas({"C:\\AREA1", "C:\\AREA2", "C:\\AREA3"});
    r = b.run({"-K"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\nFile 'OTHER.ZIP' is in area 2 already - nothing to move"), std::string::npos) << r.out;
    EXPECT_EQ(read_file(b.t / "AREA3/FILES.BBS"), dos("GAME.ZIP     A game\n"));
    EXPECT_EQ(read_file(b.t / "AREA1/FILES.BBS"), dos("GOOD.ZIP     A good file\n"));
    EXPECT_EQ(read_file(b.t / "AREA2/FILES.BBS"), dos("TOOL.ZIP     A tool\nOTHER.ZIP    Moved\n"));
    EXPECT_TRUE(file_exists(b.t / "AREA2/OTHER.ZIP"));
    EXPECT_FALSE(file_exists(b.msg("1.MSG")));
  }
}

// A move into an area that has no directory yet is an answer for that area:
// the reply stays unread, and once the configuration is mended the file moves.
TEST(ReplyFaults, AMoveIntoAnAreaWithoutADirectoryLeavesTheReplyUnread) {
  ReplyBoard b;
  write_file(b.msg("1.MSG"), ReplyBoard::reply(ReplyBoard::area(1, ReplyBoard::answer("GOOD.ZIP", "A good file") +
                                                                      ReplyBoard::answer("OTHER.ZIP", "$MOVE 3,Moved"))));
  RunResult r = b.run({"-K"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nArea 3 has no directory - File 'OTHER.ZIP' not moved!"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(b.t / "AREA1/FILES.BBS"), dos("GOOD.ZIP     A good file\nOTHER.ZIP    No description\n"));
  ASSERT_TRUE(file_exists(b.msg("1.MSG")));
  EXPECT_FALSE(b.received("1.MSG"));

  b.set_areas({"C:\\AREA1", "C:\\AREA2", "C:\\AREA3"});
  r = b.run({"-K"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(file_exists(b.t / "AREA3/OTHER.ZIP"));
  EXPECT_EQ(read_file(b.t / "AREA3/FILES.BBS"), dos("GAME.ZIP     No description\nOTHER.ZIP    Moved\n"));
  EXPECT_EQ(read_file(b.t / "AREA1/FILES.BBS"), dos("GOOD.ZIP     A good file\n"));
  EXPECT_FALSE(file_exists(b.msg("1.MSG")));
}

}  // namespace
