// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/unit_of_work.h"

#include <gtest/gtest.h>

#include "worded_context.h"
#include "recorded_outcomes.h"
#include "held_list.h"

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "captured_console.h"
#include "common/fatal.h"
#include "host/dos_path.h"
#include "area_tree_fixture.h"
#include "work_entries.h"

namespace {

namespace fs = std::filesystem;

// Lists the names directly inside `dir`, subdirectories included. A set has its own order, so a
// test can compare a directory's whole content with == whatever order the disk gives; any leftover
// temporary file or journal then fails the comparison. A `dir` that does not exist throws.
std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// ---------------------------------------------------------------- line matching

TEST(LineMatching, TellsNamesApart) {
  // The table leans on names that begin alike: PROG.C is the start of both PROG.COM and
  // "PROG.C,x", so the byte behind the name decides. The last two rows show that only A-Z and a-z
  // fold: \x81 and \x9a stay different, while X.ZIP and x.zip are equal.
  const struct {
    const char* line;
    const char* name;
    bool match;
  } cases[] = {
      {"PROG.C     A program\n", "PROG.C", true},
      {"prog.c     any case\n", "PROG.C", true},
      {"PROG.C\tafter a tab\n", "prog.c", true},
      {"PROG.C\n", "PROG.C", true},
      {"PROG.C", "PROG.C", true},  // last line without its line end
      {"PROG.COM   another file\n", "PROG.C", false},
      {"README.TXT read me\n", "README", false},
      {"PROG.C,x\n", "PROG.C", false},
      {"PROG\n", "PROG.C", false},
      {" PROG.C    indented\n", "PROG.C", false},
      {"\x81X.ZIP     cp437 bytes compared exactly\n", "\x9aX.ZIP", false},
      {"\x81X.ZIP     cp437 bytes compared exactly\n", "\x81x.zip", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(line_matches(c.line, c.name), c.match) << c.line << " / " << c.name;
    // The names an edit finds lines by answer as the definition does.
    HeldList held({c.line});
    // The edit holds this one line alone, so a result other than null can come from no other line.
    // The lookup by name and line_matches() must stay in step; a change to the matching rule in
    // one of them fails here.
    EXPECT_EQ(held.edit.find(c.name) != nullptr, c.match) << c.line << " / " << c.name;
  }
}

// A long name is written whole, one blank behind it; a name with a blank or
// a quote in quotes, an inner quote doubled.
TEST(FilesBbsLine, PadsANameAndWritesALongOneWhole) {
  // Seven characters are padded to twelve and one blank follows, which makes six blanks before the
  // text.
  EXPECT_EQ(files_bbs_line("FOO.ZIP", "New text"), "FOO.ZIP      New text\n");
  // The name fills the twelve columns exactly. The separating blank stays even when the
  // description is empty.
  EXPECT_EQ(files_bbs_line("12345678.ABC", ""), "12345678.ABC \n");
  EXPECT_EQ(files_bbs_line("1234567890123", "d"), "1234567890123 d\n");
  // The quotes count towards the width: 11 characters and 2 quotes make 13, past the twelve
  // columns, so only the one blank follows.
  EXPECT_EQ(files_bbs_line("my file.zip", "d"), "\"my file.zip\" d\n");
  // The name has 7 characters, 8 with its inner quote doubled and 10 with the outer quotes.
  // Padding adds two blanks and the separator one, hence three.
  EXPECT_EQ(files_bbs_line("a\"b.zip", "d"), "\"a\"\"b.zip\"   d\n");
  EXPECT_EQ(files_bbs_line(std::string(255, 'n'), "d"), std::string(255, 'n') + " d\n");
}

// A quoted name in files.bbs is its entry's name, and the description stands behind its quotes.
TEST(FilesBbsLine, AQuotedNameIsTheLinesName) {
  const std::string line = "\"_config.yml\" Jekyll primary configuration file.\n";
  EXPECT_TRUE(line_matches(line, "_config.yml"));
  EXPECT_TRUE(line_matches(line, "_CONFIG.YML"));
  // The quotes belong to the spelling of the line, not to the name. Asked for with quotes in it,
  // the name is a different one, whose line would have to carry them doubled.
  EXPECT_FALSE(line_matches(line, "\"_config.yml\""));
  EXPECT_EQ(description_part(line, "_config.yml"), "Jekyll primary configuration file.");
  EXPECT_TRUE(still_as_reported(line, "_config.yml", "Jekyll primary configuration file."));
  // A name with a blank is never the first word of an unquoted line.
  EXPECT_FALSE(line_matches("my file.zip A description\n", "my file.zip"));
  EXPECT_TRUE(line_matches("\"my file.zip\" A description\n", "my file.zip"));
  // The doubled quote in the line is read back as one before the names are compared, the reverse
  // of what files_bbs_line() writes. The next check differs only in case, which this function,
  // unlike line_matches(), does not forgive.
  EXPECT_TRUE(line_names_exactly("\"a\"\"b.zip\" x\n", "a\"b.zip"));
  EXPECT_FALSE(line_names_exactly("\"A\"\"B.ZIP\" x\n", "a\"b.zip"));
}

// ---------------------------------------------------------------- the work list on a board

class FilesBbs : public ::testing::Test {
 protected:
  // The areas differ in ways the tests rely on: area 2 is spelled in small letters with a
  // backslash at its end, area 3 is area 1's directory in another case, and area 6 names a
  // directory that is not on the disk. Area 4 is left undefined on purpose; tests use it as an
  // area without a directory.
  void SetUp() override {
    tree.area(1, "D:\\AREA1", "AREA1");
    tree.area(2, "d:\\area2\\", "AREA2");
    tree.area(3, "D:\\Area1");  // area 1's directory once more
    tree.area(6, "D:\\MISSING");
    tree.area(7, "D:\\AREA7", "AREA7");
  }

  // The journal's host path lies in the root of the tree under the same name that apply() and the
  // failure tests look for afterwards. Change the name in one place and those checks would pass
  // without looking at anything.
  ApplyContext how() const { return worded(ApplyContext{{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"}, "the test", "", false, false, {}}); }

  // Applies the work list and gives the console output.
  std::string apply(const EntryList& work) {
    // The capture has to begin before the work runs, since the tests compare the console text word
    // for word. A finished run must leave no journal behind, so that is checked on every call. The
    // returned stop is not looked at here; tests that expect one call process_files_bbs()
    // themselves.
    CapturedConsole console;
    process_files_bbs(work, tree.areas, how());
    EXPECT_FALSE(tree.has("TARNELER.JNL"));
    return console.out();
  }

  AreaTree tree;
};

const char* const kReadSave1 = "\nReading D:\\Area1\\Files.Bbs\nSaving D:\\Area1\\Files.Bbs back to disk\n";

TEST_F(FilesBbs, NewDescriptionsReplaceTheirLines) {
  tree.put("AREA1/FILES.BBS", dos("foo.zip   06-01-95 Old text\n"
                                  "BAR.ZIP    Placeholder\n"
                                  "PROG.COM   The program\n"
                                  "BAR.ZIP    Again\n"
                                  "README.TXT Read me\n"));
  std::string long_text(120, 'd');
  // PROG.C and README are each only the beginning of a name in the list, so neither may touch
  // PROG.COM or README.TXT. In the expected output their messages come before the changes,
  // although FOO.ZIP and BAR.ZIP stand first in the work list: what cannot be done is told before
  // anything is reported as changed.
  std::string out = apply({describe(1, "FOO.ZIP", "New text"), describe(1, "BAR.ZIP", "Both lines"),
                           describe(1, "PROG.C", "Not the line of PROG.COM"), describe(1, "README", long_text),
                           describe(1, "NONE.ZIP", "No line, nothing added")});
  // One line for each change, with the old and the new description; a file
  // that neither is there nor has a line is named.
  EXPECT_EQ(out,
            "\nReading D:\\Area1\\Files.Bbs"
            "\nFile 'PROG.C' is not in area 1 - no line written\nFile 'README' is not in area 1 - no line written"
            "\nFile 'NONE.ZIP' is not in area 1 - no line written"
            "\nArea 1 FOO.ZIP: 06-01-95 Old text -> New text\nArea 1 BAR.ZIP: Placeholder -> Both lines"
            "\nSaving D:\\Area1\\Files.Bbs back to disk\n");
  // A changed line is built anew, with the work list's spelling (foo.zip becomes FOO.ZIP) and
  // padded to twelve columns; the date in the old text goes with it. One entry rewrites both
  // BAR.ZIP lines but is reported once, with the first line's old text. Untouched lines keep their
  // own spacing.
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("FOO.ZIP      New text\n"
                                             "BAR.ZIP      Both lines\n"
                                             "PROG.COM   The program\n"
                                             "BAR.ZIP      Both lines\n"
                                             "README.TXT Read me\n"));
  // This run works on the list the first one left. With the full name the entry finds its line,
  // and the 120 characters are written uncut.
  apply({describe(1, "README.TXT", long_text)});
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("FOO.ZIP      New text\n"
                                             "BAR.ZIP      Both lines\n"
                                             "PROG.COM   The program\n"
                                             "BAR.ZIP      Both lines\n"
                                             "README.TXT   " + long_text + "\n"));
}

TEST_F(FilesBbs, UnchangedFileIsWrittenBackAsItWas) {
  std::string long_line(300, 'x');
  // Eight characters replace eight, so the line keeps its length of 300. A reader that took lines
  // in pieces of 254 characters would see the second piece begin with "FOO.ZIP " and take it for
  // an entry.
  long_line.replace(254, 8, "FOO.ZIP ");  // where a 254-character piece would begin
  std::string before = dos("FOO.ZIP    one\n" + long_line + "\nLAST.ZIP   no line end");
  tree.put("AREA1/FILES.BBS", before);
  // A mode unlike the usual default, so that a list replaced by a newly created file would show by
  // its changed permissions.
  chmod(tree.host("AREA1/FILES.BBS").c_str(), 0640);
  apply({describe(1, "NONE.ZIP", "x")});
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), before);
  struct stat st;
  ASSERT_EQ(stat(tree.host("AREA1/FILES.BBS").c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permission bits to compare.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // The middle of a long line is no line of its own.
  apply({kill(1, "FOO.ZIP"), kill(1, "FOO.ZIP")});
  // The first kill takes the only real FOO.ZIP line. The second has none left to find; if the
  // middle of the long line counted, that line would be lost here.
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos(long_line + "\nLAST.ZIP   no line end"));
  EXPECT_EQ(names_in(tree.host("AREA1")), std::set<std::string>{"FILES.BBS"});
}

TEST_F(FilesBbs, DeletedFilesLoseTheirLines) {
  // Each name is one case: a file spelled in small letters on disk, one that no entry names, one
  // without a file, a read-only one, a directory, and a name with two lines.
  tree.put("AREA1/FILES.BBS", dos("GONE.ZIP   a\nKEEP.ZIP   b\nMISSING.ZIP c\nLOCKED.ZIP d\nADIR       e\n"
                                  "DUP.ZIP    f\nDUP.ZIP    g\n"));
  tree.put("AREA1/gone.zip", "x");
  tree.put("AREA1/KEEP.ZIP", "x");
  tree.put("AREA1/LOCKED.ZIP", "x");
  // Linux lets a read-only file be deleted when its directory can be written. The expected result
  // is nevertheless a refusal, so the file's own permission has to be looked at before the kill.
  tree.read_only("AREA1/LOCKED.ZIP");
  make_dirs(tree.host("AREA1/ADIR"));
  std::string out = apply({kill(1, "GONE.ZIP"), kill(1, "MISSING.ZIP"), kill(1, "LOCKED.ZIP"),
                           kill(1, "ADIR"), kill(1, "DUP.ZIP")});
  // A file that cannot be deleted keeps its line; one that is gone already loses it.
  EXPECT_EQ(out,
            "\nReading D:\\Area1\\Files.Bbs"
            "\nFile 'LOCKED.ZIP' could not be killed in area 1 - its line stays"
            "\n'ADIR' in area 1 is a directory - passed over"
            "\nKilling file D:\\Area1\\Gone.Zip\nArea 1 GONE.ZIP: killed"
            "\nKilling file D:\\Area1\\Missing.Zip\nArea 1 MISSING.ZIP: killed"
            "\nKilling file D:\\Area1\\Dup.Zip\nArea 1 DUP.ZIP: killed"
            "\nSaving D:\\Area1\\Files.Bbs back to disk\n");
  // A kill takes one line only: of the two DUP.ZIP lines the first goes and "g" stays. This
  // differs from a new description, which is written to every line of the name.
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("KEEP.ZIP   b\nLOCKED.ZIP d\nADIR       e\nDUP.ZIP    g\n"));
  EXPECT_EQ(names_in(tree.host("AREA1")), (std::set<std::string>{"ADIR", "FILES.BBS", "KEEP.ZIP", "LOCKED.ZIP"}));
}

TEST_F(FilesBbs, MovedFilesTakeTheirLinesToTheirTargets) {
  tree.put("AREA1/FILES.BBS", dos("GAME.ZIP   Old\nNOPE.ZIP   Old\nSELF.ZIP   Old\nCASE.ZIP   Old\n"
                                  "LOST.ZIP   Old\nNODIR.ZIP  Old\nTOOL.ZIP   Old\n"));
  // Each file holds its own name as content, so the checks at the targets can tell that the right
  // file arrived. NOPE.ZIP is left out: it has a line but no file.
  for (const char* f : {"GAME.ZIP", "SELF.ZIP", "CASE.ZIP", "LOST.ZIP", "NODIR.ZIP", "TOOL.ZIP"})
    tree.put(std::string("AREA1/") + f, f);
  // SELF.ZIP names the same area twice, while CASE.ZIP reaches the same directory through area 3
  // and its other spelling, so comparing area numbers would not be enough. LOST.ZIP and NODIR.ZIP
  // cover a directory missing on disk and an area never defined; both give the same message.
  std::string out = apply({move(1, 2, "GAME.ZIP", "A new game"), move(1, 2, "NOPE.ZIP", "not applied"),
                           move(1, 1, "SELF.ZIP", "not applied"), move(1, 3, "CASE.ZIP", "not applied"),
                           move(1, 6, "LOST.ZIP", "not applied"), move(1, 4, "NODIR.ZIP", "not applied"),
                           move(1, 7, "TOOL.ZIP", "A tool")});
  // A target's list is read when the first entry that needs it comes up, so area 2 is read before
  // NOPE.ZIP is refused and area 7 only at TOOL.ZIP. The source list is saved before the lists of
  // the targets.
  EXPECT_EQ(out,
            "\nReading D:\\Area1\\Files.Bbs"
            "\nReading D:\\Area2\\Files.Bbs\nCannot open D:\\Area2\\Files.Bbs\nMaking a new one"
            "\nFile 'NOPE.ZIP' is not in area 1 - not moved"
            "\nFile 'SELF.ZIP' cannot moved to its own path!\nSkipping!"
            "\nFile 'CASE.ZIP' cannot moved to its own path!\nSkipping!"
            "\nArea 6 has no directory - File 'LOST.ZIP' not moved!"
            "\nArea 4 has no directory - File 'NODIR.ZIP' not moved!"
            "\nReading D:\\Area7\\Files.Bbs\nCannot open D:\\Area7\\Files.Bbs\nMaking a new one"
            "\nMoving D:\\Area1\\Game.Zip to D:\\Area2\\Game.Zip\nArea 1 GAME.ZIP: moved to area 2"
            "\nMoving D:\\Area1\\Tool.Zip to D:\\Area7\\Tool.Zip\nArea 1 TOOL.ZIP: moved to area 7"
            "\nSaving D:\\Area1\\Files.Bbs back to disk\n"
            "\nUpdating Files.Bbs from moved files"
            "\nSaving D:\\Area2\\Files.Bbs back to disk\n"
            "\nSaving D:\\Area7\\Files.Bbs back to disk\n");
  // A refused move keeps its line and its old text; the description that came with the move is
  // dropped too. A kill differs: there a missing file still loses its line.
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"),
            dos("NOPE.ZIP   Old\nSELF.ZIP   Old\nCASE.ZIP   Old\nLOST.ZIP   Old\nNODIR.ZIP  Old\n"));
  EXPECT_EQ(names_in(tree.host("AREA1")),
            (std::set<std::string>{"CASE.ZIP", "FILES.BBS", "LOST.ZIP", "NODIR.ZIP", "SELF.ZIP"}));
  EXPECT_EQ(tree.get("AREA2/GAME.ZIP"), "GAME.ZIP");
  EXPECT_EQ(tree.get("AREA7/TOOL.ZIP"), "TOOL.ZIP");
  // The targets' lines are written with the work list, not later.
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("GAME.ZIP     A new game\n"));
  EXPECT_EQ(tree.get("AREA7/FILES.BBS"), dos("TOOL.ZIP     A tool\n"));
}

TEST_F(FilesBbs, EachFilesBbsIsReadAndWrittenOnce) {
  tree.put("AREA1/FILES.BBS", dos("A.ZIP a\nB.ZIP b\n"));
  tree.put("AREA2/FILES.BBS", dos("C.ZIP c\n"));
  // The areas run 1, 3, 2, 1, but the work is grouped by files.bbs, so the last entry is reported
  // before area 2's. It shows "area 3, same file" as the old text: each entry sees the result of
  // the one before it, and the last one wins.
  std::string out = apply({describe(1, "A.ZIP", "first run"), describe(3, "B.ZIP", "area 3, same file"),
                           describe(2, "C.ZIP", "area 2"), describe(1, "B.ZIP", "third run")});
  // Areas 1 and 3 share one directory, so one files.bbs; the entries apply in work-list order.
  EXPECT_EQ(out,
            "\nReading D:\\Area1\\Files.Bbs\nReading D:\\Area2\\Files.Bbs"
            "\nArea 1 A.ZIP: a -> first run\nArea 3 B.ZIP: b -> area 3, same file"
            "\nArea 1 B.ZIP: area 3, same file -> third run"
            "\nSaving D:\\Area1\\Files.Bbs back to disk\n"
            "\nArea 2 C.ZIP: c -> area 2\nSaving D:\\Area2\\Files.Bbs back to disk\n");
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("A.ZIP        first run\nB.ZIP        third run\n"));
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("C.ZIP        area 2\n"));

  // An empty work list reads no files.bbs and prints nothing, not even a heading.
  EXPECT_EQ(apply({}), "");
}

TEST_F(FilesBbs, RefusedEntriesChangeNoFileAndNoLine) {
  // 123456789.AB is what remains when 123456789.ABC is cut to twelve characters. It has a line
  // here and a file on disk, so cutting a long name instead of refusing it would hit them. The
  // VICTIM.ZIP line would likewise catch a path stripped down to its last part.
  std::string before = dos("123456789.AB cut name\nFILES.BBS  this list\nVICTIM.ZIP x\nOK.ZIP     old\n");
  tree.put("AREA1/FILES.BBS", before);
  tree.put("AREA1/123456789.AB", "keep");
  tree.put("AREA2/VICTIM.ZIP", "keep");
  tree.put("AREA2/FILES.BBS", dos("VICTIM.ZIP area 2\n"));
  std::string out = apply({kill(1, "..\\AREA2\\VICTIM.ZIP"), move(1, 7, "../AREA2/VICTIM.ZIP"),
                           kill(1, "123456789.ABC"), describe(1, "123456789.ABC", "x"), kill(1, ""),
                           kill(1, "."), move(1, 2, ".."), kill(1, "FILES.BBS"), move(1, 2, "files.bbs"),
                           kill(1, "BAD\x1b[2J")});
  // No "Saving" line follows, as nothing in the list changed, and area 2's list is not even read:
  // a name is refused before its target is looked at. The escape byte is printed as '?', so it
  // does not reach the sysop's terminal.
  EXPECT_EQ(out,
            "\nReading D:\\Area1\\Files.Bbs"
            "\nFile '..\\AREA2\\VICTIM.ZIP' is not a plain file name! Skipping!"
            "\nFile '../AREA2/VICTIM.ZIP' is not a plain file name! Skipping!"
            "\nFile '123456789.ABC' is longer than a DOS name! Skipping!"
            "\nFile '123456789.ABC' is longer than a DOS name! Skipping!"
            "\nFile '' is not a plain file name! Skipping!"
            "\nFile '.' is not a plain file name! Skipping!"
            "\nFile '..' is not a plain file name! Skipping!"
            "\nFile 'FILES.BBS' is the area's file list! Skipping!"
            "\nFile 'files.bbs' is the area's file list! Skipping!"
            "\nFile 'BAD?[2J' holds a control byte! Skipping!");
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), before);
  EXPECT_EQ(tree.get("AREA1/123456789.AB"), "keep");
  EXPECT_EQ(tree.get("AREA2/VICTIM.ZIP"), "keep");
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("VICTIM.ZIP area 2\n"));
}

TEST_F(FilesBbs, AreasWithoutDirectoryArePassedOver) {
  tree.put("AREA1/FILES.BBS", dos("A.ZIP a\n"));
  // The entry that can be done stands among those that cannot, to show that passing over an area
  // does not end the run. The two entries of area 4 give one message between them.
  std::string out = apply({kill(0, "A.ZIP"), kill(201, "A.ZIP"), kill(4, "A.ZIP"), move(4, 1, "A.ZIP"),
                           describe(1, "A.ZIP", "done"), kill(-3, "A.ZIP")});
  EXPECT_EQ(out,
            "\nArea 0 has no directory! Skipping its entries"
            "\nArea 201 has no directory! Skipping its entries"
            "\nArea 4 has no directory! Skipping its entries"
            "\nReading D:\\Area1\\Files.Bbs"
            "\nArea -3 has no directory! Skipping its entries"
            "\nArea 1 A.ZIP: a -> done"
            "\nSaving D:\\Area1\\Files.Bbs back to disk\n");
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("A.ZIP        done\n"));
  // Nothing was made at the root of any drive.
  EXPECT_EQ(names_in(tree.root()), (std::set<std::string>{"AREA1", "AREA2", "AREA7"}));
  // An empty directory joined to a file name would give just these paths, at the root of the
  // current drive.
  EXPECT_FALSE(file_exists(host::resolve("\\files.bbs")));
  EXPECT_FALSE(file_exists(host::resolve("\\A.ZIP")));
}

TEST_F(FilesBbs, FilesBbsThatCannotBeReadOrWrittenEndTheRunBeforeAnythingChanged) {
  tree.put("AREA1/FILES.BBS", dos("A.ZIP a\nGAME.ZIP g\n"));
  tree.put("AREA1/GAME.ZIP", "g");
  const std::string before = tree.get("AREA1/FILES.BBS");
  // Each case holds at least one entry that could be carried out, so work begun too early would
  // show in the list, in the directory or as a journal left behind. The stop is compared whole:
  // reason, DOS path and errno.
  auto fails_with = [&](const EntryList& work, const Stop& stop) {
    CapturedConsole console;
    EXPECT_EQ(process_files_bbs(work, tree.areas, how()).stop, stop);
    EXPECT_EQ(tree.get("AREA1/FILES.BBS"), before);
    EXPECT_EQ(names_in(tree.host("AREA1")), (std::set<std::string>{"FILES.BBS", "GAME.ZIP"}));
    EXPECT_FALSE(tree.has("TARNELER.JNL"));
  };
  // A source area whose files.bbs is something else than a file.
  make_dirs(tree.host("AREA2/FILES.BBS"));
  // Area 1's entry comes first and is in order, yet its list must stay as it was: all the lists
  // are read before one is written.
  fails_with({describe(1, "A.ZIP", "written"), describe(2, "B.ZIP", "x")},
             Stop{StopReason::ListNotRead, "D:\\Area2\\Files.Bbs", EISDIR});
  // Cleared away so that the next case meets its own obstacle and not this one.
  std::filesystem::remove(tree.host("AREA2/FILES.BBS"));
  // A target whose files.bbs is something else than a file.
  make_dirs(tree.host("AREA7/FILES.BBS"));
  fails_with({describe(1, "A.ZIP", "written"), move(1, 7, "GAME.ZIP")},
             Stop{StopReason::ListNotRead, "D:\\Area7\\Files.Bbs", EISDIR});
  std::filesystem::remove(tree.host("AREA7/FILES.BBS"));
  // A read-only files.bbs: refused although a rename could replace it. It
  // can be read: it is its writing that fails.
  tree.read_only("AREA1/FILES.BBS");
  fails_with({move(1, 7, "GAME.ZIP")}, Stop{StopReason::ListNotWritten, "D:\\Area1\\Files.Bbs", EACCES});
  // The file must not have moved either: a list that cannot be written has to be found out before
  // the first file is touched.
  EXPECT_FALSE(tree.has("AREA7/GAME.ZIP"));
}

// A full disk before anything changed: the journal cannot be written, and the
// board stays as it was with no temporary file left.
TEST_F(FilesBbs, FullDiskBeforeTheJournalChangesNothing) {
  std::string before;
  for (int i = 0; i < 400; ++i) before += dos("FILE" + std::to_string(i) + ".ZIP   Placeholder text\n");
  tree.put("AREA1/FILES.BBS", before);
  EntryList work;
  // Every new line takes at least 34 bytes: twelve columns of name, a blank, 20 characters and the
  // line feed. 400 of them make 13,600 bytes, well over the limit of 4096 set below.
  for (int i = 0; i < 400; ++i) work.push_back(describe(1, "FILE" + std::to_string(i) + ".ZIP", "A longer description"));

  // The limit holds for the child alone, so the test's own process can go on writing. What
  // happened comes back as text to be checked by the parent, where a failed expectation counts.
  ChildResult child = in_child_with_file_limit(
      [&] {
        CapturedConsole console;
        const Stop stop = process_files_bbs(work, tree.areas, how()).stop;
        // Both outcomes give code 0, so only the text tells a stop from a success.
        return ChildResult{stop ? stop.path + ": " + std::to_string(int(stop.reason)) + " " + std::to_string(stop.error)
                                : "no failure",
                           0};
      },
      4096);
  ASSERT_EQ(child.code, 0);
  // The new files.bbs is written whole beside the old one first, and does not fit.
  EXPECT_EQ(child.text, "D:\\Area1\\Files.Bbs: " + std::to_string(int(StopReason::ListNotWritten)) + " " +
                            std::to_string(EFBIG));
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), before);
  EXPECT_EQ(names_in(tree.host("AREA1")), std::set<std::string>{"FILES.BBS"});
  // The journal would stand in this directory, so the comparison also shows that none was begun.
  EXPECT_EQ(names_in(tree.root()), (std::set<std::string>{"AREA1", "AREA2", "AREA7"}));
}

// ---------------------------------------------------------------- the moved files' lines

TEST_F(FilesBbs, MovedLinesGoToTheEndOfTheirTargetAreas) {
  std::string long_text(100, 'L');
  for (const char* f : {"ONE.ZIP", "TWO.ZIP", "FIRST.ZIP", "ORPHAN.ZIP"}) tree.put(std::string("AREA7/") + f, f);
  // The counters are there to be carried along. FIRST.ZIP has two blanks behind "[7]" and
  // ORPHAN.ZIP one behind "[3]"; the expected target lines keep that difference, so the counter
  // travels with its own blanks. ONE.ZIP and TWO.ZIP have no line here and still get one at their
  // target.
  tree.put("AREA7/FILES.BBS", dos("FIRST.ZIP    [7]  Counted\nORPHAN.ZIP   [3] old\n"));
  tree.put("AREA1/FILES.BBS", dos("OLD.ZIP    here\nLAST.ZIP   without line end"));
  // This line is replaced where it stands, which is why ORPHAN.ZIP ends up above FIRST.ZIP
  // although it is moved after it.
  tree.put("AREA2/FILES.BBS", dos("ORPHAN.ZIP   a line without its file\n"));
  std::string out = apply({move(7, 1, "ONE.ZIP", long_text), move(7, 1, "TWO.ZIP"), move(7, 2, "FIRST.ZIP", "moved"),
                           move(7, 2, "ORPHAN.ZIP", "found")});
  EXPECT_EQ(out,
            "\nReading D:\\Area7\\Files.Bbs\nReading D:\\Area1\\Files.Bbs\nReading D:\\Area2\\Files.Bbs"
            "\nMoving D:\\Area7\\One.Zip to D:\\Area1\\One.Zip\nArea 7 ONE.ZIP: moved to area 1"
            "\nMoving D:\\Area7\\Two.Zip to D:\\Area1\\Two.Zip\nArea 7 TWO.ZIP: moved to area 1"
            "\nMoving D:\\Area7\\First.Zip to D:\\Area2\\First.Zip\nArea 7 FIRST.ZIP: moved to area 2"
            "\nMoving D:\\Area7\\Orphan.Zip to D:\\Area2\\Orphan.Zip\nArea 7 ORPHAN.ZIP: moved to area 2"
            "\nSaving D:\\Area7\\Files.Bbs back to disk\n"
            "\nUpdating Files.Bbs from moved files"
            "\nSaving D:\\Area1\\Files.Bbs back to disk\n"
            "\nSaving D:\\Area2\\Files.Bbs back to disk\n");
  // A list that loses its last line stays as an empty file; it is not removed.
  EXPECT_EQ(tree.get("AREA7/FILES.BBS"), "");
  // Behind a last line that had no line end, the file moved last first.
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"),
            dos("OLD.ZIP    here\nLAST.ZIP   without line end\nTWO.ZIP      \nONE.ZIP      " + long_text + "\n"));
  // The counter goes with the file; the line of a file that was not there takes the arrival.
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("ORPHAN.ZIP   [3] found\nFIRST.ZIP    [7]  moved\n"));
}

TEST_F(FilesBbs, TargetWithoutFilesBbsGetsANewOne) {
  tree.put("AREA1/FILES.BBS", dos("GAME.ZIP   g\n"));
  tree.put("AREA1/GAME.ZIP", "g");
  std::string out = apply({move(1, 2, "GAME.ZIP", "A game")});
  EXPECT_NE(out.find("\nReading D:\\Area2\\Files.Bbs\nCannot open D:\\Area2\\Files.Bbs\nMaking a new one"),
            std::string::npos)
      << out;
  // Read by its DOS path, because the host name of a new list depends on the case of the other
  // names in its directory. The test holds for files.bbs and FILES.BBS alike.
  EXPECT_EQ(read_file(host::resolve("D:\\Area2\\Files.Bbs")), dos("GAME.ZIP     A game\n"));
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), "");
}

}  // namespace
