// SPDX-License-Identifier: GPL-2.0-or-later
// The board that the apply engine's tests start from: two areas with their
// files.bbs and files, an area without its directory and one whose directory
// is a link to another's; and a journal as older tarnelers wrote it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "area_tree_fixture.h"
#include "captured_console.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/outcome_console.h"

class WorkPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.area(1, "D:\\AREA1", "AREA1");
    tree.area(2, "D:\\AREA2", "AREA2");
    tree.area(3, "D:\\Area1");  // area 1's directory once more
    tree.area(6, "D:\\MISSING");
    tree.area(7, "D:\\LINKED");  // a link to area 1's directory
    std::filesystem::create_directory_symlink(tree.host("AREA1"), tree.host("LINKED"));
    board();
  }

  // The board every test starts from.
  void board() {
    for (const char* dir : {"AREA1", "AREA2"}) {
      std::filesystem::remove_all(tree.host(dir));
      make_dirs(tree.host(dir));
    }
    tree.put("AREA1/FILES.BBS", dos("OK.ZIP     old\nGAME.ZIP   [12]  A game\nTOOL.ZIP   A tool\nOLD.ZIP    Old\n"));
    tree.put("AREA2/FILES.BBS", dos("OTHER.ZIP  other\n"));
    for (const char* f : {"OK.ZIP", "GAME.ZIP", "TOOL.ZIP", "OLD.ZIP"}) tree.put(std::string("AREA1/") + f, f);
    tree.put("AREA2/OTHER.ZIP", "OTHER.ZIP");
  }

  // The records go to the console in the drivers' words, where the tests
  // that read the console find them; a test of records gives its own sink.
  ApplyContext how(bool dry_run = false) const {
    ApplyContext context{journal(), "the reply", "", false, dry_run, {}};
    context.outcomes = &words;
    return context;
  }
  JournalFile journal() const { return JournalFile{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"}; }

  std::string apply(const EntryList& work, bool dry_run = false) {
    CapturedConsole console;
    process_files_bbs(work, tree.areas, how(dry_run));
    EXPECT_FALSE(tree.has("TARNELER.JNL"));
    return console.out();
  }

  // Every file of the board and its bytes, by its path below the root.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree.root())) {
      if (e.is_directory()) continue;
      files[std::filesystem::relative(e.path(), tree.root()).string()] = read_file(e.path().string());
    }
    return files;
  }

  AreaTree tree;
  mutable ConsoleOutcomes words;
};

// A journal as older tarnelers wrote it: each files.bbs whole, the steps
// without what they carry (kind 1) or with continuation lines (kind 2), no
// checksum.
inline std::string old_journal_text(const Plan& plan, bool with_further) {
  auto field = [](std::string& out, const std::string& t) { out += std::to_string(t.size()) + ":" + t + " "; };
  auto number = [](std::string& out, long long n) { out += std::to_string(n) + " "; };
  std::string out = with_further ? "TARNELER JOURNAL 2\n" : "TARNELER JOURNAL 1\n";
  out += "unit ";
  field(out, plan.what);
  field(out, plan.reply);
  number(out, plan.kill_reply);
  number(out, (long long)plan.lists.size());
  number(out, (long long)plan.steps.size());
  out += "\n";
  for (const PlannedList& list : plan.lists) {
    // Such a journal held each files.bbs whole, as it was when planned.
    std::vector<std::string> lines;
    FileLines in;
    std::string_view line;
    if (list.existed && in.open(list.host_path))
      while (in.next(line)) lines.emplace_back(line);
    out += "list ";
    field(out, list.path);
    field(out, list.host_path);
    number(out, list.existed);
    number(out, (long long)lines.size());
    out += "\n";
    for (const std::string& text : lines) field(out, text);
    out += "\n";
  }
  for (const PlanStep& st : plan.steps) {
    out += "step ";
    out += char(st.kind);
    out += " ";
    for (long long n : {(long long)st.failed, (long long)st.same_spelling, (long long)st.area, (long long)st.move_to,
                        (long long)st.list, (long long)st.target_list})
      number(out, n);
    field(out, st.name);
    for (const CompactText* f : {&st.description, &st.source, &st.target, &st.shown_source, &st.shown_target})
      field(out, std::string(*f));
    if (with_further) {
      number(out, (long long)st.further.size());
      for (const std::string& line : st.further) field(out, line);
    }
    out += "\n";
  }
  return out + "end\n";
}
