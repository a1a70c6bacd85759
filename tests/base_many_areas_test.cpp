// SPDX-License-Identifier: GPL-2.0-or-later
// A reply in a message base to a board of many areas side by side is one
// unit of work: the areas' parent is read once for it.
#include <gtest/gtest.h>

#include <string>

#include "base_board.h"
#include "host/dir_reads.h"

namespace {

constexpr int kAreas = 40;

// How often a run reads the areas' parent, on the board with areas 2 to 40
// beside area 1 (files/utils), spelled on disk otherwise than configured;
// with `answered` a reply answers each of them besides the board's own.
int reads_of_the_parent(bool answered) {
  BaseBoard board(BaseKind::Jam);
  std::string config = read_file(board.root() + "/tarnel.cfg");
  std::string text = " > Tarnel's report\n\n";
  for (int n = 2; n <= kAreas; ++n) {
    const std::string dir = board.root() + "/files/Area" + std::to_string(n);
    config += dos("Area " + std::to_string(n) + " " + board.root() + "/files/AREA" + std::to_string(n) + "\n");
    write_file(dir + "/files.bbs", dos("WAIT.ZIP     No description\n"));
    write_file(dir + "/wait.zip", "wait");
    text += box(n, "Area " + std::to_string(n)) + file_line("WAIT.ZIP", "No description") + "Waiting no more " +
            std::to_string(n) + "\n";
  }
  write_file(board.root() + "/tarnel.cfg", config);
  if (answered)
    board.append(BaseBoard::message("Sam Sysop", "Tarnel", "SECRET", {2, 2454, 100, 0}, "MSGID: 2:2454/101 5f000006",
                                    cr_lines(text)));
  host::CountDirectoryReads counted;
  std::string out;
  EXPECT_EQ(board.run(host::real_disk(), &out), 0) << out;
  for (int n = 2; n <= kAreas; ++n)
    EXPECT_EQ(read_file(board.root() + "/files/Area" + std::to_string(n) + "/files.bbs"),
              dos("WAIT.ZIP     " + (answered ? "Waiting no more " + std::to_string(n) : "No description") + "\n"))
        << n << out;
  return counted.reads().at(board.root() + "/files");
}

TEST(BaseManyAreas, AReplyOverEveryAreaReadsTheirParentOnce) {
  EXPECT_EQ(reads_of_the_parent(true), reads_of_the_parent(false) + 1);
}

}  // namespace
