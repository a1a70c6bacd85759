// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/base_wait.h"

#include "common/console.h"
#include "common/fatal.h"
#include "host/run_lock.h"

namespace {

// A cron log shows the wait once, however many changes meet it.
bool said = false;

}  // namespace

void forget_base_waits() { said = false; }

base::Status change_when_free(const std::string& shown, const std::function<base::Status(int wait_seconds)>& change) {
  base::Status s = change(0);
  if (s.outcome != base::Outcome::in_use) return s;
  const int seconds = host::lock_wait_seconds();
  if (!said) sayf("\nWaiting up to %d seconds for the message base %s", seconds, shown.c_str());
  said = true;
  s = change(seconds);
  if (s.outcome == base::Outcome::in_use) fail(format("\nThe message base %s is in use - try later", shown.c_str()));
  return s;
}
