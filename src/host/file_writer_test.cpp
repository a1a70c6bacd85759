// SPDX-License-Identifier: GPL-2.0-or-later
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "host/disk.h"
#include "host/file_writer.h"
#include "host/temp_files.h"
#include "host_entries.h"
#include "test_support.h"

namespace {

TEST(FileWriter, ReplaceKeepsTheOldFileUntilCommitAndKeepsItsMode) {
  TempDir t;
  std::string f = t / "files.bbs";
  write_file(f, "old\r\n");
  chmod(f.c_str(), 0640);
  {
    host::FileWriter w;
    ASSERT_TRUE(w.replace(f));
    w.text("new\nline\n");
    EXPECT_EQ(read_file(f), "old\r\n");
    w.abandon();
  }
  EXPECT_EQ(read_file(f), "old\r\n");
  {
    host::FileWriter w;
    ASSERT_TRUE(w.replace(f));
    w.text("new\nline\n");
    ASSERT_TRUE(w.commit());
  }
  EXPECT_EQ(read_file(f), "new\r\nline\r\n");
  struct stat st;
  stat(f.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // Nothing but the file itself remains in the directory.
  EXPECT_EQ(host::find_files(t.path() + "/*", host::Search::Everything).size(), 1u);
}


TEST(FileWriter, ALinkIsReplacedWhereItPointsBesideItAndStaysALink) {
  TempDir t;
  make_dirs(t / "area");
  make_dirs(t / "via");
  ASSERT_EQ(symlink((t / "area").c_str(), (t / "via/area").c_str()), 0);
  write_file(t / "area/real.bbs", "old\r\n");
  chmod((t / "area/real.bbs").c_str(), 0640);
  struct Case {
    std::string link;
    std::string points_to;  // as the link holds it
  } cases[] = {
      {"area/files.bbs", "real.bbs"},  // relative to the link's directory
      {"area/abs.bbs", t / "area/real.bbs"},
      {"area/round.bbs", "../via/area/real.bbs"},  // through another directory's link, back beside it
      {"area/chain.bbs", "files.bbs"},             // a link to a link
  };
  for (const Case& c : cases) ASSERT_EQ(symlink(c.points_to.c_str(), (t / c.link).c_str()), 0);
  int round = 0;
  for (const Case& c : cases) {
    std::string text = "new " + std::to_string(++round) + "\n";
    host::FileWriter w;
    ASSERT_TRUE(w.replace(t / c.link)) << c.link;
    w.text(text);
    ASSERT_TRUE(w.commit()) << c.link;
    EXPECT_EQ(read_file(t / "area/real.bbs"), dos(text)) << c.link;
    EXPECT_TRUE(is_link(t / c.link)) << c.link;
    struct stat st;
    ASSERT_EQ(stat((t / "area/real.bbs").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << c.link;
  }
  for (const Case& c : cases) EXPECT_TRUE(is_link(t / c.link)) << c.link;
  // Nothing else in the directory: the temporary was beside the target.
  EXPECT_EQ(names_in(t / "area").size(), 5u);
  // Abandoned: the target as it was.
  {
    host::FileWriter w;
    ASSERT_TRUE(w.replace(t / "area/files.bbs"));
    w.text("never");
  }
  EXPECT_EQ(read_file(t / "area/real.bbs"), dos("new 4\n"));
  // A dangling link gets the file it names beside it; a link to a read-only file or a directory is refused.
  ASSERT_EQ(symlink("new.bbs", (t / "area/dangling").c_str()), 0);
  {
    host::FileWriter w;
    ASSERT_TRUE(w.replace(t / "area/dangling"));
    w.text("made\n");
    ASSERT_TRUE(w.commit());
  }
  EXPECT_EQ(read_file(t / "area/new.bbs"), "made\r\n");
  EXPECT_TRUE(is_link(t / "area/dangling"));
  chmod((t / "area/real.bbs").c_str(), 0440);
  ASSERT_EQ(symlink(".", (t / "area/dirlink").c_str()), 0);
  ASSERT_EQ(symlink("loop", (t / "area/loop").c_str()), 0);
  host::FileWriter w;
  EXPECT_FALSE(w.replace(t / "area/files.bbs"));
  EXPECT_FALSE(w.replace(t / "area/dirlink"));
  EXPECT_FALSE(w.replace(t / "area/loop"));
  EXPECT_EQ(read_file(t / "area/real.bbs"), dos("new 4\n"));
}

// A link that leads out of its own directory is never written through,
// wherever it leads and whether or not its file exists: the file there and
// the link stay as they were, and nothing is left beside either.
TEST(FileWriter, ALinkOutOfItsDirectoryIsNotWrittenThrough) {
  TempDir t;
  make_dirs(t / "area/sub");
  write_file(t / "store/real.bbs", "theirs\n");
  write_file(t / "area/sub/deep.bbs", "deep\n");
  struct Case {
    const char* link;
    std::string points_to;
  } cases[] = {
      {"area/rel.bbs", "../store/real.bbs"},
      {"area/abs.bbs", t / "store/real.bbs"},
      {"area/below.bbs", "sub/deep.bbs"},
      {"area/chain.bbs", "rel.bbs"},
      {"area/dangling.bbs", "../store/new.bbs"},
      {"area/nowhere.bbs", "../missing/new.bbs"},
  };
  for (const Case& c : cases) ASSERT_EQ(symlink(c.points_to.c_str(), (t / c.link).c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    host::FileWriter w;
    EXPECT_FALSE(w.replace(t / c.link));
    EXPECT_EQ(w.error(), host::kLinkLeadsOut);
    EXPECT_EQ(host::error_text(w.error()), "a symbolic link to a place outside its directory");
    w.text("written\n");
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(host::replace_error(t / c.link, false), host::kLinkLeadsOut);
    EXPECT_EQ(host::replace_error(t / c.link, true), host::kLinkLeadsOut);
    EXPECT_TRUE(is_link(t / c.link));
  }
  EXPECT_EQ(read_file(t / "store/real.bbs"), "theirs\n");
  EXPECT_EQ(read_file(t / "area/sub/deep.bbs"), "deep\n");
  EXPECT_EQ(names_in(t / "store"), std::vector<std::string>{"real.bbs"});
  EXPECT_EQ(names_in(t / "area/sub"), std::vector<std::string>{"deep.bbs"});
  for (const auto& e : std::filesystem::directory_iterator(t / "area"))
    EXPECT_FALSE(host::is_temporary_name(e.path().filename().string())) << e.path();
}

// A tail appended behind a new text goes into the file the name is, never
// through a link.
TEST(AppendSynced, NeverWritesThroughALink) {
  TempDir t;
  write_file(t / "store/theirs", "theirs\n");
  make_dirs(t / "area");
  ASSERT_EQ(symlink((t / "store/theirs").c_str(), (t / "area/files.bbs").c_str()), 0);
  EXPECT_FALSE(host::append_synced(t / "area/files.bbs", "tail\n"));
  EXPECT_EQ(read_file(t / "store/theirs"), "theirs\n");
  write_file(t / "area/own", "own\n");
  EXPECT_TRUE(host::append_synced(t / "area/own", "tail\n"));
  EXPECT_EQ(read_file(t / "area/own"), "own\ntail\n");
}

TEST(FileWriter, ReplaceKeepsTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files to other users";
  TempDir t;
  write_file(t / "files.bbs", "old");
  ASSERT_EQ(chown((t / "files.bbs").c_str(), 1234, 1235), 0);
  host::FileWriter w;
  ASSERT_TRUE(w.replace(t / "files.bbs"));
  w.text("new");
  ASSERT_TRUE(w.commit());
  struct stat st;
  ASSERT_EQ(stat((t / "files.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 1235u);
  // Through a link: the file it points to keeps its owner.
  ASSERT_EQ(symlink("files.bbs", (t / "link.bbs").c_str()), 0);
  ASSERT_TRUE(w.replace(t / "link.bbs"));
  w.text("newer");
  ASSERT_TRUE(w.commit());
  ASSERT_EQ(stat((t / "link.bbs").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 1235u);
  EXPECT_EQ(read_file(t / "files.bbs"), "newer");
}

TEST(FileWriter, ASignalLeavesNoTemporaryFileBehind) {
  TempDir t;
  write_file(t / "files.bbs", "old");
  pid_t pid = fork();
  if (pid == 0) {
    host::FileWriter w;
    if (!w.replace(t / "files.bbs")) _exit(3);
    w.text(std::string(1 << 20, 'x'));
    raise(SIGTERM);
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(read_file(t / "files.bbs"), "old");
  EXPECT_EQ(host::find_files(t.path() + "/*", host::Search::Everything).size(), 1u);
}

TEST(FileWriter, ReadOnlyTargetsAndMissingDirectoriesAreRefused) {
  TempDir t;
  write_file(t / "ro", "x");
  chmod((t / "ro").c_str(), 0444);
  host::FileWriter w;
  EXPECT_FALSE(w.replace(t / "ro"));
  EXPECT_FALSE(w.replace(t / "nodir/file"));
  EXPECT_FALSE(w.create_new(t / "nodir/file"));
  // A new file never takes the place of another one.
  ASSERT_TRUE(w.create_new(t / "ro"));
  w.raw("a\nb");
  ASSERT_TRUE(w.commit());
  EXPECT_EQ(w.publish(t / "ro"), host::FileWriter::Publish::Taken);
  EXPECT_EQ(read_file(t / "ro"), "x");
  EXPECT_EQ(w.publish(t / "new"), host::FileWriter::Publish::Done);
  EXPECT_EQ(read_file(t / "new"), "a\nb");
  EXPECT_EQ(host::find_files(t.path() + "/*", host::Search::Everything).size(), 2u);  // no temporary left
}

}  // namespace
