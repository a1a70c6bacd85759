// SPDX-License-Identifier: GPL-2.0-or-later
// What one run of the reply processor holds from its start to its end.
#pragma once

#include <ctime>
#include <functional>

#include "common/config.h"
#include "common/system_files.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/options.h"

struct TarnelerRun {
  TarnelerOptions opts;
  Config cfg;
  SystemFiles sys;
  JournalFile journal;  // where a unit of work is kept while it is carried out
  std::size_t finished = 0;  // files.bbs written in finishing an interrupted run's unit
  bool passed_over = false;  // an area was passed over for the run: it ends with exit code 2
  NewListEnds new_lists;     // the files.bbs read so far: how one made anew ends its lines
  // The calendar time; a test sets its own clock.
  std::function<std::time_t()> now = [] { return std::time(nullptr); };
};

// Message mode: processes the sysop's replies; gives the exit code.
int run_message_mode(TarnelerRun& run);

// Foreign list mode: adopts descriptions from other systems' lists; gives the exit code.
int run_foreign_list_mode(TarnelerRun& run);
