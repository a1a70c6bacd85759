// tarnel: reports the board's undescribed files to the sysop.
#include <ctime>
#include <exception>
#include <new>

#include "common/banner.h"
#include "common/console.h"
#include "common/fatal.h"
#include "host/signals.h"
#include "tarnel/driver.h"

int main(int argc, char** argv) {
  host::keep_running_when_writes_fail();
  int code;
  try {
    code = run_tarnel(argc, argv, std::time(nullptr));
  } catch (const Fatal& f) {
    say(f.text);
    code = 2;
  } catch (const std::bad_alloc&) {
    say("\nCannot allocate Memory\n");
    code = 2;
  } catch (const std::exception& e) {
    sayf("\nInternal error: %s\n", e.what());  // not expected; the cursor still comes back
    code = 2;
  }
  showcur();
  flush_console();
  return code;
}
