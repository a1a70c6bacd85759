// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/durable_remove.h"

#include <errno.h>

#include "host/disk.h"

namespace host {

// An already missing name still gets its directory synced, since an earlier unlink may be
// unsynced.
bool remove_durably(const std::string& path) {
  if (int e = disk().unlink(path); e != 0 && e != ENOENT) return false;
  return sync_directory_of(path, "a removed file's name");
}

}  // namespace host
