// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/dos_path.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "host/ascii.h"
#include "host/dir_reads.h"

namespace host {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

using ascii::equal_ignoring_case;

std::string join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

struct InPlace {
  NameLookup lookup = nullptr;
  bool directories_only = false;
};
InPlace& name_lookup() {
  static InPlace in_place;
  return in_place;
}

// The entry of `dir` that `name` means on DOS, or `name` itself when none
// does; `directory` when a separator follows it in the path.
std::string lookup(const std::string& dir, std::string_view name, bool directory) {
  if (const InPlace& other = name_lookup(); other.lookup && (directory || !other.directories_only))
    return other.lookup(dir, name);
  DirHandle d = open_directory(dir);
  if (!d) return std::string(name);
  std::optional<std::string> best;
  while (dirent* e = readdir(d.get())) {
    std::string_view candidate(e->d_name);
    if (candidate == name) return std::string(name);
    if (equal_ignoring_case(candidate, name) && (!best || candidate < *best))
      best = std::string(candidate);
  }
  return best ? *best : std::string(name);
}

std::string real_or_same(const std::string& path) {
  char buf[PATH_MAX];
  if (realpath(path.c_str(), buf)) return buf;
  return path;
}

std::string working_directory() {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf)) return buf;
  return "/";
}

bool contains(const std::string& root, const std::string& path) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The drive whose host directory holds the working directory: the longest
// mapping wins, C: when several tie.
char current_drive(const std::string& cwd) {
  char best = 0;
  size_t best_len = 0;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::string root = real_or_same(drive_root(letter));
    if (!contains(root, cwd)) continue;
    size_t len = root == "/" ? 0 : root.size();
    if (!best || len > best_len || (len == best_len && letter == 'C')) {
      best = letter;
      best_len = len;
    }
  }
  return best ? best : 'C';
}

}  // namespace

void set_name_lookup(NameLookup lookup, bool directories_only) { name_lookup() = {lookup, directories_only}; }

std::optional<std::string> environment(const char* name) {
  const char* v = getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string drive_root(char letter) {
  std::string var = "TARNEL_DRIVE_";
  var += ascii::upper(letter);
  auto v = environment(var.c_str());
  if (!v || v->empty()) return "/";
  std::string root = *v;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

namespace {

// Where a DOS path starts on the host: `base`, the directory its first
// component is looked up in, and `floor`, the directory of its drive (as on
// DOS, ".." at the root of a drive stays there, so that no path leaves its
// drive's directory); `rest` is the path behind its drive letter.
struct PathStart {
  std::string base, floor;
  std::string_view rest;
};

PathStart path_start(std::string_view dos_path) {
  PathStart start;
  std::string& base = start.base;
  std::string& floor = start.floor;
  std::string_view& rest = start.rest;
  rest = dos_path;
  bool has_drive = rest.size() >= 2 && rest[1] == ':' && ascii::is_letter(rest[0]);
  if (has_drive) {
    char letter = ascii::upper(rest[0]);
    rest.remove_prefix(2);
    base = floor = drive_root(letter);
    if (!rest.empty() && !is_separator(rest[0])) {
      // "C:NAME" is relative to the current directory when it lies on that drive.
      std::string cwd = working_directory(), real_root = real_or_same(floor);
      if (contains(real_root, cwd)) {
        base = cwd;
        floor = real_root;
      }
    }
  } else if (!rest.empty() && rest[0] == '/') {
    // A host path, whatever drive the working directory lies on.
    base = floor = "/";
  } else if (!rest.empty() && rest[0] == '\\') {
    base = floor = drive_root(current_drive(working_directory()));
  } else {
    base = working_directory();
    floor = real_or_same(drive_root(current_drive(base)));
  }
  return start;
}

}  // namespace

std::string resolve(std::string_view dos_path) {
  const PathStart start = path_start(dos_path);
  const std::string& floor = start.floor;
  const std::string_view rest = start.rest;

  std::string out = start.base;
  bool looking = true;  // once a component is missing, the rest cannot exist either
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && is_separator(rest[i])) ++i;
    size_t j = i;
    while (j < rest.size() && !is_separator(rest[j])) ++j;
    if (j == i) break;
    std::string_view part = rest.substr(i, j - i);
    std::string name;
    if (part == ".") {
      i = j;
      continue;
    }
    if (part == "..") {
      if (out.size() > floor.size() && contains(floor, out)) {
        out.erase(out.rfind('/') == 0 ? 1 : out.rfind('/'));
        looking = access(out.c_str(), F_OK) == 0;
      }
      i = j;
      continue;
    }
    if (looking) {
      name = lookup(out, part, j < rest.size());
      if (name == part && access(join(out, name).c_str(), F_OK) != 0) looking = false;
    } else {
      name = std::string(part);
    }
    out = join(out, name);
    i = j;
  }
  // A trailing separator names a directory: keep it, callers append names to it.
  if (!rest.empty() && is_separator(rest.back()) && out.back() != '/') out += '/';
  return out;
}

std::string spelled_like(const std::string& target, const std::string& source) {
  if (access(target.c_str(), F_OK) == 0) return target;
  size_t t = target.rfind('/'), s = source.rfind('/');
  std::string_view source_name = s == std::string::npos ? std::string_view(source) : std::string_view(source).substr(s + 1);
  std::string_view target_name = t == std::string::npos ? std::string_view(target) : std::string_view(target).substr(t + 1);
  if (!equal_ignoring_case(source_name, target_name)) return target;
  return target.substr(0, t == std::string::npos ? 0 : t + 1) + std::string(source_name);
}

std::string current_directory() {
  std::string cwd = working_directory();
  char letter = current_drive(cwd);
  std::string root = real_or_same(drive_root(letter));
  std::string inside = root == "/" ? cwd : cwd.substr(root.size());
  std::string out{letter, ':'};
  if (inside.empty()) out += '\\';  // the root of the drive
  for (char c : inside) out += c == '/' ? '\\' : c;
  return out;
}

}  // namespace host
