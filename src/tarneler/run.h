// What one run of the reply processor holds from its start to its end.
#pragma once

#include "common/config.h"
#include "common/system_files.h"
#include "tarneler/file_entry.h"
#include "tarneler/options.h"

struct TarnelerRun {
  TarnelerOptions opts;
  Config cfg;
  SystemFiles sys;
  EntryList moved;  // the moved list of the whole run; update_files_bbs empties it as it writes
};

// Message mode: processes the sysop's replies; gives the exit code.
int run_message_mode(TarnelerRun& run);

// Foreign list mode: adopts descriptions from other systems' lists; gives the exit code.
int run_foreign_list_mode(TarnelerRun& run);
