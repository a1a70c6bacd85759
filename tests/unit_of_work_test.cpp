// SPDX-License-Identifier: GPL-2.0-or-later
// A unit of work on the disk as sysops meet it: a full disk before anything
// changed, a files.bbs that someone else changes between planning and
// writing, journals that are damaged or point elsewhere, replays under -K.
#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "area_tree_fixture.h"
#include "crash_board.h"
#include "host/file_errors.h"
#include "host/temp_files.h"
#include "power_cut_disk.h"
#include "recorded_outcomes.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/outcome_console.h"
#include "work_entries.h"

namespace {

namespace fs = std::filesystem;

// Gives full paths, so that a failed comparison with the empty list names the files left behind.
std::vector<std::string> temporaries_below(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (host::is_temporary_name(e.path().filename().string())) found.push_back(e.path().string());
  return found;
}

// ---------------------------------------------------------------- a full disk

// The reply's third area is on a file system too small for its new files.bbs.
void expect_nothing_changed_by_a_full_disk(CrashBoard& board, host::Disk& disk) {
  // Taken after the caller has put the big files.bbs into area 3, so the comparison below covers
  // that file too.
  const auto before = board.state();
  std::string console;
  EXPECT_EQ(board.run(disk, &console), 2);
  // The message must name the list of the third area; a failure at an earlier file would not show
  // what is wanted here.
  EXPECT_NE(console.find("\ncannot write E:\\A3\\Files.Bbs"), std::string::npos) << console;
  EXPECT_EQ(board.state(), before);  // the reply unread, every area as it was, no journal
  EXPECT_FALSE(board.reply_marked());
  EXPECT_FALSE(file_exists(board.journal()));
  EXPECT_EQ(temporaries_below(board.root()), std::vector<std::string>{});
}

// The first two lines are entries with a counter, the rest is filler. A filler line with a
// three-digit number takes 49 bytes with its CR LF, so 900 of them come to about 44,000 bytes. A
// second copy of that size beside the first cannot fit into 64 KiB.
std::string big_files_bbs() {
  std::string bbs = "EIGHT.ZIP     [3] No description\nNINE.ZIP      [3] No description\n";
  for (int i = 0; i < 900; ++i) bbs += "OLD" + std::to_string(i) + ".ZIP   an old file of the area, long gone\n";
  return dos(bbs);
}

TEST(FullDisk, OnASmallTmpfsNothingOfTheReplyChanges) {
  CrashBoard board;
  // Mounting needs rights that an ordinary user lacks, so a refusal skips the test and does not
  // fail it.
  if (mount("tmpfs", board.other_fs().c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "tmpfs cannot be mounted here (" << strerror(errno) << "); FullDisk.ThroughTheDisk stands in";
  // Declared after board and so destroyed before it: the mount is gone when the board cleans up,
  // also when an expectation fails or a helper throws. MNT_DETACH takes the mount out of the tree
  // even while something still uses it.
  struct Unmount {
    std::string dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{board.other_fs()};
  // Must come after the mount, which hides whatever the directory held before.
  board.reset();
  write_file(board.area(3) + "/FILES.BBS", big_files_bbs());  // about 40 KiB of 64
  PowerCutDisk disk(board.root());  // a real rename across the mount fails with EXDEV by itself
  expect_nothing_changed_by_a_full_disk(board, disk);
}

// The same expectations without a real mount: the disk object is told which directory counts as
// another file system and when space runs out, so no special rights are needed.
TEST(FullDisk, ThroughTheDisk) {
  CrashBoard board;
  board.reset();
  write_file(board.area(3) + "/FILES.BBS", big_files_bbs());
  PowerCutDisk disk(board.root());
  disk.other_file_system(board.other_fs());
  // Room for the small files.bbs of areas 1 and 2, not for the third.
  disk.full_after(2000);
  expect_nothing_changed_by_a_full_disk(board, disk);
}

// ---------------------------------------------------------------- someone else's changes

class OutsideChange : public ::testing::Test {
 protected:
  // Builds two areas and plans three steps, one of each kind. Their order matters to the journal
  // tests below, which change them by number: steps[0] describes OK.ZIP, steps[1] kills OLD.ZIP,
  // steps[2] moves GAME.ZIP. The plan is made here, so whatever a test does to a files.bbs
  // afterwards is a change the plan has not seen.
  void SetUp() override {
    tree.area(1, "D:\\AREA1", "AREA1");
    tree.area(2, "D:\\AREA2", "AREA2");
    tree.put("AREA1/FILES.BBS", dos("OK.ZIP     old\nGAME.ZIP   [12]  A game\nOLD.ZIP    Old\n"));
    tree.put("AREA2/FILES.BBS", dos("OTHER.ZIP  other\n"));
    // Each archive holds its own path as content, so a test can tell if one was overwritten or
    // swapped.
    for (const char* f : {"AREA1/OK.ZIP", "AREA1/GAME.ZIP", "AREA1/OLD.ZIP", "AREA2/OTHER.ZIP"}) tree.put(f, f);
    CapturedConsole console;
    plan = plan_work({describe(1, "OK.ZIP", "Described"), kill(1, "OLD.ZIP"), move(1, 2, "GAME.ZIP", "Moved")},
                     tree.areas);
    plan.what = "the reply";
  }
  // The same file under two names: the host path for reading and writing, the DOS path for
  // messages.
  JournalFile journal() const { return JournalFile{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"}; }
  // A tosser adds an upload's line at the end.
  void upload(const std::string& area, const std::string& line) const {
    std::string path = tree.host(area + "/FILES.BBS");
    write_file(path, read_file(path) + dos(line));
  }

  AreaTree tree;
  Plan plan;
  ConsoleOutcomes words;  // the records in the drivers' words, on the console
  // OK.ZIP's line is written anew, the lines of the moved GAME.ZIP and the killed OLD.ZIP are
  // gone, and the uploaded line stays byte for byte.
  const std::string want1 = dos("OK.ZIP       Described\nNEW.ZIP    uploaded meanwhile\n");
  // The moved line lands after the one uploaded meanwhile. It keeps its counter [12] from area 1
  // and takes the new description from the plan.
  const std::string want2 = dos("OTHER.ZIP  other\nNEW2.ZIP   uploaded too\nGAME.ZIP     [12]  Moved\n");
};

TEST_F(OutsideChange, ALineAddedBetweenPlanningAndWritingStays) {
  upload("AREA1", "NEW.ZIP    uploaded meanwhile\n");
  upload("AREA2", "NEW2.ZIP   uploaded too\n");
  CapturedConsole console;
  carry_out(plan, journal(), false, false, words);
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), want1) << console.out();
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), want2) << console.out();
  EXPECT_FALSE(tree.has("TARNELER.JNL"));
}

TEST_F(OutsideChange, ALineAddedWhileTheJournalWaitsStays) {
  write_file(journal().host, journal_text(plan));  // the run stopped with its journal written
  upload("AREA1", "NEW.ZIP    uploaded meanwhile\n");
  upload("AREA2", "NEW2.ZIP   uploaded too\n");
  CapturedConsole console;
  RecordedOutcomes outcomes;
  finish_interrupted_work(journal(), false, {}, outcomes);
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), want1) << console.out();
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), want2) << console.out();
  EXPECT_FALSE(tree.has("AREA1/GAME.ZIP"));
  EXPECT_TRUE(tree.has("AREA2/GAME.ZIP"));
}

TEST_F(OutsideChange, AStepWhoseLineWasRemovedMeanwhileIsNamed) {
  tree.put("AREA1/FILES.BBS", dos("GAME.ZIP   [12]  A game\nOLD.ZIP    Old\n"));  // the sysop took OK.ZIP's line out
  CapturedConsole console;
  carry_out(plan, journal(), false, false, words);
  EXPECT_NE(console.out().find("\nArea 1 OK.ZIP: its line in D:\\Area1\\Files.Bbs was removed meanwhile - nothing to change"),
            std::string::npos)
      << console.out();
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), "");
}

// A tosser that opened the old files.bbs before the rename and writes after
// it: what it wrote comes over into the new file.
class LateWriter : public host::Disk {
 public:
  explicit LateWriter(std::string target) : target_(std::move(target)) {}
  int open(const std::string& p, int f, mode_t m) override { return host::real_disk().open(p, f, m); }
  bool write(int fd, const void* d, std::size_t n) override { return host::real_disk().write(fd, d, n); }
  bool write_at(int fd, std::uint64_t o, const void* d, std::size_t n) override {
    return host::real_disk().write_at(fd, o, d, n);
  }
  bool truncate(int fd, std::uint64_t n) override { return host::real_disk().truncate(fd, n); }
  bool sync(int fd, std::string_view w) override { return host::real_disk().sync(fd, w); }
  bool close(int fd) override { return host::real_disk().close(fd); }
  bool sync_dir(const std::string& d, std::string_view w) override { return host::real_disk().sync_dir(d, w); }
  int rename(const std::string& from, const std::string& to) override {
    if (to != target_) return host::real_disk().rename(from, to);
    int held = ::open(to.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    int r = host::real_disk().rename(from, to);
    std::string late = dos("LATE.ZIP   written into the old file\n");
    if (held >= 0 && ::write(held, late.data(), late.size()) == ssize_t(late.size())) ++wrote;
    if (held >= 0) ::close(held);
    return r;
  }
  int rename_noreplace(const std::string& a, const std::string& b) override {
    return host::real_disk().rename_noreplace(a, b);
  }
  int link(const std::string& a, const std::string& b) override { return host::real_disk().link(a, b); }
  int symlink(const std::string& a, const std::string& b) override { return host::real_disk().symlink(a, b); }
  int unlink(const std::string& p) override { return host::real_disk().unlink(p); }
  int mkdir(const std::string& p, mode_t m) override { return host::real_disk().mkdir(p, m); }
  int rmdir(const std::string& p) override { return host::real_disk().rmdir(p); }
  bool set_owner(int fd, uid_t u, gid_t g) override { return host::real_disk().set_owner(fd, u, g); }
  bool set_mode(int fd, mode_t m) override { return host::real_disk().set_mode(fd, m); }
  bool set_times(int fd, const struct timespec t[2]) override { return host::real_disk().set_times(fd, t); }
  bool set_link_owner(const std::string& p, uid_t u, gid_t g) override { return host::real_disk().set_link_owner(p, u, g); }
  int wrote = 0;

 private:
  std::string target_;
};

// A tosser that adds an upload's line to a files.bbs after the new one was
// prepared, while the moves' and kills' directories are synced.
class UploadAfterPreparing final : public LateWriter {
 public:
  UploadAfterPreparing(std::string bbs, std::string line)
      : LateWriter(std::string()), bbs_(std::move(bbs)), line_(std::move(line)) {}
  bool sync_dir(const std::string& d, std::string_view why) override {
    if (!uploaded && why.find("before the files.bbs") != std::string_view::npos) {
      write_file(bbs_, read_file(bbs_) + line_);
      uploaded = true;
    }
    return LateWriter::sync_dir(d, why);
  }
  bool uploaded = false;

 private:
  std::string bbs_, line_;
};

// The steps go again on the files.bbs as it stands then, its entries read anew.
TEST_F(OutsideChange, ALineAddedBeforeTheNewTextIsPutInPlaceStays) {
  UploadAfterPreparing tosser(tree.host("AREA1/FILES.BBS"), dos("NEW.ZIP    uploaded meanwhile\n"));
  CapturedConsole console;
  {
    host::UseDisk use(tosser);
    carry_out(plan, journal(), false, false, words);
  }
  ASSERT_TRUE(tosser.uploaded);
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), want1) << console.out();
  EXPECT_EQ(console.out().find("removed meanwhile"), std::string::npos) << console.out();
}

TEST_F(OutsideChange, ATailWrittenIntoTheOldFileAfterTheRenameComesOver) {
  LateWriter late(tree.host("AREA1/FILES.BBS"));
  {
    host::UseDisk use(late);
    CapturedConsole console;
    carry_out(plan, journal(), false, false, words);
  }
  ASSERT_EQ(late.wrote, 1);
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP       Described\nLATE.ZIP   written into the old file\n"));
}

// The same for a files.bbs that is a link to a file beside it: the tail goes
// into that file, and the link stays a link.
TEST_F(OutsideChange, ATailWrittenIntoALinkedFilesBbsComesOverBesideIt) {
  fs::rename(tree.host("AREA1/FILES.BBS"), tree.host("AREA1/files.real"));
  fs::create_symlink("files.real", tree.host("AREA1/FILES.BBS"));
  {
    CapturedConsole console;
    plan = plan_work({describe(1, "OK.ZIP", "Described"), kill(1, "OLD.ZIP"), move(1, 2, "GAME.ZIP", "Moved")},
                     tree.areas);
    plan.what = "the reply";
  }
  LateWriter late(fs::canonical(tree.host("AREA1/files.real")).string());
  {
    host::UseDisk use(late);
    CapturedConsole console;
    carry_out(plan, journal(), false, false, words);
  }
  ASSERT_EQ(late.wrote, 1);
  EXPECT_TRUE(fs::is_symlink(tree.host("AREA1/FILES.BBS")));
  EXPECT_EQ(tree.get("AREA1/files.real"), dos("OK.ZIP       Described\nLATE.ZIP   written into the old file\n"));
}

// A files.bbs that became a link out of its area while the journal waited is
// not written through when the unit is finished: the run ends there, the
// file the link leads to stays as it was, and the journal stays for a run
// once the link is mended.
TEST_F(OutsideChange, AFilesBbsLinkedOutWhileTheJournalWaitsIsNotWrittenThrough) {
  write_file(journal().host, journal_text(plan));
  const std::string theirs = tree.get("AREA1/FILES.BBS");
  write_file(tree.host("ELSEWHERE/files.bbs"), theirs);
  fs::remove(tree.host("AREA1/FILES.BBS"));
  fs::create_symlink("../ELSEWHERE/files.bbs", tree.host("AREA1/FILES.BBS"));
  {
    CapturedConsole console;
    RecordedOutcomes outcomes;
    const Stop stop = finish_interrupted_work(journal(), false, {}, outcomes).stop;
    EXPECT_EQ(stop.reason, StopReason::ListNotWritten) << console.out();
    EXPECT_EQ(stop.path, "D:\\Area1\\Files.Bbs");
    EXPECT_EQ(host::error_text(stop.error), "a symbolic link to a place outside its directory");
  }
  EXPECT_EQ(tree.get("ELSEWHERE/files.bbs"), theirs);
  EXPECT_TRUE(fs::is_symlink(tree.host("AREA1/FILES.BBS")));
  EXPECT_TRUE(tree.has("TARNELER.JNL"));
  EXPECT_EQ(temporaries_below(tree.host("ELSEWHERE")), std::vector<std::string>{});
}

// ---------------------------------------------------------------- journals not to be trusted

class Journals : public OutsideChange {
 protected:
  void expect_refused(const std::string& text) {
    write_file(journal().host, text);
    const std::string bbs1 = tree.get("AREA1/FILES.BBS"), bbs2 = tree.get("AREA2/FILES.BBS");
    RecordedOutcomes outcomes;
    EXPECT_EQ(finish_interrupted_work(journal(), false, {}, outcomes).stop,
              (Stop{StopReason::JournalDamaged, "D:\\Tarneler.Jnl"}));
    EXPECT_TRUE(outcomes.records.empty());
    EXPECT_EQ(tree.get("AREA1/FILES.BBS"), bbs1);
    EXPECT_EQ(tree.get("AREA2/FILES.BBS"), bbs2);
    EXPECT_TRUE(tree.has("AREA1/GAME.ZIP") && tree.has("AREA1/OLD.ZIP"));
    EXPECT_EQ(tree.get("TARNELER.JNL"), text);  // kept for the sysop
  }
};

TEST_F(Journals, AnyByteChangedIsFound) {
  const std::string text = journal_text(plan);
  // The unchanged text must parse, or the refusals below would prove nothing.
  ASSERT_TRUE(parse_journal(text, journal().host));
  int refused = 0, tried = 0;
  // Tries each third byte with three single-bit changes. 0x20 turns the case of a letter, 'A'
  // (0x41) into 'a' (0x61); 0x01 makes a '6' into a '7'; 0x80 takes a plain character out of
  // ASCII.
  for (std::size_t at = 0; at < text.size(); at += 3) {
    for (unsigned char flip : {0x01, 0x20, 0x80}) {
      std::string bad = text;
      bad[at] = char(bad[at] ^ flip);
      ++tried;
      if (!parse_journal(bad, journal().host)) ++refused;
    }
  }
  EXPECT_EQ(refused, tried);
  // Three bytes changed at once, at a quarter, half and three quarters of the text; this one goes
  // through the whole replay, not just the parser.
  std::string three = text;
  for (std::size_t at : {text.size() / 4, text.size() / 2, text.size() * 3 / 4}) three[at] = char(three[at] ^ 0x04);
  expect_refused(three);
}

// A journal whose checksum fits but whose paths lead elsewhere: written by a
// faulty program or by hand.
TEST_F(Journals, PathsOutsideTheUnitsPlacesAreRefused) {
  fs::create_directories(tree.host("NETMAIL"));
  struct Case {
    const char* what;
    std::function<void(Plan&)> change;
  };
  // Each case changes a good plan in one respect, and journal_text() then writes it out anew. The
  // refusal therefore has to come from checking the paths and names against each other, not from a
  // damaged text.
  const std::vector<Case> cases = {
      {"a files.bbs path to another file", [&](Plan& p) { p.lists[0].host_path = tree.host("AREA1/OK.ZIP"); }},
      {"a files.bbs shown as another file", [&](Plan& p) { p.lists[0].path = "D:\\AREA1\\CONFIG.SYS"; }},
      {"a files.bbs path climbing up", [&](Plan& p) { p.lists[0].host_path = tree.host("AREA1/../AREA2/FILES.BBS"); }},
      {"a kill outside its area", [&](Plan& p) { p.steps[1].source = tree.host("AREA2/OLD.ZIP"); }},
      {"a kill of another name", [&](Plan& p) { p.steps[1].source = tree.host("AREA1/OK.ZIP"); }},
      {"a kill of the files.bbs", [&](Plan& p) {
         // Name and source are changed together so that they agree and stay inside the area; what
         // remains wrong is only that the list itself would be killed.
         p.steps[1].name = "FILES.BBS";
         p.steps[1].source = tree.host("AREA1/FILES.BBS");
       }},
      {"a name with a slash", [&](Plan& p) { p.steps[0].name = "../X.ZIP"; }},
      {"a move to another directory", [&](Plan& p) { p.steps[2].target = tree.host("NETMAIL/GAME.ZIP"); }},
      {"a move carrying another file's line", [&](Plan& p) { p.steps[2].carried = "OTHER.ZIP  x\n"; }},
      {"a reply that is no message", [&](Plan& p) { p.reply = tree.host("AREA1/FILES.BBS"); }},
      {"a reply far from the journal", [&](Plan& p) { p.reply = tree.host("AREA1/DEEP/7.MSG"); }},
  };
  // The base of all cases, with a reply in NETMAIL beside the journal. It has to parse, so that
  // each refusal is owed to the one change made to it.
  Plan good = plan;
  good.reply = tree.host("NETMAIL/7.MSG");
  ASSERT_TRUE(parse_journal(journal_text(good), journal().host));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, so that the changes do not add up.
    Plan bad = good;
    c.change(bad);
    EXPECT_FALSE(parse_journal(journal_text(bad), journal().host));
  }
  // One of the cases is taken through the replay as well: were it followed, the new list would be
  // written over the archive OK.ZIP. The content check at the end would show that.
  Plan redirected = good;
  redirected.lists[0].host_path = tree.host("AREA1/OK.ZIP");
  expect_refused(journal_text(redirected));
  EXPECT_EQ(tree.get("AREA1/OK.ZIP"), "AREA1/OK.ZIP");
}

// A host area's files.bbs is shown by its host path: its journal is good too.
TEST_F(Journals, AHostAreasFilesBbsIsShownByItsHostPath) {
  Plan host_area = plan;
  // The shown path may equal the host path, but a host path to another file is refused just as a
  // DOS path is.
  host_area.lists[0].path = host_area.lists[0].host_path;
  EXPECT_TRUE(parse_journal(journal_text(host_area), journal().host));
  host_area.lists[0].path = tree.host("AREA1/OK.ZIP");
  EXPECT_FALSE(parse_journal(journal_text(host_area), journal().host));
}

// A journal stays good when the configuration changes: it is checked by its
// own paths, not by today's areas.
TEST_F(Journals, ACheckedJournalNeedsNoConfiguration) {
  write_file(journal().host, journal_text(plan));
  tree.areas = AreaTable{};
  CapturedConsole console;
  RecordedOutcomes outcomes;
  finish_interrupted_work(journal(), false, {}, outcomes);
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP       Described\n"));
}

TEST(DropJournal, MovesADamagedJournalAsideAndNamesItsReply) {
  CrashBoard board;
  board.reset();
  // Has no steps, only the name of its reply, which is what the message after --drop-journal must
  // give back.
  Plan plan;
  plan.what = "C:\\FD\\NETMAIL\\7.MSG";
  std::string text = journal_text(plan);
  text[text.size() - 3] ^= 0x01;  // a digit of its checksum
  write_file(board.journal(), text);
  PowerCutDisk disk(board.root());
  disk.other_file_system(board.other_fs());
  std::string console;
  const auto before = board.state();
  // An ordinary run stops at the damaged journal and leaves the board alone, so the waiting reply
  // is not touched either.
  EXPECT_EQ(board.run(disk, &console), 2);
  EXPECT_NE(console.find("\nThe journal C:\\Fd\\Tarneler.Jnl is damaged - nothing of it is done"), std::string::npos)
      << console;
  EXPECT_EQ(board.state(), before);

  EXPECT_EQ(board.run(disk, &console, {"--drop-journal"}), 0);
  EXPECT_NE(console.find("\nThe journal C:\\Fd\\Tarneler.Jnl is moved aside to C:\\Fd\\Tarneler-"), std::string::npos)
      << console;
  // The name is read from the journal although its checksum does not fit, and it is shown as it
  // was stored, in capitals.
  EXPECT_NE(console.find("\nIt was for C:\\FD\\NETMAIL\\7.MSG - look over its areas and run it again"),
            std::string::npos)
      << console;
  EXPECT_FALSE(file_exists(board.journal()));
  int aside = 0;
  // The bytes are compared as well as the name: the journal must be moved as it is, not written
  // anew, and there must be one such file.
  for (const auto& e : fs::directory_iterator(fs::path(board.journal()).parent_path()))
    if (e.path().filename().string().starts_with("TARNELER-") && read_file(e.path()) == text) ++aside;
  EXPECT_EQ(aside, 1);
  EXPECT_FALSE(board.reply_marked());  // --drop-journal does nothing else

  // With the journal out of the way, an ordinary run handles the reply that was held up.
  EXPECT_EQ(board.run(disk, &console), 0) << console;
  EXPECT_TRUE(board.reply_marked());
}

// ---------------------------------------------------------------- replays under -K

// Where the run under -K was stopped, and what the replay must give: the
// board of the whole reply and the reply gone, whatever was done before.
TEST(ReplayUnderK, EveryStopGivesTheWholeReplyAndNoReply) {
  CrashBoard board;
  board.reset(true);
  PowerCutDisk clean(board.root());
  clean.other_file_system(board.other_fs());
  ASSERT_EQ(board.run(clean), 0);
  const auto want = board.state();
  ASSERT_FALSE(file_exists(board.reply()));
  // The calls of that run at which to stop it, found by what they do.
  auto call_of = [&](const std::string& what, int nth = 1) {
    long n = 0;
    for (const std::string& c : clean.log())
      if (++n, c.find(what) != std::string::npos && --nth == 0) return n;
    return 0L;
  };
  struct Case {
    const char* stopped;
    long at;
  };
  const std::vector<Case> cases = {
      {"with the journal just on the disk", call_of("/TARNELER.JNL") + 2},
      {"after the first move", call_of("unlink " + board.area(1) + "/TWO.ZIP") + 1},
      {"within the copy across file systems", call_of("a copy across file systems")},
      {"after the files.bbs of area 1", call_of("A1 (a replaced file's name)") + 1},
      {"with the reply marked", call_of("a reply's mark") + 1},
      {"with the reply deleted, the journal not", call_of("a killed reply's name") + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopped);
    ASSERT_GT(c.at, 1);
    board.reset(true);
    PowerCutDisk cut(board.root(), c.at);
    cut.other_file_system(board.other_fs());
    board.run(cut);
    cut.reboot();
    EXPECT_TRUE(file_exists(board.journal()));
    PowerCutDisk after(board.root());
    after.other_file_system(board.other_fs());
    std::string console;
    EXPECT_EQ(board.run(after, &console), 0) << console;
    EXPECT_NE(console.find("\nFinishing the work of C:\\FD\\NETMAIL\\7.MSG left by an interrupted run"),
              std::string::npos)
        << console;
    EXPECT_EQ(board.state(), want) << console;
  }
}

}  // namespace
