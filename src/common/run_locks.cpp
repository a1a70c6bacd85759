// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/run_locks.h"

#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/dos_path.h"

namespace {

constexpr std::string_view kReportLock = "TARNEL.LCK";

// The index just past the last separator, or 0 for a bare name. The colon counts too, so
// "C:REPORT.TXT" gives 2.
std::size_t name_start(std::string_view path) {
  std::size_t sep = path.find_last_of("\\/:");
  return sep == std::string_view::npos ? 0 : sep + 1;
}

}  // namespace

// The separator stays with the directory: "C:\OUT\A.TXT" gives "C:\OUT\TARNEL.LCK".
std::string report_lock_path(std::string_view OUTfile) {
  return std::string(OUTfile.substr(0, name_start(OUTfile))) + std::string(kReportLock);
}

// Compares the name alone, in any case, because the lock lies in the report's own directory.
bool is_report_lock(std::string_view OUTfile) {
  return equal_ignoring_case(OUTfile.substr(name_start(OUTfile)), kReportLock);
}

bool take_run_lock(host::RunLock& lock, const std::string& path, std::string_view holder,
                   const std::string& working_on) {
  const std::string shown = shown_path(path);
  const int seconds = host::lock_wait_seconds();
  auto say_waiting = [&] { sayf("\nWaiting up to %d seconds for the lock file %s", seconds, shown.c_str()); };
  if (lock.acquire_waiting(host::resolve(path), seconds, say_waiting)) return true;
  // Tells a lock still held after the wait from a file that cannot be locked. The holder is
  // printed with its length, as a string_view need not end in a zero byte.
  if (lock.busy())
    fail(format("\nAnother %.*s is working on %s - try later", int(holder.size()), holder.data(), working_on.c_str()));
  return false;
}
