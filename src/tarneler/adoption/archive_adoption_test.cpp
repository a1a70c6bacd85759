// SPDX-License-Identifier: GPL-2.0-or-later
// --archives from the report to files.bbs, alone and before the foreign lists.
#include "captured_console.h"
#include "tarneler/adoption/archive_adoption.h"

#include <gtest/gtest.h>

#include "archive_writer.h"
#include "board_fixture.h"
#include "recorded_outcomes.h"
#include "common/console.h"
#include "common/text.h"
#include "common/fatal.h"
#include "tarneler/adoption/archive_diz.h"
#include "area_tree_fixture.h"
#include "tarneler/run.h"
#include "test_support.h"

namespace {

#ifdef TARNEL_HAVE_LIBARCHIVE

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Where each text stands in `out`, which must hold them in this order.
void in_order(const std::string& out, const std::vector<std::string>& texts) {
  // The search for each text starts behind the end of the one before, so two neighbouring texts
  // cannot share a character, not even a line end: where one ends in "\n" and the next begins with
  // it, the output needs both.
  std::size_t at = 0;
  for (const std::string& t : texts) {
    std::size_t found = out.find(t, at);
    // ASSERT leaves this helper alone; the test that called it runs on after the failure.
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << t << "\nin:\n" << out;
    at = found + t.size();
  }
}


// Two areas on drive D: with their files, files.bbs and the report naming them.
class ArchiveRun : public testing::Test {
 protected:
  // The report names seven files, four in area 1 and three in area 2, and their contents lead to
  // different ends: a usable DIZ, one in a subdirectory, an adopt comment, no archive at all, an
  // encrypted one. Tests replace single files and count on the rest, so a change here shifts
  // totals such as "2 of 7".
  ArchiveRun() {
    tree.area(1, "D:\\AREA1", "AREA1");
    tree.area(2, "D:\\AREA2", "AREA2");
    // KEEP.ZIP stands in files.bbs but not in the report, and has no file on the drive: its line
    // must come through each rewrite unchanged.
    tree.put("AREA1/FILES.BBS", dos("GAME.ZIP     No description\n"
                                    "TOOL.ZIP     No description\n"
                                    "NOTES.TXT    No description\n"
                                    "DISKED.ARJ   No description\n"
                                    "KEEP.ZIP     A description of its own\n"));
    tree.put("AREA2/FILES.BBS", dos("GAME.ZIP     No description\n"
                                    "TEXT.ZIP     No description\n"
                                    "LOCKED.ZIP   No description\n"));
    // The file is in small letters on the host while the lists say GAME.ZIP, so the lookup has to
    // ignore case. Its DIZ holds what cleaning must deal with: colour codes, an indent, several
    // blanks in a row, a line break, and a 0x1A with data behind it that is not text. What remains
    // is one line, "SPACE GAME" between its blocks and "for two players".
    tree.put("AREA1/game.zip", archive_of({{"GAME.EXE", "MZ"},
                                           {"FILE_ID.DIZ", "\x1B[1;33m\xDB\xDB SPACE GAME \xDB\xDB\x1B[0m\r\n"
                                                           "  for two   players\r\n\x1ASAUCE00"}}));
    // A FILE_ID.DIZ below a directory of the archive does not count, so TOOL.ZIP stays without a
    // description until a list gives one.
    tree.put("AREA1/TOOL.ZIP", archive_of({{"TOOL.COM", "x"}, {"docs/FILE_ID.DIZ", "Not at the top"}}));
    tree.put("AREA1/NOTES.TXT", "Just notes\r\n");
    tree.put("AREA1/DISKED.ARJ", read_file(std::string(TEST_DATA_DIR) + "/DISKED.ARJ"));
    tree.put("AREA2/GAME.ZIP", archive_of({{"FILE_ID.DIZ", "No description"}}));  // an adopt comment
    // The content decides, not the extension: this one is reported as no archive.
    tree.put("AREA2/TEXT.ZIP", "A text file, named like a ZIP\r\n");
    tree.put("AREA2/LOCKED.ZIP", read_file(std::string(TEST_DATA_DIR) + "/LOCKED.ZIP"));
    // The box above a group of lines gives their area, which is how the two GAME.ZIP lines are
    // told apart.
    tree.put("UNDESC.TXT", dos("\n" + box(1, "Utilities") + "\n" + file_line("GAME.ZIP", "No description") +
                               file_line("TOOL.ZIP", "No description") + file_line("NOTES.TXT", "No description") +
                               file_line("DISKED.ARJ", "No description") + "\n" + box(2, "Games") + "\n" +
                               file_line("GAME.ZIP", "No description") + file_line("TEXT.ZIP", "No description") +
                               file_line("LOCKED.ZIP", "No description")));
    // DISKED.ARJ has a description in its archive as well, in other words, so the text in
    // files.bbs shows which source won. NOTES.TXT, TEXT.ZIP and LOCKED.ZIP are missing here and
    // stay undescribed even with the lists.
    tree.put("OTHER.LST", dos(file_line("GAME.ZIP", "Game from the list") + file_line("TOOL.ZIP", "Tool from the list") +
                              file_line("DISKED.ARJ", "Disk editor from the list")));
    // A test that changes tree.areas later has to assign it here again, as
    // MissingFilesAndAreasWithoutDirectory does.
    run.sys.files_ra = tree.areas;
    run.journal = JournalFile{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"};
    run.cfg.OUTfile = "D:\\UNDESC.TXT";
    run.cfg.ADOPT = {"No description"};
    // Naming a list does not make the run search it: that takes opts.fromlist, which a test sets
    // for itself.
    run.cfg.INLIST = {"D:\\OTHER.LST"};
    run.opts.archives = true;
  }

  // Runs the mode once and keeps its console text in `out`, replacing that of the run before. The
  // exit code is 1 when something was written to a files.bbs and 0 when not. A test may call this
  // several times, but the tree and the configuration carry over: files.bbs then holds the adopted
  // descriptions, so it must be put back to "No description" before the next run can adopt again.
  int run_mode() {
    CapturedConsole console;
    int code = run_foreign_list_mode(run);
    out = console.out();
    return code;
  }

  AreaTree tree;
  TarnelerRun run;
  std::string out;
};

// The archives describe area 1's GAME.ZIP and DISKED.ARJ, which makes 2 of 7. The list then serves
// the two it knows among the five left, TOOL.ZIP and area 2's GAME.ZIP, hence " Found 2".
TEST_F(ArchiveRun, TheArchivesFirstThenTheListsForWhatIsLeft) {
  run.opts.fromlist = true;
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("GAME.ZIP     \xDB\xDB SPACE GAME \xDB\xDB for two players\n"
                                             "TOOL.ZIP     Tool from the list\n"
                                             "NOTES.TXT    No description\n"
                                             "DISKED.ARJ   Disk editor for DOS sectors and FATs\n"
                                             "KEEP.ZIP     A description of its own\n"));
  // Area 2's GAME.ZIP says only an adopt comment: the list's line, passed on by
  // area 1's GAME.ZIP, which has its description from its archive.
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("GAME.ZIP     Game from the list\n"
                                             "TEXT.ZIP     No description\n"
                                             "LOCKED.ZIP   No description\n"));
  in_order(out, {"\nWorking from the descriptions inside the files\nWorking from foreign list(s)"
                 "\nI hope I'll find some entrys for D:\\Undesc.Txt\nReading D:\\Undesc.Txt\n",
                 " Found 7", "\nLooking for FILE_ID.DIZ and DESC.SDI in the files\n",
                 "\nFile D:\\Area2\\Text.Zip of area 2 is not an archive",
                 "\nFile D:\\Area2\\Locked.Zip of area 2 is encrypted - its description cannot be read",
                 "\nDescriptions found in 2 of 7 files", "\nSearching in list D:\\Other.Lst\n", " Found 2",
                 "\nReading D:\\Area1\\Files.Bbs", "\nReading D:\\Area2\\Files.Bbs", "\nprocess complete\n"});
  EXPECT_TRUE(holds(out, "\nFile D:\\Area1\\Notes.Txt of area 1 is not an archive")) << out;
}

// What the engine looked into, left and found comes back as records, in
// the order it happened, for the driver to word.
TEST_F(ArchiveRun, EachFileLookedIntoGivesItsRecords) {
  // The entries are made by hand, without a report, and area 2 comes before area 1: the records
  // must follow the order of the entries, not that of the areas.
  EntryList work;
  for (const auto& [area, name] : std::vector<std::pair<int, std::string>>{
           {2, "TEXT.ZIP"}, {2, "LOCKED.ZIP"}, {1, "GAME.ZIP"}, {1, "NOTES.TXT"}})
  {
    file_entry& entry = work.emplace_back();
    entry.area = std::int16_t(area);
    entry.name = name;
  }
  RecordedOutcomes outcomes;
  // The fields left out keep their defaults. With no form set, each DIZ would become one joined
  // line. Of the four files only GAME.ZIP gives a description, so the result is 1.
  EXPECT_EQ(adopt_from_archives(work, tree.areas, ArchiveSearch{{"No description"}, 254, std::nullopt}, outcomes), 1u);
  auto unread = [](OutcomeReason why, std::int16_t area) {
    return OutcomeRecord{.kind = OutcomeKind::ArchiveNotRead, .reason = why, .area = area};
  };
  // Each file is counted before it is opened, so its FileCounted stands in front of what became of
  // it. The found count runs apart from that: the third file gives the first adoption.
  const std::vector<OutcomeRecord> want = {
      {.kind = OutcomeKind::LookingIntoArchives},
      {.kind = OutcomeKind::FileCounted, .count = 1},
      unread(OutcomeReason::NotAnArchive, 2),
      {.kind = OutcomeKind::FileCounted, .count = 2},
      unread(OutcomeReason::ArchiveEncrypted, 2),
      {.kind = OutcomeKind::FileCounted, .count = 3},
      {.kind = OutcomeKind::FoundCounted, .count = 1},
      {.kind = OutcomeKind::FileCounted, .count = 4},
      unread(OutcomeReason::NotAnArchive, 1),
      {.kind = OutcomeKind::ArchivesLookedInto, .count = 1, .of = 4},
  };
  std::vector<OutcomeRecord> got = outcomes.records;
  std::vector<std::string> paths;
  // Paths are taken out and compared by themselves, in the form the sysop sees; the expected
  // records above carry none. Only the three files that could not be read have one here, since an
  // adoption that was not cut gives just a count.
  for (OutcomeRecord& r : got) {
    if (!r.path.empty()) paths.push_back(shown(r.path));
    r.path.clear();
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(paths, (std::vector<std::string>{"D:\\Area2\\Text.Zip", "D:\\Area2\\Locked.Zip", "D:\\Area1\\Notes.Txt"}));
}

// A DIZ is code page 437: the board in another set gets it converted, a
// character that set lacks written as '?' and said so.
TEST_F(ArchiveRun, DizTextIsPutIntoTheBoardsSet) {
  // In code page 437 0x94, 0x81 and 0xAB are o umlaut, u umlaut and one half. Latin-1 has all
  // three, at other values, so this text converts without loss. The four blocks 0xDB of area 1's
  // DIZ have no place there and become the 4 characters of the note.
  tree.put("AREA2/GAME.ZIP", archive_of({{"FILE_ID.DIZ", "Sch\x94nes Spiel f\x81r \xAB Euro"}}));
  struct Case {
    Charset board;
    std::string game1, game2, note;
  } cases[] = {
      {Charset::Utf8, "\u2588\u2588 SPACE GAME \u2588\u2588 for two players", "Sch\u00F6nes Spiel f\u00FCr \u00BD Euro", ""},
      {Charset::Latin1, "?? SPACE GAME ?? for two players", "Sch\xF6nes Spiel f\xFCr \xBD Euro",
       " (4 characters not in LATIN-1 written as '?')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(charset_name(c.board));
    // The round before has described these lines, and a line with a description of its own would
    // be left as it is.
    tree.put("AREA1/FILES.BBS", dos("GAME.ZIP     No description\n"));
    tree.put("AREA2/FILES.BBS", dos("GAME.ZIP     No description\n"));
    run.cfg.charset = c.board;
    ASSERT_EQ(run_mode(), 1) << out;
    // DISKED.ARJ of the report has no line here: it gets one.
    EXPECT_EQ(tree.get("AREA1/FILES.BBS"),
              dos("GAME.ZIP     " + c.game1 + "\nDISKED.ARJ   Disk editor for DOS sectors and FATs\n"));
    EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("GAME.ZIP     " + c.game2 + "\n"));
    // The line end right behind the note matters: where the note is empty, it shows that nothing
    // was said about lost characters.
    EXPECT_TRUE(holds(out, "\nArea 1 GAME.ZIP: No description -> " + c.game1 + c.note + "\n")) << out;
  }
}

// A DIZ written on a system in UTF-8, as real ones are: its characters, not
// its bytes, reach files.bbs, in the board's set. A DIZ in code page 437 is
// read as before.
TEST_F(ArchiveRun, AUtf8DizIsReadAsUtf8) {
  const std::string rule = "\u2500\u2500\u2500\u2500\u2500\u2500";
  // The 0xFF behind the 0x1A can never occur in UTF-8. The DIZ must be taken for UTF-8 all the
  // same, so the bytes after the end of the text may not count in that decision.
  tree.put("AREA2/GAME.ZIP",
           archive_of({{"FILE_ID.DIZ", rule + "\r\n  Sch\u00F6nes Spiel \u00B7 f\u00FCr zwei\r\n" + rule +
                                           "\r\n\x1ASAUCE00\xFF\x01"}}));
  // A lone 0x94 between letters is not valid UTF-8, so this DIZ is read in the DOS code page. 0xFA
  // is the middle dot there and 0xC4 the horizontal line, the same characters as in the other DIZ.
  tree.put("AREA2/TEXT.ZIP", archive_of({{"FILE_ID.DIZ", "Sch\x94nes Spiel \xFA f\x81r zwei \xC4\xC4"}}));
  // The rule of six line characters stands above and below the text, so Latin-1 loses 2 * 6 = 12
  // characters in GAME.ZIP, counted as characters although each takes three bytes in UTF-8. The
  // middle dot exists in Latin-1 and is kept.
  struct Case {
    Charset board;
    std::string game, text, note;
  } cases[] = {
      {Charset::CP437, "\xC4\xC4\xC4\xC4\xC4\xC4 Sch\x94nes Spiel \xFA f\x81r zwei \xC4\xC4\xC4\xC4\xC4\xC4",
       "Sch\x94nes Spiel \xFA f\x81r zwei \xC4\xC4", ""},
      {Charset::Utf8, rule + " Sch\u00F6nes Spiel \u00B7 f\u00FCr zwei " + rule,
       "Sch\u00F6nes Spiel \u00B7 f\u00FCr zwei \u2500\u2500", ""},
      {Charset::Latin1, "?????? Sch\xF6nes Spiel \xB7 f\xFCr zwei ??????", "Sch\xF6nes Spiel \xB7 f\xFCr zwei ??",
       " (12 characters not in LATIN-1 written as '?')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(charset_name(c.board));
    tree.put("AREA2/FILES.BBS", dos("GAME.ZIP     No description\nTEXT.ZIP     No description\n"));
    run.cfg.charset = c.board;
    ASSERT_EQ(run_mode(), 1) << out;
    EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("GAME.ZIP     " + c.game + "\nTEXT.ZIP     " + c.text + "\n"));
    EXPECT_TRUE(holds(out, "\nArea 2 GAME.ZIP: No description -> ")) << out;
    EXPECT_TRUE(holds(out, c.note + "\n")) << out;
  }
  // Under a form, line by line: each line in the board's set, its indent kept.
  tree.put("AREA2/FILES.BBS", dos("GAME.ZIP     No description\nTEXT.ZIP     No description\n"));
  run.cfg.charset = Charset::CP437;
  // Further lines begin at column 13, under the first description: "GAME.ZIP" and five blanks make
  // 13. The two blanks in front of the text are the DIZ's own indent, which the joined form above
  // folds into one.
  run.cfg.continuation_form = ContinuationForm{13, 0};
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"),
            dos("GAME.ZIP     \xC4\xC4\xC4\xC4\xC4\xC4\n" + std::string(13, ' ') + "  Sch\x94nes Spiel \xFA f\x81r zwei\n" +
                std::string(13, ' ') + "\xC4\xC4\xC4\xC4\xC4\xC4\nTEXT.ZIP     Sch\x94nes Spiel \xFA f\x81r zwei \xC4\xC4\n"));
  tree.put("AREA2/FILES.BBS", dos("GAME.ZIP     No description\nTEXT.ZIP     No description\n"));
  // The indent counts towards the width: two blanks and the seven letters of the first word are
  // exactly 9, so the next word is dropped. The rule is 18 bytes in the DIZ but 6 characters, and
  // stays whole.
  run.cfg.DIZwidth = 9;
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"),
            dos("GAME.ZIP     \xC4\xC4\xC4\xC4\xC4\xC4\n" + std::string(13, ' ') + "  Sch\x94nes\n" + std::string(13, ' ') +
                "\xC4\xC4\xC4\xC4\xC4\xC4\nTEXT.ZIP     Sch\x94nes\n"));
  // DizWidth counts characters, never bytes of one.
  tree.put("AREA2/FILES.BBS", dos("GAME.ZIP     No description\nTEXT.ZIP     No description\n"));
  // Back to one joined line, as the form would otherwise stay set from the runs above. The rule
  // takes 6 of the 8 characters, and the next word no longer fits. Counted in bytes, the cut would
  // fall inside the third line character.
  run.cfg.continuation_form = {};
  run.cfg.DIZwidth = 8;
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("GAME.ZIP     \xC4\xC4\xC4\xC4\xC4\xC4\nTEXT.ZIP     Sch\x94nes\n"));
}

// Editors on other systems put a byte order mark in front of a UTF-8 text.
TEST_F(ArchiveRun, AByteOrderMarkIsNoTextOfTheDiz) {
  // The letter after 0xBF must not be a hexadecimal digit, or the compiler would read it as part
  // of the escape; G is none.
  tree.put("AREA2/GAME.ZIP", archive_of({{"FILE_ID.DIZ", "\xEF\xBB\xBFGame 1.0\r\n"}}));
  tree.put("AREA2/TEXT.ZIP", archive_of({{"FILE_ID.DIZ", "\xEF\xBB\xBF\u2500 Text \u2500\r\n"}}));
  tree.put("AREA2/FILES.BBS", dos("GAME.ZIP     No description\nTEXT.ZIP     No description\n"));
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("GAME.ZIP     Game 1.0\nTEXT.ZIP     \xC4 Text \xC4\n"));
  // A mark kept as text would turn up here, since code page 437 has no character for it and the
  // run would report it as replaced.
  EXPECT_FALSE(holds(out, "not in CP437")) << out;
}

// What was typed since the report stays; with nothing else to write, exit code 0.
TEST_F(ArchiveRun, DescriptionsTypedSinceTheReportStay) {
  // With no directory to search, an arj program installed on the test machine is not found, and
  // the result is the same everywhere.
  ScopedEnv path("PATH", "/nonexistent");
  const std::string typed = dos("GAME.ZIP     Typed by the sysop\n"
                                "TOOL.ZIP     No description\n"
                                "NOTES.TXT    No description\n"
                                "DISKED.ARJ   No description\n"
                                "KEEP.ZIP     A description of its own\n");
  tree.put("AREA1/FILES.BBS", typed);
  // Area 2 can add nothing: its GAME.ZIP carries only an adopt comment, TEXT.ZIP is no archive and
  // LOCKED.ZIP is encrypted. The one description adopted is that of area 1's GAME.ZIP, and the
  // sysop's line there wins over it, so nothing is left to write.
  tree.put("AREA2/FILES.BBS", dos("TEXT.ZIP     No description\n"));
  // An ARJ that only the arj program could read: nothing else to adopt.
  tree.put("AREA1/DISKED.ARJ", read_file(std::string(TEST_DATA_DIR) + "/ARJ_M7.ARJ"));
  ASSERT_EQ(run_mode(), 0) << out;
  EXPECT_TRUE(holds(out, "\nArea 1 GAME.ZIP: described since the report - left as it is")) << out;
  EXPECT_FALSE(holds(out, "Saving")) << out;
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), typed);
}

TEST_F(ArchiveRun, AloneWithoutTheArjProgram) {
  ScopedEnv path("PATH", "/nonexistent");
  // Both descriptions are cut at a word within 20 characters. The game's, up to and including
  // "for", is exactly 20 long, so the limit itself still fits. "Disk editor for DOS" has 19, and "
  // sectors" would go beyond.
  run.cfg.DIZwidth = 20;
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("GAME.ZIP     \xDB\xDB SPACE GAME \xDB\xDB for\n"
                                             "TOOL.ZIP     No description\n"
                                             "NOTES.TXT    No description\n"
                                             "DISKED.ARJ   Disk editor for DOS\n"
                                             "KEEP.ZIP     A description of its own\n"));
  // DISKED.ARJ is read without the program, so nothing may ask for it.
  EXPECT_FALSE(holds(out, "install arj")) << out;
  EXPECT_FALSE(holds(out, "Working from foreign list(s)")) << out;
  EXPECT_FALSE(holds(out, "Searching in list")) << out;  // FromList is for -F
  EXPECT_TRUE(holds(out, "\nFile D:\\Area1\\Notes.Txt of area 1 is not an archive")) << out;
  EXPECT_TRUE(holds(out, "\nDescriptions found in 2 of 7 files")) << out;
}

// An ARJ that needs the missing program is left as it was and costs only its own description: area
// 1's GAME.ZIP is still adopted, so the exit code is 1 and the total 1 of 7.
TEST_F(ArchiveRun, AnArjOnlyTheArjProgramReadsWithoutIt) {
  ScopedEnv path("PATH", "/nonexistent");
  tree.put("AREA1/DISKED.ARJ", read_file(std::string(TEST_DATA_DIR) + "/ARJ_M7.ARJ"));  // an unknown method
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_TRUE(holds(tree.get("AREA1/FILES.BBS"), "DISKED.ARJ   No description\r\n"));
  const std::string arj = "\nCannot read ARJ archives - install arj";
  ASSERT_TRUE(holds(out, arj)) << out;
  // First and last position are the same only when the text occurs once.
  EXPECT_EQ(out.find(arj), out.rfind(arj)) << "once for the one ARJ file";
  EXPECT_TRUE(holds(out, "\nDescriptions found in 1 of 7 files")) << out;
  EXPECT_FALSE(holds(out, "Area2\\Files.Bbs")) << out;  // nothing adopted there: not touched
}

TEST_F(ArchiveRun, FilesOfOneNameInTwoAreasEachGiveTheirOwn) {
  // desc.sdi is the other accepted name, here in small letters. Both areas have a GAME.ZIP, so a
  // description kept by file name alone would give one of them the wrong text.
  tree.put("AREA2/GAME.ZIP", archive_of({{"desc.sdi", "The other game"}}));
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_TRUE(holds(tree.get("AREA1/FILES.BBS"), "GAME.ZIP     \xDB\xDB SPACE GAME \xDB\xDB for two players\r\n"));
  EXPECT_TRUE(holds(tree.get("AREA2/FILES.BBS"), "GAME.ZIP     The other game\r\n"));
}

TEST_F(ArchiveRun, NothingToAdopt) {
  // Taking away the two readable descriptions, this one and that of DISKED.ARJ, leaves nothing for
  // any of the seven files.
  tree.put("AREA1/game.zip", archive_of({{"FILE_ID.DIZ", "\x1B[0m \r\n"}}));  // empty once cleaned
  tree.put("AREA1/DISKED.ARJ", "");
  const std::string area1 = tree.get("AREA1/FILES.BBS");
  ASSERT_EQ(run_mode(), 0) << out;
  EXPECT_TRUE(holds(out, "\nDescriptions found in 0 of 7 files\nNothing found in the files")) << out;
  EXPECT_TRUE(holds(out, "\nFile D:\\Area1\\Disked.Arj of area 1 is not an archive")) << out;
  // With nothing adopted, no files.bbs is even read, so its name appears nowhere in the output.
  EXPECT_FALSE(holds(out, "Files.Bbs")) << out;
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), area1);
}

// A DIZ with nothing to show is named, so that the sysop need not wonder;
// one longer than DizWidth is cut at a word, and said.
TEST_F(ArchiveRun, AnEmptyDizIsNamedAndALongOneCutAndSaid) {
  ScopedEnv path("PATH", "/nonexistent");
  // Three ways to be empty: no bytes at all, only blanks of several kinds, and only control
  // characters and a colour code. Each must be named, and none may end up as a blank description.
  tree.put("AREA1/game.zip", archive_of({{"FILE_ID.DIZ", ""}}));
  tree.put("AREA1/TOOL.ZIP", archive_of({{"FILE_ID.DIZ", " \r\n\t\xFF \r\n"}}));
  tree.put("AREA2/GAME.ZIP", archive_of({{"FILE_ID.DIZ", "\x01\x02\x1B[0m\x7F\x1A"}}));
  tree.put("AREA2/TEXT.ZIP", archive_of({{"FILE_ID.DIZ", "Short enough"}}));  // not cut: not said
  run.cfg.DIZwidth = 20;
  ASSERT_EQ(run_mode(), 1) << out;
  for (const char* file : {"D:\\Area1\\Game.Zip of area 1", "D:\\Area1\\Tool.Zip of area 1",
                           "D:\\Area2\\Game.Zip of area 2"})
    EXPECT_TRUE(holds(out, std::string("\nFile ") + file + " holds an empty FILE_ID.DIZ\n")) << file << "\n" << out;
  EXPECT_TRUE(holds(out, "\nFile D:\\Area1\\Disked.Arj of area 1 holds a description longer than 20 characters"
                         " - cut at a word\n"))
      << out;
  // DISKED.ARJ is the only one cut: its text is longer than 20 characters, while "Short enough"
  // has 12. A second message would mean that a text that fits was reported.
  EXPECT_EQ(out.find("cut at a word"), out.rfind("cut at a word")) << out;
  EXPECT_TRUE(holds(tree.get("AREA1/FILES.BBS"), "DISKED.ARJ   Disk editor for DOS\r\n"));

  // Line by line, a cut further line is said as well; lines that fit are not.
  tree.put("AREA1/FILES.BBS", dos("GAME.ZIP     No description\n"));
  // The first line fits with 10 characters and the second is too long with 30, so the cut has to
  // be noticed beyond the first line. The whole DIZ gives one message, however many of its lines
  // are cut.
  tree.put("AREA1/game.zip", archive_of({{"FILE_ID.DIZ", "Short game\r\nA second line that is too long\r\n"}}));
  // Emptied because its own description could be cut too and would give a second message.
  tree.put("AREA1/DISKED.ARJ", "");
  tree.put("AREA2/TEXT.ZIP", archive_of({{"FILE_ID.DIZ", "Short\r\nlines\r\n"}}));
  run.cfg.continuation_form = ContinuationForm{13, 0};
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_TRUE(holds(out, "\nFile D:\\Area1\\Game.Zip of area 1 holds a description longer than 20 characters"
                         " - cut at a word\n"))
      << out;
  EXPECT_EQ(out.find("cut at a word"), out.rfind("cut at a word")) << out;
}

// A DIZ of 100 KB is read up to 64 KB, and named; its text cut to DizWidth.
TEST_F(ArchiveRun, ADizOfMoreThan64KBIsReadUpToThereAndNamed) {
  std::string words;
  while (words.size() < (100 << 10)) words += "word ";
  // 20480 times five characters make 102400 bytes, well above the limit of 65536.
  tree.put("AREA1/game.zip", archive_of({{"FILE_ID.DIZ", words}}));
  // One byte below the limit. A DIZ of exactly 64 KB would be named as well, because reading stops
  // there and it cannot be told from a longer one.
  tree.put("AREA2/GAME.ZIP", archive_of({{"FILE_ID.DIZ", words.substr(0, (64 << 10) - 1)}}));  // within
  // Three words and two blanks are exactly 14 characters.
  run.cfg.DIZwidth = 14;
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_TRUE(holds(out, "\nFile D:\\Area1\\Game.Zip of area 1 holds a FILE_ID.DIZ of 64 KB or more"
                         " - only its first 64 KB read\n"))
      << out;
  EXPECT_FALSE(holds(out, "Area2\\Game.Zip of area 2 holds a FILE_ID.DIZ of")) << out;
  EXPECT_TRUE(holds(tree.get("AREA1/FILES.BBS"), "GAME.ZIP     word word word\r\n"));
}

TEST_F(ArchiveRun, MissingFilesAndAreasWithoutDirectory) {
  // The directories are counted from 0 and the areas from 1, so this is area 2.
  tree.areas.dirs[1].clear();
  run.sys.files_ra = tree.areas;
  // The report still names TOOL.ZIP, as when a file was deleted after the report was written.
  // Neither this nor the area without a directory ends the run: area 1's GAME.ZIP is still
  // adopted, which gives exit code 1.
  std::remove(tree.host("AREA1/TOOL.ZIP").c_str());
  ASSERT_EQ(run_mode(), 1) << out;
  EXPECT_TRUE(holds(out, "\nFile D:\\Area1\\Tool.Zip of area 1 not found")) << out;
  EXPECT_TRUE(holds(out, "\nArea 2 has no directory - GAME.ZIP not looked into")) << out;
}

#endif  // TARNEL_HAVE_LIBARCHIVE

// Stands outside the #ifdef so that it is compiled in both builds, and skips itself where archives
// can be read.
TEST(ArchiveRunBuild, WithoutLibarchiveItSaysSoAndEnds) {
  if (archive_support_built()) GTEST_SKIP() << "this build reads archives";
  // No areas, report or journal are set up: the run has to end with this message before it needs
  // them.
  TarnelerRun run;
  run.opts.archives = true;
  CapturedConsole console;
  try {
    run_foreign_list_mode(run);
    // Reached only when the call returns; a Fatal with another text fails in the comparison below.
    ADD_FAILURE() << "must end the run";
  } catch (const Fatal& f) {
    EXPECT_EQ(f.text, "\nThis tarneler was built without libarchive - --archives cannot read archives\n");
  }
}

}  // namespace
