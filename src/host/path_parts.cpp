// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/path_parts.h"

namespace host {

std::string name_part(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace host
