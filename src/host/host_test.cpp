// SPDX-License-Identifier: GPL-2.0-or-later
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "host/attributes.h"
#include "host/disk.h"
#include "host/dos_dir.h"
#include "host/dos_path.h"
#include "host/file_errors.h"
#include "host/file_moves.h"
#include "host/file_writer.h"
#include "host/raw_file.h"
#include "host/temp_files.h"
#include "host/text_reader.h"
#include "power_cut_disk.h"
#include "read_fault.h"
#include "test_support.h"

namespace {

// Checks how DOS paths become host paths, how changes to our own files pass through the
// replaceable disk, and how directories are searched. The path tests build a small tree, map drive
// letters to it through TARNEL_DRIVE_ variables and compare the resolved spelling with the one on
// the disk. The disk test puts a recording disk in place, runs a replacement and two copies, and
// then reads its log. The search tests cover matching, order, hidden names, links and directories
// that cannot be read.
TEST(DosPath, DriveLettersMapToTheirHostDirectoriesAndCaseIsIgnored) {
  TempDir t;
  make_dirs(t / "Bbs/files");
  write_file(t / "Bbs/files/List.txt", "x");
  ScopedEnv drive("TARNEL_DRIVE_C", t.path());
  EXPECT_EQ(host::resolve("C:\\BBS\\FILES\\LIST.TXT"), t / "Bbs/files/List.txt");
  EXPECT_EQ(host::resolve("c:/bbs/Files/list.TXT"), t / "Bbs/files/List.txt");
  // A name that does not exist keeps the spelling given; so does everything below it.
  EXPECT_EQ(host::resolve("C:\\BBS\\NEW\\Report.Txt"), t / "Bbs/NEW/Report.Txt");
  // A trailing separator is kept for directories that names are appended to.
  EXPECT_EQ(host::resolve("C:\\BBS\\"), t / "Bbs/");
}

TEST(DosPath, ExactMatchIsPreferredOverOtherCases) {
  TempDir t;
  write_file(t / "files.bbs", "a");
  write_file(t / "FILES.BBS", "b");
  write_file(t / "Files.Bbs", "c");
  ScopedEnv drive("TARNEL_DRIVE_D", t.path());
  EXPECT_EQ(host::resolve("D:\\Files.Bbs"), t / "Files.Bbs");
  EXPECT_EQ(host::resolve("D:\\files.bbs"), t / "files.bbs");
  // With no exact match, capitals sort before small letters: FILES.BBS comes before Files.Bbs at
  // the second letter, and both come before files.bbs.
  EXPECT_EQ(host::resolve("D:\\FiLeS.bBs"), t / "FILES.BBS");  // first in byte order
}

// A step above the drive's root is dropped rather than followed, so a DOS path with too many of
// them cannot name a host file outside the mapped directory.
TEST(DosPath, DotDotStaysInsideItsDrive) {
  TempDir t;
  make_dirs(t / "drive/bbs");
  write_file(t / "drive/Tarnel.Cfg", "x");
  ScopedEnv c("TARNEL_DRIVE_C", t / "drive");
  EXPECT_EQ(host::resolve("C:\\..\\..\\Escaped.Txt"), t / "drive/Escaped.Txt");
  EXPECT_EQ(host::resolve("C:\\BBS\\..\\TARNEL.CFG"), t / "drive/Tarnel.Cfg");
  EXPECT_EQ(host::resolve("C:\\BBS\\.\\..\\BBS"), t / "drive/bbs");
  ScopedCwd cwd(t / "drive/bbs");
  // The relative path starts in drive/bbs: its first step up reaches the drive's root, and the
  // other two stay there.
  EXPECT_EQ(host::resolve("..\\..\\..\\tarnel.cfg"), t / "drive/Tarnel.Cfg");
}

TEST(DosPath, UnmappedDrivesAndHostPathsStartAtTheRoot) {
  ScopedEnv drive("TARNEL_DRIVE_C", "");
  TempDir t;
  write_file(t / "Report.txt", "x");
  EXPECT_EQ(host::resolve(t / "REPORT.TXT"), t / "Report.txt");
  // Behind the drive letter stands a whole host path, so the answer is the same file as without
  // the letter.
  EXPECT_EQ(host::resolve("C:" + t.path() + "/report.txt"), t / "Report.txt");
}

TEST(DosPath, ASlashPathIsAHostPathWhateverTheCurrentDrive) {
  TempDir t;
  write_file(t / "lists/All.lst", "x");
  write_file(t / "drive/bbs/Tarnel.cfg", "x");
  ScopedEnv c("TARNEL_DRIVE_C", t / "drive");
  ScopedCwd cwd(t / "drive/bbs");
  EXPECT_EQ(host::resolve(t / "LISTS/all.LST"), t / "lists/All.lst");
  EXPECT_EQ(host::resolve(t / "lists/new.txt"), t / "lists/new.txt");  // a new name as written
  // A leading backslash, unlike a leading slash, means the root of the current drive. The working
  // directory lies below C's mapping, so that root is t/drive.
  EXPECT_EQ(host::resolve("\\BBS\\TARNEL.CFG"), t / "drive/bbs/Tarnel.cfg");  // the current drive's root
  EXPECT_EQ(host::resolve("C:/bbs/tarnel.cfg"), t / "drive/bbs/Tarnel.cfg");
}

TEST(DosPath, RelativePathsAndCurrentDirectoryWithDrive) {
  TempDir t;
  make_dirs(t / "bbs/sub");
  write_file(t / "bbs/sub/Tarnel.cfg", "x");
  ScopedEnv c("TARNEL_DRIVE_C", t.path());
  ScopedCwd cwd(t / "bbs/sub");
  EXPECT_EQ(host::resolve("TARNEL.CFG"), t / "bbs/sub/Tarnel.cfg");
  EXPECT_EQ(host::current_directory(), "C:\\bbs\\sub");
  {
    // The longest mapping that holds the directory wins.
    ScopedEnv d("TARNEL_DRIVE_D", t / "bbs");
    // Both mappings hold t/bbs/sub, C as \bbs\sub and D as \sub; D's directory is the longer one.
    EXPECT_EQ(host::current_directory(), "D:\\sub");
    ScopedCwd top(t / "bbs");
    // At the mapped directory itself the backslash stays, since D: alone would not name the root.
    EXPECT_EQ(host::current_directory(), "D:\\");
    // A path from the root of the current drive.
    EXPECT_EQ(host::resolve("\\SUB\\tarnel.cfg"), t / "bbs/sub/Tarnel.cfg");
  }
}

TEST(DosPath, AMovedFileKeepsItsSpelling) {
  TempDir t;
  write_file(t / "a/OLDGAME.ZIP", "x");
  write_file(t / "b/oldgame.zip", "y");
  // Nothing in c has this name yet, so the source's capitals are taken over, while the directory
  // remains that of the target.
  EXPECT_EQ(host::spelled_like(t / "c/Oldgame.Zip", t / "a/OLDGAME.ZIP"), t / "c/OLDGAME.ZIP");
  EXPECT_EQ(host::spelled_like(t / "b/oldgame.zip", t / "a/OLDGAME.ZIP"), t / "b/oldgame.zip");  // replaced as it is
  // The names differ by more than case, so this is a real renaming and the wanted spelling stands.
  EXPECT_EQ(host::spelled_like(t / "c/Other.Zip", t / "a/OLDGAME.ZIP"), t / "c/Other.Zip");
}
// The owner, permission bits and times the programs give files of their own
// are changes to the disk as well, made through the seam like every other.
TEST(Disk, OwnersModesAndTimesOfOurFilesGoThroughIt) {
  TempDir t;
  write_file(t / "a/files.bbs", "old");
  chmod((t / "a/files.bbs").c_str(), 0640);
  write_file(t / "a/x.zip", "data");
  ASSERT_EQ(symlink((t / "a/x.zip").c_str(), (t / "a/l.zip").c_str()), 0);
  make_dirs(t / "b");
  PowerCutDisk disk(t.path());
  // Directory b counts as another file system, so the entries put there have to be made anew and
  // given their owner, mode and times, instead of just being renamed or linked.
  disk.other_file_system(t / "b");
  {
    // The recording disk must be in place before the writer and the copies run; the block ends its
    // use before the log is judged.
    host::UseDisk use(disk);
    host::FileWriter w;
    ASSERT_TRUE(w.replace(t / "a/files.bbs"));
    w.text("new");
    ASSERT_TRUE(w.commit());
    // a link made anew there, and a file copied across
    ASSERT_EQ(host::put_copy(t / "a/l.zip", t / "b/l.zip").result, host::PutCopy::Result::Done);
    ASSERT_EQ(host::put_copy(t / "a/x.zip", t / "b/x.zip").result, host::PutCopy::Result::Done);
  }
  std::set<std::string> seen;
  // Just the start of an entry is compared, as the rest varies with the call. The set drops
  // repeats, so the check asks that each kind occurred, not how often.
  for (const std::string& call : disk.log())
    for (const char* kind : {"set mode ", "set owner ", "set times", "set link owner "})
      if (call.rfind(kind, 0) == 0) seen.insert(kind);
  EXPECT_EQ(seen, (std::set<std::string>{"set mode ", "set owner ", "set times", "set link owner "}))
      << testing::PrintToString(disk.log());
  struct stat st;
  ASSERT_EQ(stat((t / "a/files.bbs").c_str(), &st), 0);
  // The writer takes the old file's mode for its temporary file, so 0640 survives the replacement
  // whatever the umask is.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}
TEST(FindFiles, WildcardsIgnoreCaseAndResultsComeInNumberOrder) {
  TempDir t;
  for (const char* n : {"10.MSG", "2.msg", "1.MSG", "NOTES.MSG", "x.txt", ".50.MSG"}) write_file(t / n, "x");
  make_dirs(t / "7.MSG");
  ScopedEnv drive("TARNEL_DRIVE_N", t.path());
  std::vector<std::string> names;
  for (const auto& e : host::find_files("N:\\*.MSG", host::Search::OrdinaryFiles)) names.push_back(e.name);
  // Numbers are ordered by value, so 2 comes before 10, where plain text order would put 10 first;
  // the name without a number follows. The directory 7.MSG and the hidden .50.MSG are no ordinary
  // files.
  EXPECT_EQ(names, (std::vector<std::string>{"1.MSG", "2.msg", "10.MSG", "NOTES.MSG"}));
  auto all = host::find_files("N:\\*.msg", host::Search::Everything);
  // The four ordinary files, the directory and the hidden file make six; x.txt does not match.
  EXPECT_EQ(all.size(), 6u);
  EXPECT_EQ(all.front().name, ".50.MSG");
  EXPECT_TRUE(all.front().hidden);
  // A link is found as what it points to, and known for a link.
  ASSERT_EQ(symlink("1.MSG", (t / "3.MSG").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (t / "4.MSG").c_str()), 0);
  // It starts out false so that the true seen below can only come from the search.
  bool readable = false;
  auto with_links = host::find_files("N:\\*.MSG", host::Search::OrdinaryFiles, &readable);
  EXPECT_TRUE(readable);
  ASSERT_EQ(with_links.size(), 5u);  // the dangling one is no entry
  // By number the link 3.MSG falls between 2.msg and 10.MSG, at index 2.
  EXPECT_EQ(with_links[2].name, "3.MSG");
  EXPECT_TRUE(with_links[2].link);
  EXPECT_FALSE(with_links[0].link);
  // An empty result says whether the directory was there to look at.
  EXPECT_TRUE(host::find_files("N:\\*.ZZZ", host::Search::OrdinaryFiles, &readable).empty());
  EXPECT_TRUE(readable);
  EXPECT_TRUE(host::find_files("N:\\NODIR\\*.MSG", host::Search::OrdinaryFiles, &readable).empty());
  EXPECT_FALSE(readable);
}

// The pattern has to cover the whole name, and a star may stand for nothing, as in .MSG. In
// AxxBxxBxC the second star takes in a further B before the final C.
TEST(FindFiles, WildcardMatchTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.MSG", "12.msg", true},   {"*.MSG", "12.MSG.BAK", false}, {"*.MSG", ".MSG", true},
      {"?.MSG", "1.MSG", true},    {"?.MSG", "12.MSG", false},     {"FD.SYS", "fd.sys", true},
      {"FD.SYS", "FD.SYSX", false}, {"*", "", true},               {"A*B*C", "AxxBxxBxC", true},
  };
  for (const auto& c : cases) EXPECT_EQ(host::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
