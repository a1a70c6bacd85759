// SPDX-License-Identifier: GPL-2.0-or-later
// Where a name that may be a symbolic link leads, for the files the programs
// rewrite: a board file is written through a link only to a file beside the
// link, in its own directory, so that a link into another area, to a system
// file or to a name that does not exist yet never turns a rewrite elsewhere.
#pragma once

#include <string>

namespace host {

struct LinkWay {
  bool link = false;    // the name is a symbolic link
  bool loop = false;    // ... whose links lead round (or cannot be read): it leads to no file
  bool beside = false;  // its file is in the link's own directory (directories resolved)
  bool exists = false;  // the file it leads to (or the name itself, when it is no link) exists
  // Where the link leads, from the root, with every directory on the way
  // resolved; empty when it is no link or a loop.
  std::string file;
};

LinkWay where_link_leads(const std::string& path);

// The directory from the root with every link on the way resolved; empty
// when it does not exist.
std::string real_directory(const std::string& dir);

}  // namespace host
