// SPDX-License-Identifier: GPL-2.0-or-later
// A look at the found marks of foreign list mode's work list.
#pragma once

#include "tarneler/apply/file_entry.h"

// The first entry without found mark, or work.end().
inline EntryList::iterator find_nonsens(EntryList& work) {
  for (auto it = work.begin(); it != work.end(); ++it)
    if (!it->found) return it;
  return work.end();
}
