// Applying the work list to the areas' files.bbs and to the files on disk.
#pragma once

#include <string>

#include "common/system_files.h"
#include "tarneler/file_entry.h"

// Walks the work list in runs of one area: new descriptions replace lines,
// deleted and moved files lose theirs; moved files are moved on disk and
// copied into `moved`.
void process_files_bbs(EntryList& work, const AreaTable& areas, EntryList& moved);

// Appends the lines of the moved files to their target areas' files.bbs.
void update_files_bbs(const EntryList& moved, const AreaTable& areas);
