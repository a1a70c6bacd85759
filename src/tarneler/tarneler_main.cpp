// tarneler: applies the sysop's replies and other systems' file lists to the board.
#include <exception>
#include <new>

#include "common/banner.h"
#include "common/console.h"
#include "common/fatal.h"
#include "host/signals.h"
#include "tarneler/driver.h"

int main(int argc, char** argv) {
  host::keep_running_when_writes_fail();
  TarnelerRun run;
  bool failed = false;
  int code = 0;
  try {
    code = run_tarneler(run, argc, argv);
  } catch (const Fatal& f) {
    say(f.text);
    failed = true;
  } catch (const std::bad_alloc&) {
    say("\nOut of memory - cannot allocate!\n");
    failed = true;
  } catch (const std::exception& e) {
    // Not expected; still an orderly end that gives the cursor back.
    sayf("\nInternal error: %s\n", e.what());
    failed = true;
  }
  if (failed) {
    showcur();
    code = 2;
  }
  flush_console();
  return code;
}
