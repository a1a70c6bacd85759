// SPDX-License-Identifier: GPL-2.0-or-later
#include "power_cut_disk.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Uses pread, which leaves the descriptor's own offset alone: sync() calls this on a descriptor
// the program may go on writing to.
std::string read_fd(int fd) {
  std::string out;
  char buf[1 << 16];
  for (off_t at = 0;;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, std::size_t(n));
    at += n;
  }
  return out;
}

std::string read_path(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string out = read_fd(fd);
  ::close(fd);
  return out;
}

// Compares plain text, so both paths must be canonical. The slash test keeps siblings out: "/a/bc"
// starts with "/a/b", but its character at index 4 is 'c', so it is not inside.
bool inside(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/');
}

}  // namespace

PowerCutDisk::PowerCutDisk(std::string root, long cut_at) : root_(canonical_dir(root)), cut_at_(cut_at) {}

void PowerCutDisk::other_file_system(const std::string& dir) { other_fs_.push_back(canonical_dir(dir)); }

// A directory that realpath() cannot resolve, such as one not made yet, comes back as it was
// passed.
std::string PowerCutDisk::canonical_dir(const std::string& dir) const {
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return dir;
  std::string r = real;
  free(real);
  return r;
}

bool PowerCutDisk::below_root(const std::string& path) const {
  return inside(canonical_dir(host::directory_part(path)), root_);
}

// Must run before a call has any effect. With `cut_at` 3, calls 1 and 2 pass; call 3 is still
// counted and logged, then turns the disk dark and fails. Later calls fail at the first line, so
// calls_ and log_ end at the cut.
bool PowerCutDisk::step(const std::string& what) {
  if (dark_) return false;
  ++calls_;
  log_.push_back(what);
  if (cut_at_ > 0 && calls_ >= cut_at_) {
    dark_ = true;
    log_.back() += "  <- the power goes";
    return false;
  }
  return true;
}

PowerCutDisk::Listing PowerCutDisk::list(const std::string& dir) {
  Listing out;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return out;
  while (dirent* e = readdir(d.get())) {
    std::string path = dir + "/" + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    Entry entry;
    // Device and inode stand for the file whatever its name, so its certain text follows it
    // through renames and hard links.
    entry.key = {st.st_dev, st.st_ino};
    if (S_ISLNK(st.st_mode)) {
      char text[PATH_MAX];
      ssize_t n = readlink(path.c_str(), text, sizeof text);
      if (n <= 0) continue;
      entry.link = true;
      entry.link_text.assign(text, std::size_t(n));
    } else if (!S_ISREG(st.st_mode)) {
      continue;  // directories are not modelled: the programs make none on the board
    }
    out[e->d_name] = entry;
  }
  return out;
}

// Takes the first listing of a directory as what is on the disk, so it has to run before the call
// that changes it. Later touches return at once: a fresh listing would count unsynced changes as
// certain.
void PowerCutDisk::track(const std::string& dir) {
  if (!inside(dir, root_) || certain_dirs_.count(dir)) return;
  Listing now = list(dir);
  // A file already known by its key keeps its text, as its present bytes may include writes not
  // yet synced.
  for (const auto& [name, entry] : now)
    if (!entry.link && !certain_text_.count(entry.key)) certain_text_[entry.key] = read_path(dir + "/" + name);
  certain_dirs_[dir] = std::move(now);
}

void PowerCutDisk::track_dir_of(const std::string& path) { track(canonical_dir(host::directory_part(path))); }

// Compares the parent directories, since the target itself need not exist. With "/r/e" as the
// other file system, a move from "/r/a/X" to "/r/e/X" crosses, one from "/r/a/X" to "/r/b/X" does
// not.
bool PowerCutDisk::crosses(const std::string& from, const std::string& to) const {
  std::string a = canonical_dir(host::directory_part(from)), b = canonical_dir(host::directory_part(to));
  for (const std::string& fs : other_fs_)
    if (inside(a, fs) != inside(b, fs)) return true;
  return false;
}

int PowerCutDisk::open(const std::string& path, int flags, mode_t mode) {
  if (!step("open " + path)) {
    errno = EIO;
    return -1;
  }
  // Comes before the real open, which may create the name or truncate the old text.
  track_dir_of(path);
  return host::real_disk().open(path, flags, mode);
}

bool PowerCutDisk::write(int fd, const void* data, std::size_t n) {
  if (!step("write " + std::to_string(n))) {
    errno = EIO;
    return false;
  }
  if (space_ >= 0) {
    // A write that does not fit is refused whole and uses up nothing: of 10 bytes, a write of 6
    // leaves 4, then one of 5 fails and 4 remain. A negative space_ means no limit.
    if ((long long)n > space_) {
      errno = ENOSPC;
      return false;
    }
    space_ -= (long long)n;
  }
  return host::real_disk().write(fd, data, n);
}

bool PowerCutDisk::write_at(int fd, std::uint64_t offset, const void* data, std::size_t n) {
  if (!step("write at " + std::to_string(offset) + " " + std::to_string(n))) {
    errno = EIO;
    return false;
  }
  return host::real_disk().write_at(fd, offset, data, n);
}

bool PowerCutDisk::truncate(int fd, std::uint64_t size) {
  if (!step("truncate " + std::to_string(size))) {
    errno = EIO;
    return false;
  }
  return host::real_disk().truncate(fd, size);
}

bool PowerCutDisk::sync(int fd, std::string_view why) {
  syncs_seen_.insert(std::string(why));
  if (!step("sync (" + std::string(why) + ")")) {
    errno = EIO;
    return false;
  }
  // Reports success but keeps the older certain text, so reboot() shows what this sync was
  // guarding.
  if (why == left_out_) return true;
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  // Makes the contents certain, not the name: a new file is still gone after reboot() unless
  // sync_dir() has listed it.
  certain_text_[{st.st_dev, st.st_ino}] = read_fd(fd);
  return true;
}

// Not a step, so it is neither counted nor cut, and the descriptor is released even in the dark.
bool PowerCutDisk::close(int fd) { return ::close(fd) == 0 || dark_; }

bool PowerCutDisk::sync_dir(const std::string& dir, std::string_view why) {
  syncs_seen_.insert(std::string(why));
  if (!step("sync dir " + dir + " (" + std::string(why) + ")")) {
    errno = EIO;
    return false;
  }
  if (why == left_out_) return true;
  std::string canon = canonical_dir(dir);
  if (inside(canon, root_)) certain_dirs_[canon] = list(canon);
  return true;
}

int PowerCutDisk::rename(const std::string& from, const std::string& to) {
  if (!step("rename " + from + " " + to)) return EIO;
  // A rename changes both directories. If the target's alone is synced afterwards, reboot() brings
  // the file back under both names.
  track_dir_of(from), track_dir_of(to);
  if (crosses(from, to)) return EXDEV;
  return host::real_disk().rename(from, to);
}

int PowerCutDisk::rename_noreplace(const std::string& from, const std::string& to) {
  if (!step("rename_noreplace " + from + " " + to)) return EIO;
  track_dir_of(from), track_dir_of(to);
  if (crosses(from, to)) return EXDEV;
  return host::real_disk().rename_noreplace(from, to);
}

int PowerCutDisk::link(const std::string& from, const std::string& to) {
  if (!step("link " + from + " " + to)) return EIO;
  track_dir_of(from), track_dir_of(to);
  if (crosses(from, to)) return EXDEV;
  return host::real_disk().link(from, to);
}

int PowerCutDisk::symlink(const std::string& text, const std::string& at) {
  if (!step("symlink " + text + " " + at)) return EIO;
  track_dir_of(at);
  return host::real_disk().symlink(text, at);
}

int PowerCutDisk::unlink(const std::string& path) {
  if (!step("unlink " + path)) return EIO;
  track_dir_of(path);
  // Looked up by the path as the caller spells it, after the call has been counted and logged.
  if (auto fault = unlink_faults_.find(path); fault != unlink_faults_.end()) return fault->second;
  return host::real_disk().unlink(path);
}

int PowerCutDisk::mkdir(const std::string& path, mode_t mode) {
  // Needs no tracking: list() leaves directories out, so one made before the cut is still there
  // after reboot().
  if (!step("mkdir " + path)) return EIO;
  return host::real_disk().mkdir(path, mode);
}

int PowerCutDisk::rmdir(const std::string& path) {
  if (!step("rmdir " + path)) return EIO;
  return host::real_disk().rmdir(path);
}

// Owners, modes and times are not kept apart from the files: after the
// power comes back a file has them as they are.
bool PowerCutDisk::set_owner(int fd, uid_t uid, gid_t gid) {
  if (!step("set owner " + std::to_string(uid) + ":" + std::to_string(gid))) {
    errno = EIO;
    return false;
  }
  return host::real_disk().set_owner(fd, uid, gid);
}

bool PowerCutDisk::set_mode(int fd, mode_t mode) {
  if (!step("set mode " + std::to_string(mode))) {
    errno = EIO;
    return false;
  }
  return host::real_disk().set_mode(fd, mode);
}

bool PowerCutDisk::set_times(int fd, const struct timespec times[2]) {
  if (!step("set times")) {
    errno = EIO;
    return false;
  }
  return host::real_disk().set_times(fd, times);
}

bool PowerCutDisk::set_link_owner(const std::string& path, uid_t uid, gid_t gid) {
  if (!step("set link owner " + path)) {
    errno = EIO;
    return false;
  }
  return host::real_disk().set_link_owner(path, uid, gid);
}

// Clears the files and links of each tracked directory, then makes the certain entries anew. The
// texts come from memory, so unlinking first loses nothing. Names that shared an inode come back
// as separate files with the same text.
void PowerCutDisk::reboot() {
  for (const auto& [dir, certain] : certain_dirs_) {
    for (const auto& [name, entry] : list(dir)) ::unlink((dir + "/" + name).c_str());
    for (const auto& [name, entry] : certain) {
      std::string path = dir + "/" + name;
      if (entry.link) {
        if (::symlink(entry.link_text.c_str(), path.c_str()) != 0) abort();
        continue;
      }
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) abort();
      auto text = certain_text_.find(entry.key);
      // A file whose text never reached the disk comes back empty.
      if (text != certain_text_.end() && text->second && !text->second->empty() &&
          ::write(fd, text->second->data(), text->second->size()) != ssize_t(text->second->size()))
        abort();
      ::close(fd);
    }
  }
  // Later calls pass again with no second cut, and cut() gives false from here on; the count and
  // the log stay.
  dark_ = false;
  cut_at_ = 0;
}
