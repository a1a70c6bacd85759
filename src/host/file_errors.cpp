// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/file_errors.h"

#include <errno.h>

#include <cstring>

namespace host {

// Puts file errors into words and tells missing paths apart; the two own reasons are tested first
// because strerror knows only system numbers.
std::string error_text(int error) {
  if (error == kLinkLeadsOut) return "a symbolic link to a place outside its directory";
  if (error == kSymbolicLink) return "a symbolic link, which is not written through";
  return error == 0 ? "unknown error" : std::strerror(error);
}

bool is_not_found(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace host
