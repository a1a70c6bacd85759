// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/dos_dir.h"

#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include "host/ascii.h"
#include "host/dir_reads.h"
#include "host/dos_path.h"

namespace host {
namespace {

using ascii::is_digit;

}  // namespace

// Finds the entries of one directory that match a DOS pattern and returns them sorted.
// find_files() splits the pattern, resolves the directory part to a host path, and passes each
// name through wildcard_match() before it spends any stat call on it. The survivors are described,
// filtered by the kind of search and ordered by name_before(). The two helpers work on text alone
// and keep no state.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  // Iterative match with one backtrack point for the last '*': linear enough for names.
  size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || ascii::upper(pattern[p]) == ascii::upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // The last '*' takes one character more and matching restarts behind it. For "*.MSG" on
      // "A.B.MSG" the dot at 1 matches but 'M' fails on 'B', so the tries go on from 2 and succeed
      // from 3.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool name_before(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (is_digit(a[i]) && is_digit(b[j])) {
      size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < a.size() && is_digit(a[ei])) ++ei;
      while (ej < b.size() && is_digit(b[ej])) ++ej;
      // Without leading zeros the run with more digits is the larger number, so 2 comes before 10.
      // Nothing is converted, so no run is too long.
      if (ei - si != ej - sj) return ei - si < ej - sj;
      int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
      if (c != 0) return c < 0;
      i = ei;
      j = ej;
      continue;
    }
    // Unlike the matching, the order heeds case; the unsigned compare puts bytes from 0x80 after
    // ASCII.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;  // equal by value ("02" and "2"): keep a total order
}

std::vector<FoundEntry> find_files(std::string_view dos_pattern, Search what, bool* readable, int* error) {
  // A colon ends the directory part too: "C:*.MSG" splits into "C:" and "*.MSG".
  size_t cut = dos_pattern.find_last_of("\\/:");
  std::string_view dir_part = cut == std::string_view::npos ? "" : dos_pattern.substr(0, cut + 1);
  std::string_view name_part = cut == std::string_view::npos ? dos_pattern : dos_pattern.substr(cut + 1);
  std::string dir = dir_part.empty() ? resolve(".") : resolve(dir_part);
  if (dir.empty() || dir.back() != '/') dir += '/';

  std::vector<FoundEntry> found;
  if (readable) *readable = true;
  DirHandle d = open_directory(dir);
  if (!d) {
    if (readable) *readable = false;
    if (error) *error = errno;
    return found;
  }
  for (;;) {
    // The stat calls of the round before may have left an errno, which would make the normal end
    // look like a failed read.
    errno = 0;
    dirent* e = readdir(d.get());
    if (!e) {
      if (errno != 0 && readable) *readable = false;
      if (errno != 0 && error) *error = errno;
      break;
    }
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    if (!wildcard_match(name_part, name)) continue;
    FoundEntry f;
    f.name = std::string(name);
    f.host_path = dir + f.name;
    struct stat st;
    // lstat() looks at the name itself; the stat() after it refills `st`, so the fields below
    // describe what a link points to.
    f.link = lstat(f.host_path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    if (stat(f.host_path.c_str(), &st) != 0) continue;  // a dangling link is no entry
    f.directory = S_ISDIR(st.st_mode);
    f.hidden = name.starts_with('.');
    f.read_only = !(st.st_mode & S_IWUSR);
    f.size = std::uint64_t(st.st_size);
    f.mtime = std::int64_t(st.st_mtime);
    if (what == Search::OrdinaryFiles && (f.directory || f.hidden || !S_ISREG(st.st_mode))) continue;
    found.push_back(std::move(f));
  }
  std::sort(found.begin(), found.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return name_before(a.name, b.name); });
  return found;
}

}  // namespace host
