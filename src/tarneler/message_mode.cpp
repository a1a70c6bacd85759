#include "common/fatal.h"
#include "tarneler/run.h"

// Placeholder until message mode lands.
int run_message_mode(TarnelerRun&) { fail("\nMessage mode is not built yet\n"); }
