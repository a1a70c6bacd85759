// SPDX-License-Identifier: GPL-2.0-or-later
// DOS paths on a Linux host.
//
// A board written for DOS names its files with drive letters, backslashes and
// names in any case. This module turns such a path into the host path of the
// file it names, so that nothing above it needs to know about drive mappings
// or case-sensitive file systems.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

// Host directory that stands for drive `letter` (A-Z): $TARNEL_DRIVE_<letter>, else "/".
std::string drive_root(char letter);

// The host path of a DOS path. Accepts '\' and '/' between components and an
// optional drive letter; a path that begins with '/' is a host path whatever
// the current drive, one that begins with '\' starts at the current drive's
// root. Each existing component is looked up in its directory ignoring the
// case of A-Z/a-z (an exact match first, else the first match in byte order).
// Components that do not exist yet keep the spelling given, so that a new file
// is created as its path spells it.
std::string resolve(std::string_view dos_path);

// The host path `target` for a file that comes from `source`: when no file of
// the target's name exists yet, its last component is spelled as the source's
// is on disk, so that a moved file keeps the name it had.
std::string spelled_like(const std::string& target, const std::string& source);

// The current directory as DOS reports it, with drive letter: "C:\BBS", "C:\".
std::string current_directory();

// How resolve() finds a component in a directory: the entry that `name`
// means on DOS, or `name` itself when none does. A unit of work that reads
// each directory once puts its own in place while it lives; nullptr is the
// plain reading of the directory. With `directories_only` it finds only the
// components that a separator follows, which name directories; the last one
// of a path, often a file, is read from the disk.
using NameLookup = std::string (*)(const std::string& dir, std::string_view name);
void set_name_lookup(NameLookup lookup, bool directories_only = false);

// An environment variable, or nothing when it is not set.
std::optional<std::string> environment(const char* name);

}  // namespace host
