// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/file_moves.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "host/attributes.h"
#include "host/disk.h"
#include "host/raw_file.h"
#include "host/temp_files.h"

namespace host {
namespace {

// The text of a symbolic link; nothing when `path` is none or cannot be read.
std::optional<std::string> read_link(const std::string& path) {
  std::string text(PATH_MAX, '\0');
  ssize_t n = readlink(path.c_str(), text.data(), text.size());
  if (n <= 0 || std::size_t(n) >= text.size()) return std::nullopt;
  text.resize(std::size_t(n));
  return text;
}

}  // namespace

bool remove_file(const std::string& path) {
  Attributes a = attributes(path);
  if (!a.exists || a.directory || a.read_only) return false;
  return disk().unlink(path) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

std::string absolute_directory_of(const std::string& path) {
  std::string dir = directory_part(path);
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return dir;
  std::string r = real;
  free(real);
  return r;
}

// The text of a link that, standing at `target`, points to the file that the
// link `source` points to: its own text when that still reaches the file from
// the target's directory, else the file's path from the root.
std::string link_text_for(const std::string& text, const std::string& source, const std::string& target,
                          const struct stat& file) {
  if (text.front() == '/') return text;
  struct stat there;
  std::string from_target = directory_part(target) + "/" + text;
  if (stat(from_target.c_str(), &there) == 0 && there.st_dev == file.st_dev && there.st_ino == file.st_ino)
    return text;
  return absolute_directory_of(source) + "/" + text;
}

// The source's bytes, owner, bits and times in a new temporary file beside
// `target`, synced; its name in `temp`. False (and nothing left) on failure.
bool copy_beside(const std::string& source, const std::string& target, const struct stat& src, std::string& temp,
                 struct stat* copy) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = make_temp_beside(target, src.st_mode & 07777, temp);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool good = true;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) good = false;
    if (n <= 0) break;
    if (!disk().write(out, buf, std::size_t(n))) {
      good = false;
      break;
    }
  }
  ::close(in);
  if (good) {
    if (disk().set_owner(out, src.st_uid, src.st_gid)) disk().set_mode(out, src.st_mode & 07777);
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    disk().set_times(out, times);  // the board's lists show the file's date
    good = disk().sync(out, "a copy across file systems before it takes its name");
  }
  if (good && copy) good = fstat(out, copy) == 0;
  good = disk().close(out) && good;
  if (!good) drop_temp(temp);
  return good;
}

PutCopy identity_of(const std::string& path) {
  PutCopy out;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return out;  // gone at once: no file of ours to build on
  out.result = PutCopy::Result::Done;
  out.device = std::uint64_t(st.st_dev);
  out.inode = std::uint64_t(st.st_ino);
  return out;
}

PutCopy taken() {
  PutCopy out;
  out.result = PutCopy::Result::Taken;
  return out;
}

// Errors of link() that mean only that this file system makes no hard link here.
bool no_hard_link(int e) { return e == EXDEV || e == EPERM || e == ENOTSUP || e == EMLINK || e == ENOSYS; }

// Where no hard link can be made on one file system (FAT, or a file of
// another owner under protected hard links): a rename that refuses to
// replace, and the new name synced at once, before any other directory's
// sync can make the old name's going certain.
PutCopy rename_in(const std::string& source, const std::string& target) {
  if (int e = disk().rename_noreplace(source, target); e != 0) return e == EEXIST ? taken() : PutCopy{};
  if (!sync_directory_of(target, "a moved file's new name")) {
    disk().rename_noreplace(target, source);
    return {};
  }
  PutCopy out = identity_of(target);
  out.source_gone = true;
  return out;
}

PutCopy put_copy_of(const std::string& source, const std::string& target) {
  struct stat src;
  if (stat(source.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) return {};
  if (name_exists(target)) return taken();  // spares a copy that could not go in
  struct stat link_st;
  if (lstat(source.c_str(), &link_st) != 0) return {};
  if (S_ISLNK(link_st.st_mode)) {
    std::optional<std::string> own = read_link(source);
    if (!own) return {};
    const std::string text = link_text_for(*own, source, target, src);
    if (text == *own) {
      int e = disk().link(source, target);
      if (e == 0) return identity_of(target);
      if (e == EEXIST) return taken();
      if (e != EXDEV && no_hard_link(e)) return rename_in(source, target);
      if (e != EXDEV) return {};
    }
    // symlink() never replaces: a name that is taken stays as it is.
    if (int e = disk().symlink(text, target); e != 0) return e == EEXIST ? taken() : PutCopy{};
    if (!disk().set_link_owner(target, link_st.st_uid, link_st.st_gid)) { /* only root can; the owner is ours */ }
    return identity_of(target);
  }
  if (int e = disk().link(source, target); e == 0) return identity_of(target);
  else if (e == EEXIST) return taken();
  else if (e != EXDEV && no_hard_link(e)) return rename_in(source, target);
  else if (e != EXDEV) return {};

  std::string temp;
  struct stat copy;
  if (!copy_beside(source, target, src, temp, &copy)) return {};
  int e = disk().link(temp, target);
  // File systems without hard links (FAT): a rename that refuses to replace.
  if (e != 0 && e != EEXIST && no_hard_link(e)) {
    e = disk().rename_noreplace(temp, target);
    if (e == 0) forget_temporary(temp);
  }
  if (e != 0 || host::name_exists(temp)) drop_temp(temp);
  if (e == EEXIST) return taken();
  if (e != 0) return {};
  PutCopy out;
  out.result = PutCopy::Result::Done;
  out.device = std::uint64_t(copy.st_dev);
  out.inode = std::uint64_t(copy.st_ino);
  return out;
}

}  // namespace

PutCopy put_copy(const std::string& source, const std::string& target) {
  struct stat entry;
  if (lstat(source.c_str(), &entry) != 0) return {};
  PutCopy out = put_copy_of(source, target);
  out.source_device = std::uint64_t(entry.st_dev);
  out.source_inode = std::uint64_t(entry.st_ino);
  return out;
}

bool is_entry(const std::string& path, std::uint64_t device, std::uint64_t inode) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && std::uint64_t(st.st_dev) == device && std::uint64_t(st.st_ino) == inode;
}

bool holds_copy_of(const std::string& target, const std::string& source) {
  struct stat a, b;
  if (stat(target.c_str(), &a) != 0 || stat(source.c_str(), &b) != 0) return false;
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_size != b.st_size) return false;
  int fa = open_regular(target, O_RDONLY), fb = open_regular(source, O_RDONLY);
  bool same = fa >= 0 && fb >= 0;
  static char x[1 << 16], y[1 << 16];
  for (off_t at = 0; same;) {
    ssize_t n = pread(fa, x, sizeof x, at), m = pread(fb, y, sizeof y, at);
    if (n < 0 || n != m) same = false;
    else if (n == 0) break;
    else same = std::memcmp(x, y, std::size_t(n)) == 0;
    at += n;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

}  // namespace host
