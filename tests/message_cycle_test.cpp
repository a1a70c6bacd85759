// SPDX-License-Identifier: GPL-2.0-or-later
// The message cycle from the command line: tarnel writes the report message,
// the sysop's reply is built from its body, tarneler applies the reply.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "system_files_fixture.h"
#include "area_box.h"
#include "common/msg_header.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

// The board software of this board draws its area boxes this wide.
constexpr BoxShape kBoxShape{18, 39};

// A file line of the board's list: the description stands in column 31.
std::string file_line(const std::string& name, const std::string& description) {
  std::string line = name;
  // The name is padded to 16 columns, and the size and date with their blanks take 15 more, which
  // puts the description at column 31. PKZIP204.EXE, with 12 characters, gets 4 blanks. A name
  // must not be longer than 16 characters, because the unsigned subtraction would wrap round.
  line += std::string(16 - name.size(), ' ') + "12345 11-20-95 ";
  return line + description + "\n";
}

// A board with two file areas, its system files and its configuration, in a
// temporary directory that stands for drive C.
class MessageCycleTest : public ::testing::TestWithParam<int> {
 protected:
  // The before and after texts and root_ are declared further down but have initializers of their
  // own, so they are ready when this body runs. The list and the two FILES.BBS files must describe
  // the same entries: the report comes from the former, the changes go into the latter.
  MessageCycleTest() {
    // The test parameter becomes the point number of the board's address, so the same cycle runs
    // as 2:241/123 and as 2:241/123.3.
    write_file(root_ / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 241, 123, std::uint16_t(point())));
    write_file(root_ / "FD/FILES.RA", build_files_ra({"C:\\BBS\\FILES\\UTILS", "C:\\BBS\\FILES\\GAMES"}));
    // The directory starts out empty. The tests rely on this when they look for the report in
    // 2.msg and put the reply into 3.msg.
    make_dirs(root_ / "FD/NETMAIL");
    // The adopt comment is matched loosely: the entries "no description" and "[3] No description
    // yet" must be reported too, or their answers in kAnswers would find no file line to stand
    // under.
    write_file(root_ / "BBS/Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\n"
                                              "OutFile C:\\BBS\\UNDESC.TXT\n"
                                              "AdoptComment No description\n"
                                              "Password Secret\n"));
    write_file(root_ / "BBS/ALLFILES.LST",
               dos("All files of the board\n\n" + box(1, "Utilities", kBoxShape) + "\n" +
                   file_line("PKZIP204.EXE", "The archiver") + file_line("NEWUTIL.ZIP", "No description") +
                   file_line("TOOLBOX.ZIP", "[3] No description yet") + "\n" + box(2, "Games", kBoxShape) + "\n" +
                   file_line("NEWGAME.ZIP", "No description") + file_line("OLDGAME.ZIP", "no description") +
                   file_line("TETRIS.ZIP", "Tetris clone")));
    write_file(root_ / "BBS/FILES/UTILS/FILES.BBS", kUtilsBefore);
    write_file(root_ / "BBS/FILES/GAMES/FILES.BBS", kGamesBefore);
    // Each file holds its own name as data, so a comparison of areas() shows whether a move
    // carried the right bytes along.
    for (const char* name : {"PKZIP204.EXE", "NEWUTIL.ZIP", "TOOLBOX.ZIP"})
      write_file(root_ / (std::string("BBS/FILES/UTILS/") + name), std::string("data of ") + name);
    for (const char* name : {"NEWGAME.ZIP", "OLDGAME.ZIP", "TETRIS.ZIP"})
      write_file(root_ / (std::string("BBS/FILES/GAMES/") + name), std::string("data of ") + name);
  }

  std::uint16_t point() const { return std::uint16_t(GetParam()); }

  RunResult run(const char* program, const std::vector<std::string>& args) {
    return run_program(program, args, root_ / "BBS",
                       {{"TARNEL_DRIVE_C", root_.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}});
  }

  std::string netmail(const std::string& name) const { return root_ / ("FD/NETMAIL/" + name); }

  // The sysop's answer to the report message: addressed to Tarnel with the
  // password, the report quoted, an answer under each file line that
  // `answers` names, and the other file lines left out.
  std::string reply_to(const std::string& report, const std::map<std::string, std::string>& answers,
                       const std::string& end) const {
    msg_header h;
    // The report must be at least kSize bytes long, since the whole header is copied out of it.
    std::memcpy(h.bytes.data(), report.data(), msg_header::kSize);
    msg_header r;
    r.set_text(msg_header::fromUserName, 36, h.text(msg_header::toUserName, 36));
    // Name and password are written in another case than the "Tarnel" and "Secret" used elsewhere,
    // so the cycle also proves that neither is compared by case.
    r.set_text(msg_header::toUserName, 36, "tarnel");
    r.set_text(msg_header::subject, 72, "SECRET");
    // Sysop and tarnel share one address, so the report's origin serves as both destination and
    // origin of the reply.
    r.set_word(msg_header::destNet, h.word(msg_header::origNet));
    r.set_word(msg_header::destNode, h.word(msg_header::origNode));
    r.set_word(msg_header::origNet, h.word(msg_header::origNet));
    r.set_word(msg_header::origNode, h.word(msg_header::origNode));
    // The received bit stays clear here; with it set, tarneler would pass the reply over.
    r.set_word(msg_header::Attribute, msg_header::kPrivate);
    std::string body;
    // The net and node words set above carry no point, so a point's number travels in a TOPT
    // control line. For point 0 the line is left out.
    if (point() != 0) body += "\x01TOPT " + std::to_string(point()) + end;
    body += "\x01MSGID: 2:241/123 12345678" + end + "Hello Tarnel," + end + end;
    std::string text = report.substr(msg_header::kSize);
    // The report is cut at each LF and a CR before it is dropped, so that the reply can be joined
    // again with the line end the caller chose. A last line without LF runs to the end of the
    // text.
    for (std::size_t start = 0; start < text.size();) {
      std::size_t lf = text.find('\n', start);
      std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
      start = lf == std::string::npos ? text.size() : lf + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Control lines of the report are not quoted; the reply has its own.
      if (line.starts_with('\x01')) continue;
      std::string name = line.substr(0, line.find(' '));
      // These are the code page 437 characters for the upper left corner, the side and the lower
      // left corner of an area box.
      bool box_line = !line.empty() && (line[0] == '\xD6' || line[0] == '\xBA' || line[0] == '\xD3');
      // The boxes must stay in the reply, because a file line names no area itself and belongs to
      // the box above it. Box lines are quoted, empty lines are not.
      if (line.empty() || box_line) {
        body += (line.empty() ? "" : " > " + line) + end;
      } else if (answers.count(name)) {
        // The quoted file line comes first and the bare answer below it: " > NEWUTIL.ZIP ..." and
        // then "A handy new utility". Other text of the report, such as a heading, matches no name
        // and drops out.
        body += " > " + line + end + answers.at(name) + end;
      }
    }
    // The text ends with its zero byte, as FTS-0001 stores a message.
    return std::string(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size()) + body + '\0';
  }

  // Every file under the area directories, by its path as DOS names it.
  std::map<std::string, std::string> areas() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_ / "BBS/FILES")) {
      // Files of every name are collected, so a temporary file or a copy left behind in an area
      // makes the comparison fail.
      if (!e.is_regular_file()) continue;
      std::string name = std::filesystem::relative(e.path(), root_ / "BBS/FILES").string();
      // DOS names have no case, and the programs may spell a path differently from the fixture, so
      // keys are compared in capitals.
      for (char& c : name) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
      files[name] = read_file(e.path().string());
    }
    return files;
  }

  // One answer for each kind of change: two new descriptions, a move with a new description, and a
  // kill.
  const std::map<std::string, std::string> kAnswers = {
      {"NEWUTIL.ZIP", "A handy new utility"},
      {"TOOLBOX.ZIP", "$MOVE 2,Tools and games"},
      {"NEWGAME.ZIP", "A new game"},
      {"OLDGAME.ZIP", "$KILL"},
  };
  const std::string kUtilsBefore = dos(
      "PKZIP204.EXE The archiver\n"
      "NEWUTIL.ZIP  No description\n"
      "TOOLBOX.ZIP  [3] No description yet\n");
  const std::string kGamesBefore = dos(
      "NEWGAME.ZIP  No description\n"
      "OLDGAME.ZIP  no description\n"
      "TETRIS.ZIP   Tetris clone\n");
  // What kAnswers must lead to: NEWUTIL.ZIP keeps its place in the list, OLDGAME.ZIP is gone as
  // entry and as file, and TOOLBOX.ZIP stands last in area 2. Its counter [3] survives although
  // the answer gave only the text behind it.
  const std::map<std::string, std::string> kAreasAfter = {
      {"GAMES/FILES.BBS", dos("NEWGAME.ZIP  A new game\n"
                              "TETRIS.ZIP   Tetris clone\n"
                              "TOOLBOX.ZIP  [3] Tools and games\n")},
      {"GAMES/NEWGAME.ZIP", "data of NEWGAME.ZIP"},
      {"GAMES/TETRIS.ZIP", "data of TETRIS.ZIP"},
      {"GAMES/TOOLBOX.ZIP", "data of TOOLBOX.ZIP"},
      {"UTILS/FILES.BBS", dos("PKZIP204.EXE The archiver\n"
                              "NEWUTIL.ZIP  A handy new utility\n")},
      {"UTILS/NEWUTIL.ZIP", "data of NEWUTIL.ZIP"},
      {"UTILS/PKZIP204.EXE", "data of PKZIP204.EXE"},
  };

  TempDir root_;
};

TEST_P(MessageCycleTest, ReportReplyAndTarnelerFromEndToEnd) {
  RunResult report_run = run(TARNEL_BIN, {"-O"});
  // Exit code 1 is the expected result of a run that wrote a report, not a failure.
  ASSERT_EQ(report_run.code, 1) << report_run.out;
  const std::string report = read_file(netmail("2.msg"));
  ASSERT_GT(report.size(), msg_header::kSize);

  // The sysop's editor: CR LF for the node, bare CR (FTS-0001) for the point.
  const std::string reply = reply_to(report, kAnswers, point() == 0 ? "\r\n" : "\r");
  write_file(netmail("3.msg"), reply);

  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  // The point is printed even when it is 0, as in 2:241/123.0.
  EXPECT_NE(r.out.find("\nSearching for Mail to TARNEL on 2:241/123." + std::to_string(point()) + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nProcessing Message 'C:\\FD\\NETMAIL\\3.msg'"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nUpdating Files.Bbs from moved files"), std::string::npos) << r.out;
  for (const char* change : {"\nArea 1 NEWUTIL.ZIP: No description -> A handy new utility",
                             "\nArea 1 TOOLBOX.ZIP: moved to area 2", "\nArea 2 OLDGAME.ZIP: killed"})
    EXPECT_NE(r.out.find(change), std::string::npos) << change << r.out;
  EXPECT_NE(r.out.find("\nprocess complete"), std::string::npos) << r.out;
  EXPECT_EQ(areas(), kAreasAfter);
  // The report lies in the same directory but is not addressed to Tarnel, so it must stay byte for
  // byte as it was.
  EXPECT_EQ(read_file(netmail("2.msg")), report);
  std::string marked = reply;
  // Only one bit of the reply may change. The attribute word is stored low byte first and the
  // received bit lies in that low byte, so changing one byte is enough.
  marked[msg_header::Attribute] = char(marked[msg_header::Attribute] | msg_header::kReceived);
  EXPECT_EQ(read_file(netmail("3.msg")), marked);

  // A received reply is passed over by the next run.
  RunResult again = run(TARNELER_BIN, {});
  EXPECT_EQ(again.code, 0) << again.out;
  EXPECT_EQ(again.out.find("Processing Message"), std::string::npos) << again.out;
  EXPECT_EQ(areas(), kAreasAfter);
  EXPECT_EQ(read_file(netmail("3.msg")), marked);
}

// With -k the reply is deleted after its answers are applied, where a plain run marks it received.
// The areas must come out the same either way.
TEST_P(MessageCycleTest, KillOptionDeletesTheReplyAndKeepsTheReport) {
  ASSERT_EQ(run(TARNEL_BIN, {"-O"}).code, 1);
  const std::string report = read_file(netmail("2.msg"));
  write_file(netmail("3.msg"), reply_to(report, kAnswers, "\r\n"));

  RunResult r = run(TARNELER_BIN, {"-k"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nKill C:\\FD\\NETMAIL\\3.msg"), std::string::npos) << r.out;
  EXPECT_FALSE(file_exists(netmail("3.msg")));
  EXPECT_EQ(read_file(netmail("2.msg")), report);
  EXPECT_EQ(areas(), kAreasAfter);
}

TEST_P(MessageCycleTest, AnAreaWithEntriesAndNoFilesBbsGetsANewOne) {
  ASSERT_EQ(run(TARNEL_BIN, {"-O"}).code, 1);
  const std::string report = read_file(netmail("2.msg"));
  // Area 1 moves a file to area 2, whose own entries find no files.bbs: its
  // answered files get their lines in a new one, beside the moved file's.
  std::filesystem::remove(root_ / "BBS/FILES/GAMES/FILES.BBS");
  const std::string reply = reply_to(report, kAnswers, "\r\n");
  write_file(netmail("3.msg"), reply);

  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nArea 2 NEWGAME.ZIP: no line -> A new game"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nArea 2 OLDGAME.ZIP: killed"), std::string::npos) << r.out;
  EXPECT_FALSE(file_exists(root_ / "BBS/FILES/GAMES/OLDGAME.ZIP"));
  // A DOS board's area of upper-case names, its other files.bbs in CR LF.
  EXPECT_EQ(read_file(root_ / "BBS/FILES/GAMES/FILES.BBS"),
            dos("NEWGAME.ZIP  A new game\nTOOLBOX.ZIP  [3] Tools and games\n"));
  EXPECT_TRUE(read_file(netmail("3.msg"))[msg_header::Attribute] & msg_header::kReceived);
  EXPECT_FALSE(file_exists(root_ / "FD/TARNELER.JNL"));
}

// The sample reply script, as the README's demo runs it, on the same board.
TEST_P(MessageCycleTest, SampleReplyScriptAnswersTheReport) {
  ASSERT_EQ(run(TARNEL_BIN, {"-O"}).code, 1);
  std::string answers;
  // The map yields the names in alphabetical order, which mixes the two areas, so the script has
  // to find answers by name and not by position.
  for (const auto& [name, answer] : kAnswers) answers += name + "   " + answer + "\n";
  write_file(root_ / "answers.txt", answers);

  // The script runs in root_ and not in BBS, which is why its arguments and the path it prints are
  // relative to the drive's root.
  RunResult script = run_program("/bin/sh", {"-c", std::string("exec bash '") + SAMPLE_DIR +
                                                       "/reply/write_reply.sh' FD/NETMAIL Secret answers.txt"},
                                 root_.path());
  ASSERT_EQ(script.code, 0) << script.err;
  EXPECT_EQ(script.out, "FD/NETMAIL/3.msg\n");

  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(areas(), kAreasAfter);
  const std::string reply = read_file(netmail("3.msg"));
  ASSERT_GE(reply.size(), msg_header::kSize);
  // The script composes this reply itself, so there is no expected text to compare with; the
  // received bit alone is checked.
  EXPECT_TRUE(reply[msg_header::Attribute] & msg_header::kReceived);
}

// The same cycle with the reply quoted as most editors quote it, initials
// first, and with the slips of a person: a file line left without answer, a
// $MOVE without blank, an answer of 300 characters.
TEST_P(MessageCycleTest, InitialsStyleReplyThroughThePrograms) {
  ASSERT_EQ(run(TARNEL_BIN, {"-O"}).code, 1);
  const std::string report = read_file(netmail("2.msg"));
  // The date text of FTS-0001, zero-terminated in its 20 bytes.
  EXPECT_TRUE(std::regex_match(report.substr(msg_header::DateTime, 19),
                               std::regex("[0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-9][0-9]  "
                                          "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
      << report.substr(msg_header::DateTime, 20);
  // The 19 characters matched above are two for the day, three for the month, two for the year,
  // eight for the time and four blanks; the zero is byte 20.
  EXPECT_EQ(report[msg_header::DateTime + 19], '\0');

  // The opening words take 12 characters, and 288 more make 300.
  const std::string long_answer = "A new game, " + std::string(288, 'g');
  write_file(root_ / "answers.txt", "NEWUTIL.ZIP\nTOOLBOX.ZIP  $MOVE2,Tools and games\nNEWGAME.ZIP  " + long_answer +
                                        "\nOLDGAME.ZIP  $KILL\n");
  RunResult script = run_program("/bin/sh", {"-c", std::string("exec bash '") + SAMPLE_DIR +
                                                       "/reply/write_reply.sh' --initials FD/NETMAIL Secret answers.txt"},
                                 root_.path());
  ASSERT_EQ(script.code, 0) << script.err;
  const std::string reply = read_file(netmail("3.msg"));
  // Makes sure the script really used the initials style; otherwise the run below would only
  // repeat the plain quoting.
  EXPECT_NE(reply.find(" T> NEWUTIL.ZIP "), std::string::npos);

  RunResult r = run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("\nNo answer for NEWUTIL.ZIP - left as it is"), std::string::npos) << r.out;
  // Only the two lists differ from the usual outcome: the unanswered NEWUTIL.ZIP keeps its old
  // text, and the long answer stands uncut on one line. The move without a blank works as usual.
  std::map<std::string, std::string> after = kAreasAfter;
  after["UTILS/FILES.BBS"] = dos("PKZIP204.EXE The archiver\nNEWUTIL.ZIP  No description\n");
  after["GAMES/FILES.BBS"] = dos("NEWGAME.ZIP  " + long_answer + "\nTETRIS.ZIP   Tetris clone\nTOOLBOX.ZIP  [3] Tools and games\n");
  EXPECT_EQ(areas(), after);
  EXPECT_TRUE(read_file(netmail("3.msg"))[msg_header::Attribute] & msg_header::kReceived);
}

INSTANTIATE_TEST_SUITE_P(Systems, MessageCycleTest, ::testing::Values(0, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // The text becomes part of the test's name, where gtest accepts only
                           // letters, digits and underscores, hence "point_3".
                           return info.param == 0 ? std::string("node") : "point_" + std::to_string(info.param);
                         });

}  // namespace
