#include "common/fatal.h"
#include "tarneler/run.h"

// Placeholder until foreign list mode lands.
int run_foreign_list_mode(TarnelerRun&) { fail("\nForeign list mode is not built yet\n"); }
