// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/temp_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory>

#include "host/ascii.h"
#include "host/disk.h"
#include "host/path_parts.h"

namespace host {
namespace {

// The programs' temporary files are ".NAME" + kTempMark + six characters of
// mkstemp, so that a later run can tell them from any file of a user.
constexpr std::string_view kTempMark = ".tarnel-tmp-";
constexpr std::size_t kTempRandom = 6;
// A long NAME is cut, so that the temporary name still fits a directory entry.
constexpr std::size_t kTempNameMax = 200;
// Six letters or digits, not to be guessed by another run.
std::string random_part() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t state = 0;
  if (state == 0) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    state = (std::uint64_t(ts.tv_sec) << 32) ^ std::uint64_t(ts.tv_nsec) ^ (std::uint64_t(getpid()) << 16) ^ 1;
  }
  std::string out(kTempRandom, 'X');
  for (char& c : out) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;  // xorshift64
    c = kChars[state % (sizeof kChars - 1)];
  }
  return out;
}
bool is_random_char(char c) {
  return ascii::is_letter(c) || ascii::is_digit(c);
}

}  // namespace

// Deletes a temporary file that is no longer wanted.
void drop_temp(const std::string& path) {
  forget_temporary(path);
  disk().unlink(path);
}

// A new, empty temporary file beside `path`, with the permission bits `mode`.
int make_temp_beside(const std::string& path, mode_t mode, std::string& temp) {
  const std::string stem = directory_part(path) + "/." + name_part(path).substr(0, kTempNameMax) + std::string(kTempMark);
  // No ending signal between creating the file and remembering it.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &before);
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = stem + random_part();
    fd = disk().open(temp, O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd >= 0) remember_temporary(temp);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    temp.clear();
    return -1;
  }
  if (!disk().set_mode(fd, mode)) { /* the bits given to open, less the umask, are safe */ }
  return fd;
}

bool is_temporary_name(std::string_view name) {
  if (name.size() < 2 + kTempMark.size() + kTempRandom || name.front() != '.') return false;
  std::string_view tail = name.substr(name.size() - kTempMark.size() - kTempRandom);
  if (!tail.starts_with(kTempMark)) return false;
  for (char c : tail.substr(kTempMark.size()))
    if (!is_random_char(c)) return false;
  return name.find('/') == std::string_view::npos;
}

namespace {

int remove_temporaries_in(const std::string& host_dir, std::string_view of_name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(host_dir.c_str()), closedir);
  if (!d) return 0;
  int removed = 0;
  std::string dir = host_dir.empty() || host_dir.back() == '/' ? host_dir : host_dir + '/';
  // A temporary file of NAME is ".NAME" + the mark + six characters.
  std::string stem = ".";
  stem += of_name.substr(0, kTempNameMax);
  stem += kTempMark;
  while (dirent* e = readdir(d.get())) {
    if (!is_temporary_name(e->d_name)) continue;
    if (!of_name.empty() && !(std::string_view(e->d_name).starts_with(stem) &&
                              std::strlen(e->d_name) == stem.size() + kTempRandom))
      continue;
    std::string path = dir + e->d_name;
    struct stat st;
    // lstat: a link of that name is somebody's, and so is anything but a regular file.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (disk().unlink(path) == 0) ++removed;
  }
  return removed;
}

}  // namespace

int remove_stale_temporaries(const std::string& host_dir) { return remove_temporaries_in(host_dir, {}); }

int remove_stale_temporaries_of(const std::string& host_path) {
  return remove_temporaries_in(directory_part(host_path), name_part(host_path));
}

}  // namespace host
