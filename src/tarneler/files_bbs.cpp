#include "tarneler/files_bbs.h"

#include "common/fatal.h"

// Placeholder until the files.bbs rewriting lands.
void process_files_bbs(EntryList&, const AreaTable&, EntryList&) { fail("\nfiles.bbs rewriting is not built yet\n"); }
void update_files_bbs(const EntryList&, const AreaTable&) { fail("\nfiles.bbs rewriting is not built yet\n"); }
