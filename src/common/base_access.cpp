// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/base_access.h"

#include "common/console.h"
#include "common/fatal.h"
#include "host/run_lock.h"

base::Status change_base_waiting(const std::string& shown_base,
                                 const std::function<base::Status(int wait_seconds)>& change) {
  base::Status s = change(0);
  if (s.outcome != base::Outcome::InUse) return s;
  const int seconds = host::lock_wait_seconds();
  // Said before the wait, so that a sysop watching a stalled run sees why.
  sayf("\nWaiting up to %d seconds for the message base %s", seconds, shown_base.c_str());
  return seconds > 0 ? change(seconds) : s;
}

std::string base_failure_line(const std::string& shown_base, const base::Status& status) {
  const char* base = shown_base.c_str();
  const std::string why = status.text();
  switch (status.outcome) {
    case base::Outcome::Ok: return "";
    case base::Outcome::InUse: return format("\nThe message base %s is in use - try later", base);
    // Every check runs before the first write: a base that fails one is left as it is.
    case base::Outcome::Broken:
      return format("\nThe message base %s is broken - %s; nothing in it was changed", base, why.c_str());
    case base::Outcome::Missing: return format("\nThe message base %s is not there - %s", base, why.c_str());
    case base::Outcome::Gone:
      return format("\nThe message base %s no longer holds the message - %s", base, why.c_str());
    case base::Outcome::Failed: break;
  }
  return format("\nThe message base %s could not be changed - %s", base, why.c_str());
}

void refuse_base(const std::string& shown_base, const base::Status& status) {
  fail(base_failure_line(shown_base, status));
}
