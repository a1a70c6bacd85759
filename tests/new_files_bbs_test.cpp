// SPDX-License-Identifier: GPL-2.0-or-later
// Areas without a files.bbs, and directories that hold two, from the command
// line: a reply's answer gives such an area its first files.bbs, spelled and
// ended as the area's other files are; an area whose files.bbs cannot be told
// is passed over, and a reply that a sysop's mend would let through waits
// unread for it, while one the board has moved past is marked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/msg_header.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A system at 2:2454/100 that names itself in its configuration, with its
// areas in Area lines (a Linux-native board) or in a FILES.RA of host paths.
struct Board {
  TempDir t;
  bool files_ra;
  std::vector<std::string> dirs;

  Board(bool from_files_ra, std::vector<std::string> areas, const std::string& extra = "")
      : files_ra(from_files_ra), dirs(std::move(areas)) {
    std::string cfg = "Netmail " + t / "netmail\n" + "Address 2:2454/100\nSysop Sam Sysop\n" + "OutFile " +
                      t / "reports/undesc.txt\n" + "AdoptComment No description\nPassword SECRET\n" + extra;
    std::vector<std::string> host_dirs;
    for (std::size_t i = 0; i < dirs.size(); ++i) {
      host_dirs.push_back(t / dirs[i]);
      if (!files_ra) cfg += "Area " + std::to_string(i + 1) + " " + t / dirs[i] + "\n";
    }
    if (files_ra) write_file(t / "FILES.RA", build_files_ra(host_dirs));
    write_file(t / "tarnel.cfg", dos(cfg));
    make_dirs(t / "netmail");
    make_dirs(t / "reports");
  }
  std::string dir(int area) const { return t / dirs[std::size_t(area - 1)]; }
  std::string reply_path() const { return t / "netmail/5.msg"; }

  // The sysop's reply: each answer under the quoted line of its file.
  struct Answer {
    int area;
    std::string name, answer;
  };
  void reply(const std::vector<Answer>& answers) const {
    msg_header h;
    h.set_text(msg_header::fromUserName, 36, "Sam Sysop");
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "SECRET");
    for (std::size_t field : {msg_header::destNet, msg_header::origNet}) h.set_word(field, 2454);
    for (std::size_t field : {msg_header::destNode, msg_header::origNode}) h.set_word(field, 100);
    std::string body;
    int last = 0;
    for (const Answer& a : answers) {
      if (a.area != last) body += "\n" + box(a.area, "Area " + std::to_string(a.area)) + "\n";
      last = a.area;
      body += file_line(a.name, "No description") + a.answer + "\n";
    }
    write_file(reply_path(), std::string(h.raw()) + dos(body) + std::string(1, '\0'));
  }
  bool reply_marked() const {
    const std::string msg = read_file(reply_path());
    return msg.size() > msg_header::Attribute && (msg[msg_header::Attribute] & msg_header::kReceived);
  }

  RunResult run(const char* program, const std::vector<std::string>& args) const {
    std::vector<std::string> all = args;
    all.push_back("--config=" + t / "tarnel.cfg");
    return run_program(program, all, t.path(), {{"FD", ""}, {"RA", files_ra ? t.path() : ""}, {"TZ", "UTC"}});
  }
};

// The names the directory holds, besides its files.bbs, decide how a new one
// is spelled; the files.bbs read before it in the run, else the kind of area,
// else the LineEnds keyword, how its lines end.
TEST(NewFilesBbs, AnAnswerGivesAnAreaWithoutOneItsFirstInMessageMode) {
  const struct {
    const char* label;
    bool files_ra;
    const char* file;        // the file of the area without a files.bbs
    std::string read_first;  // the ends of the files.bbs of areas answered before it ("" none)
    std::string setting;     // a LineEnds line
    const char* made;        // the new files.bbs's name
    bool lf;
  } cases[] = {
      {"area line, lower-case names", false, "newgame.zip", "", "", "files.bbs", true},
      {"area line, an upper-case name", false, "NewGame.zip", "", "", "FILES.BBS", true},
      {"FILES.RA area, lower-case names", true, "newgame.zip", "", "", "files.bbs", false},
      {"FILES.RA area, upper-case names", true, "NEWGAME.ZIP", "", "", "FILES.BBS", false},
      {"area line behind a CR LF files.bbs", false, "newgame.zip", "\r\n", "", "files.bbs", false},
      {"FILES.RA area behind an LF files.bbs", true, "newgame.zip", "\n", "", "files.bbs", true},
      {"FILES.RA area behind LF and CR LF ones", true, "newgame.zip", "\n\r\n", "", "files.bbs", false},
      {"area line behind LF and CR LF ones", false, "newgame.zip", "\r\n\n", "", "files.bbs", true},
      {"LineEnds CRLF over an LF one read", false, "newgame.zip", "\n", "LineEnds CRLF\n", "files.bbs", false},
      {"LineEnds LF in a FILES.RA area", true, "newgame.zip", "", "LineEnds LF\n", "files.bbs", true},
      {"LineEnds lf, any case", true, "newgame.zip", "", "LINEENDS lf\n", "files.bbs", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b(c.files_ra, {"files/one", "files/two", "files/new"}, c.setting);
    std::vector<Board::Answer> answers;
    // The areas read first, each with the line ends of its case.
    for (std::size_t i = 0; i < c.read_first.size();) {
      const std::string ends = c.read_first.substr(i, c.read_first[i] == '\r' ? 2 : 1);
      i += ends.size();
      const int area = answers.empty() ? 1 : 2;
      write_file(b.dir(area) + "/old.zip", "x");
      write_file(b.dir(area) + "/files.bbs", "old.zip      No description" + ends);
      answers.push_back({area, "old.zip", "An old file"});
    }
    write_file(b.dir(3) + "/" + c.file, "x");
    answers.push_back({3, c.file, "A new game"});
    b.reply(answers);
    RunResult r = b.run(TARNELER_BIN, {});
    ASSERT_EQ(r.code, 0) << r.out;
    const std::string ends = c.lf ? "\n" : "\r\n";
    EXPECT_EQ(read_file(b.dir(3) + "/" + c.made), std::string(c.file) + std::string(13 - std::string(c.file).size(), ' ') +
                                                   "A new game" + ends)
        << r.out;
    EXPECT_FALSE(file_exists(b.dir(3) + "/" + (c.made == std::string("files.bbs") ? "FILES.BBS" : "files.bbs")));
    EXPECT_TRUE(holds(r.out, "\nArea 3 " + std::string(c.file) + ": no line -> A new game")) << r.out;
    EXPECT_TRUE(b.reply_marked());
  }
}

// A move into an area without files.bbs makes one there too, spelled by the
// area's names; a kill in it makes none.
TEST(NewFilesBbs, AMoveInMakesOneAndAKillMakesNone) {
  Board b(false, {"files/one", "files/two", "files/three"});
  write_file(b.dir(1) + "/files.bbs", "game.zip     No description\n");
  write_file(b.dir(1) + "/game.zip", "x");
  write_file(b.dir(2) + "/other.zip", "x");
  write_file(b.dir(3) + "/gone.zip", "x");
  b.reply({{1, "game.zip", "$MOVE 2,A game"}, {3, "gone.zip", "$KILL"}});
  // A dry run names what it would do and makes nothing.
  RunResult dry = b.run(TARNELER_BIN, {"--dry-run"});
  ASSERT_EQ(dry.code, 0) << dry.out;
  EXPECT_TRUE(holds(dry.out, "\nSaving " + b.dir(2) + "/files.bbs back to disk")) << dry.out;
  EXPECT_FALSE(file_exists(b.dir(2) + "/files.bbs"));
  EXPECT_TRUE(file_exists(b.dir(1) + "/game.zip"));
  EXPECT_FALSE(b.reply_marked());
  RunResult r = b.run(TARNELER_BIN, {});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(read_file(b.dir(2) + "/files.bbs"), "game.zip     A game\n");
  EXPECT_FALSE(file_exists(b.dir(3) + "/gone.zip"));
  EXPECT_FALSE(file_exists(b.dir(3) + "/files.bbs"));
  EXPECT_FALSE(file_exists(b.dir(3) + "/FILES.BBS"));
  EXPECT_TRUE(b.reply_marked());
}

// The new one is spelled by the names the directory holds once the reply is
// applied: a kill of its one upper-case name leaves lower-case ones, a file
// moved in behind an answer brings one.
TEST(NewFilesBbs, ItIsSpelledByTheNamesTheReplyLeaves) {
  {
    Board b(false, {"files/one", "files/two"});
    write_file(b.dir(2) + "/OLD.ZIP", "x");
    write_file(b.dir(2) + "/new.zip", "x");
    b.reply({{2, "OLD.ZIP", "$KILL"}, {2, "new.zip", "A new one"}});
    RunResult r = b.run(TARNELER_BIN, {});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read_file(b.dir(2) + "/files.bbs"), "new.zip      A new one\n") << r.out;
    EXPECT_FALSE(file_exists(b.dir(2) + "/FILES.BBS"));
  }
  {
    Board b(false, {"files/one", "files/two"});
    write_file(b.dir(1) + "/files.bbs", "GAME.ZIP     No description\n");
    write_file(b.dir(1) + "/GAME.ZIP", "x");
    write_file(b.dir(2) + "/new.zip", "x");
    b.reply({{2, "new.zip", "A new one"}, {1, "GAME.ZIP", "$MOVE 2,A game"}});
    RunResult r = b.run(TARNELER_BIN, {});
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read_file(b.dir(2) + "/FILES.BBS"), "new.zip      A new one\nGAME.ZIP     A game\n") << r.out;
    EXPECT_FALSE(file_exists(b.dir(2) + "/files.bbs"));
  }
}

// Nothing to kill in an area without files.bbs is the board gone on: the
// refusal is final, the reply marked, and no files.bbs is made.
TEST(NewFilesBbs, AFinalRefusalInAnAreaWithoutOneMarksTheReply) {
  Board b(false, {"files/one", "files/two"});
  write_file(b.dir(1) + "/files.bbs", "a.zip        No description\n");
  write_file(b.dir(1) + "/a.zip", "x");
  make_dirs(b.dir(2));
  b.reply({{1, "a.zip", "An archive"}, {2, "gone.zip", "$KILL"}});
  RunResult r = b.run(TARNELER_BIN, {"-K"});
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(holds(r.out, "\nFile 'gone.zip' is not in area 2 - nothing to kill")) << r.out;
  EXPECT_EQ(read_file(b.dir(1) + "/files.bbs"), "a.zip        An archive\n");
  EXPECT_FALSE(file_exists(b.dir(2) + "/files.bbs"));
  EXPECT_FALSE(file_exists(b.reply_path()));  // marked and, under -K, deleted
}

// The names in the board's netmail directory, in order.
std::vector<std::string> messages(const Board& b) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(b.t / "netmail")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// tarnel names a directory with two files.bbs and passes the area over; its
// exit code still tells whether a report was made.
TEST(TwoFilesBbs, TarnelPassesTheAreaOver) {
  for (bool other_undescribed : {true, false}) {
    SCOPED_TRACE(other_undescribed);
    Board b(false, {"files/one", "files/two"});
    write_file(b.dir(1) + "/a.zip", "x");
    write_file(b.dir(1) + "/files.bbs", "a.zip        No description\n");
    write_file(b.dir(1) + "/FILES.BBS", "a.zip        An archive\n");
    write_file(b.dir(2) + "/b.zip", "x");
    write_file(b.dir(2) + "/files.bbs",
               std::string("b.zip        ") + (other_undescribed ? "No description" : "A real one") + "\n");
    RunResult r = b.run(TARNEL_BIN, {"-L"});
    EXPECT_EQ(r.code, other_undescribed ? 1 : 0) << r.out;
    EXPECT_TRUE(holds(r.out, "\nArea 1: " + b.dir(1) + " holds two files.bbs (FILES.BBS, files.bbs) - passed over"))
        << r.out;
    const std::string report = read_file(b.t / "reports/undesc.txt");
    EXPECT_FALSE(holds(report, "a.zip")) << report;
    EXPECT_EQ(holds(report, "b.zip"), other_undescribed) << report;
  }
}

// A refusal the sysop can mend leaves the reply unread, also under -K, with
// the rest of it applied; once mended, the next run applies it whole, finds
// done what was done, marks it and deletes it.
TEST(MendableRefusal, TheReplyWaitsUnreadAndIsAppliedOnceMended) {
  const struct {
    const char* label;
    int code;          // of the run before the mend
    const char* line;  // what it says of the area's answer
    void (*spoil)(const Board&);
    void (*mend)(const Board&);
  } cases[] = {
      {"two files.bbs", 2, "\nArea 2: %s holds two files.bbs (FILES.BBS, files.bbs) - passed over",
       [](const Board& b) { write_file(b.dir(2) + "/FILES.BBS", "b.zip        No description\n"); },
       [](const Board& b) { ASSERT_EQ(std::remove((b.dir(2) + "/FILES.BBS").c_str()), 0); }},
      {"a directory not there", 2, "\nArea 2: its directory %s is not there - passed over",
       [](const Board& b) { ASSERT_EQ(std::rename(b.dir(2).c_str(), (b.dir(2) + ".away").c_str()), 0); },
       [](const Board& b) { ASSERT_EQ(std::rename((b.dir(2) + ".away").c_str(), b.dir(2).c_str()), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Board b(false, {"files/one", "files/two"}, "Receipt Yes\n");
    write_file(b.dir(1) + "/files.bbs", "a.zip        No description\nk.zip        No description\n");
    write_file(b.dir(1) + "/a.zip", "x");
    write_file(b.dir(1) + "/k.zip", "x");
    write_file(b.dir(2) + "/files.bbs", "b.zip        No description\n");
    write_file(b.dir(2) + "/b.zip", "x");
    c.spoil(b);
    b.reply({{1, "a.zip", "An archive"}, {1, "k.zip", "$KILL"}, {2, "b.zip", "Another archive"}});
    RunResult r = b.run(TARNELER_BIN, {"-K"});
    EXPECT_EQ(r.code, c.code) << r.out;
    char line[512];
    std::snprintf(line, sizeof line, c.line, b.dir(2).c_str());
    EXPECT_TRUE(holds(r.out, line)) << r.out;
    EXPECT_TRUE(holds(r.out, "\nMessage " + b.reply_path() + " has answers for an area passed over - left unread"))
        << r.out;
    EXPECT_EQ(read_file(b.dir(1) + "/files.bbs"), "a.zip        An archive\n");
    ASSERT_TRUE(file_exists(b.reply_path()));
    EXPECT_FALSE(b.reply_marked());
    // The receipt waits for the reply's mark.
    EXPECT_EQ(messages(b), std::vector<std::string>{"5.msg"});

    c.mend(b);
    r = b.run(TARNELER_BIN, {"-K"});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read_file(b.dir(2) + "/files.bbs"), "b.zip        Another archive\n");
    EXPECT_EQ(read_file(b.dir(1) + "/files.bbs"), "a.zip        An archive\n");
    EXPECT_FALSE(file_exists(b.reply_path()));
    // One receipt, from the run that marked the reply, naming what it did.
    const std::vector<std::string> now = messages(b);
    ASSERT_EQ(now.size(), 1u);
    const std::string receipt = read_file(b.t / ("netmail/" + now[0]));
    EXPECT_TRUE(holds(receipt, "Area 2 b.zip: No description -> Another archive\r")) << receipt;
  }
}

// A name longer than the 8.3 names of a DOS area waits too: the area's rule
// may be mended (its directory given as a host path). A name that leads out
// of the area can never be one: that refusal is final.
TEST(MendableRefusal, ANameTheAreaRefusesWaitsOneOutOfTheAreaDoesNot) {
  const struct {
    const char* name;
    bool waits;
  } cases[] = {
      {"TEMPERATURE_SYSTEM.INO", true},
      {"../a.zip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    write_file(t / "FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 2454, 100, 0, "Sam Sysop"}));
    write_file(t / "FD/FILES.RA", build_files_ra({"C:\\FILES\\AREA1"}));
    write_file(t / "BBS/Tarnel.Cfg", dos("AdoptComment No description\nPassword SECRET\n"));
    write_file(t / "FILES/AREA1/FILES.BBS", dos("A.ZIP        No description\n"));
    write_file(t / "FILES/AREA1/A.ZIP", "x");
    msg_header h;
    h.set_text(msg_header::fromUserName, 36, "Sam Sysop");
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "SECRET");
    h.set_word(msg_header::destNet, 2454);
    h.set_word(msg_header::destNode, 100);
    write_file(t / "FD/NETMAIL/5.MSG", std::string(h.raw()) +
                                           dos(box(1, "Area one") + file_line("A.ZIP", "No description") +
                                               "An archive\n" + file_line(c.name, "No description") + "Typed\n") +
                                           std::string(1, '\0'));
    RunResult r = run_program(TARNELER_BIN, {"-K"}, t / "BBS",
                              {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}});
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(read_file(t / "FILES/AREA1/FILES.BBS"), dos("A.ZIP        An archive\n"));
    EXPECT_EQ(file_exists(t / "FD/NETMAIL/5.MSG"), c.waits) << r.out;
    EXPECT_EQ(holds(r.out, "\nMessage C:\\FD\\NETMAIL\\5.MSG has answers for names its area refuses - left unread"),
              c.waits)
        << r.out;
  }
}

}  // namespace
