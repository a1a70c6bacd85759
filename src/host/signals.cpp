// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/signals.h"

#include <errno.h>
#include <signal.h>

#include <atomic>
#include <iterator>

namespace host {
namespace {

// Runs registered actions when SIGINT, SIGTERM or SIGHUP arrives, then lets that signal end the
// program. The first registration installs the handler, which walks the shared action table.
// Separately, SIGPIPE and SIGXFSZ can be ignored so that writes fail with an error instead.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kMaxActions = 8;
EndingAction actions[kMaxActions];
std::atomic<int> action_count{0};
bool installed = false;

void run_actions_and_end(int sig) {
  int saved_errno = errno;
  for (int i = 0; i < action_count.load(); ++i) actions[i]();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  // The signal is blocked while its handler runs, so this one stays pending and ends the process
  // when the handler returns.
  raise(sig);
  errno = saved_errno;
}

void install() {
  if (installed) return;
  installed = true;
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) continue;
    // A signal the caller ignores (nohup, a background job) stays ignored.
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    act.sa_handler = run_actions_and_end;
    sigemptyset(&act.sa_mask);
    for (int s : kEndingSignals) sigaddset(&act.sa_mask, s);
    sigaction(sig, &act, nullptr);
  }
}

}  // namespace

void keep_running_when_writes_fail() {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

void at_ending_signal(EndingAction action) {
  int n = action_count.load();
  for (int i = 0; i < n; ++i)
    if (actions[i] == action) return;
  if (n == kMaxActions) return;
  actions[n] = action;
  // Raised only after the slot is filled, so a handler interrupting here never calls an empty one.
  action_count.store(n + 1);
  install();
}

}  // namespace host
