// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/banner.h"

#include <exception>
#include <new>

#include "common/console.h"
#include "common/fatal.h"
#include "common/version.h"
#include "host/signals.h"
#include "host/terminal.h"

namespace {

constexpr const char* kAuthorCredit = "by the Tarnel authors";

// The title window: one inside row of 76 columns, rows 1 to 3 and columns 1
// to 78 of the screen, double-line frame in light cyan, title in light green.
constexpr int kTop = 1, kLeft = 1, kBottom = 3, kRight = 78;
constexpr int kDoubleLine = 1, kFrameAttr = 0x0B, kTitleAttr = 0x0A;

bool cursor_hidden = false;  // by hidecur, until showcur

}  // namespace

std::string banner_title(Program program) {
  std::string title = program == Program::Tarneler ? format("   Tarnel - MSG Reader %s       ", VERSION)
                                                   : format("   Tarnel %s                    ", VERSION);
  return title + kAuthorCredit;
}

void header(Program program) {
  host::videoinit();
  host::cclrscrn(0);
  host::wopen(kTop, kLeft, kBottom, kRight, kDoubleLine, kFrameAttr, kTitleAttr);
  host::wputs(banner_title(program));
  // Below the window: the output goes on at the left edge of row 5.
  say("\n\n\n");
}

void end_str(Program program) {
  say(program == Program::Tarneler ? "\n\n" : "\n\n\n\n");
  sayf("\tTarnel %s, written by the Tarnel authors.\n", VERSION);
  say("\tThank you for using it.\n\n");
}

void hidecur() {
  host::hidecur();
  cursor_hidden = true;
}

void showcur() {
  host::showcur();
  cursor_hidden = false;
}

int end_run(Program program, std::string_view last_message, int code) {
  if (cursor_hidden) showcur();
  say(last_message);
  end_str(program);
  return code;
}

int run_program(Program program, const std::function<int()>& run) {
  host::keep_running_when_writes_fail();
  int code = 2;
  bool failed = true;
  try {
    code = run();
    failed = false;
  } catch (const Fatal& f) {
    say(f.text);
    // The last line of a failed run is a whole line, also in a log that lines are appended to.
    if (!f.text.ends_with('\n')) say("\n");
  } catch (const std::bad_alloc&) {
    say(kOutOfMemory);
  } catch (const std::exception& e) {
    sayf("\nInternal error: %s\n", e.what());  // not expected; the cursor still comes back
  }
  // tarnel has always given the cursor back at every end, an orderly one too.
  if (failed || program == Program::Tarnel) showcur();
  flush_console();
  return code;
}
