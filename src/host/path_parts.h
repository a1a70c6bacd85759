// SPDX-License-Identifier: GPL-2.0-or-later
// The name at the end of a host path (its directory is directory_part() of
// disk.h).
#pragma once

#include <string>

namespace host {

// What follows the last '/' of `path`; all of it when it has none.
std::string name_part(const std::string& path);

}  // namespace host
