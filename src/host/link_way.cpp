// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/link_way.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "host/disk.h"

namespace host {
namespace {

std::optional<std::string> link_text(const std::string& path) {
  std::string text(PATH_MAX, '\0');
  ssize_t n = readlink(path.c_str(), text.data(), text.size());
  if (n <= 0 || std::size_t(n) >= text.size()) return std::nullopt;
  text.resize(std::size_t(n));
  return text;
}

std::optional<std::string> real_path(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  std::string r = real;
  free(real);
  return r;
}

// The path from the root, made lexically plain, for a name whose directory
// does not exist.
std::string plain_absolute(const std::string& path) {
  std::filesystem::path p(path);
  std::error_code error;
  if (p.is_relative()) p = std::filesystem::absolute(p, error);
  return p.lexically_normal().string();
}

}  // namespace

LinkWay where_link_leads(const std::string& path) {
  LinkWay way;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return way;
  if (!S_ISLNK(st.st_mode)) {
    way.exists = true;
    return way;
  }
  way.link = true;
  // The kernel's own limit against loops.
  constexpr int kMaxLinks = 40;
  std::string at = path;
  for (int i = 0;; ++i) {
    if (i == kMaxLinks) {
      way.loop = true;
      return way;
    }
    std::optional<std::string> text = link_text(at);
    if (!text) {
      way.loop = true;
      return way;
    }
    at = text->front() == '/' ? *text : directory_part(at) + "/" + *text;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
  }
  const std::optional<std::string> own_dir = real_path(directory_part(path));
  if (std::optional<std::string> file = real_path(at)) {
    way.exists = true;
    way.file = *file;
  } else if (std::optional<std::string> dir = real_path(directory_part(at))) {
    way.file = *dir + "/" + std::filesystem::path(at).filename().string();
  } else {
    way.file = plain_absolute(at);
  }
  way.beside = own_dir && directory_part(way.file) == *own_dir;
  return way;
}

std::string real_directory(const std::string& dir) { return real_path(dir).value_or(std::string()); }

}  // namespace host
