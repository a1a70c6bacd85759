// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/archive_access.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>

#include "host/disk.h"
#include "host/attributes.h"
#include "host/raw_file.h"
#include "host/signals.h"

namespace host {

namespace {

// The private directory, for an ending signal, and the outside program
// that may be writing into it: the program is stopped first, then whatever
// is in the directory goes, with calls a signal handler may make.
char dir_to_remove[PATH_MAX];
// Set once dir_to_remove holds the whole path; while it is set, the PrivateDir constructor makes
// no second directory.
volatile std::sig_atomic_t dir_in_use = 0;
volatile pid_t running_child = 0;

// The record layout of the getdents64 system call, used directly because opendir allocates memory,
// which a signal handler must not do. Records vary in length, so d_reclen gives the step to the
// next.
struct linux_dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

// Empties the directory (plain entries, nothing followed) and removes it,
// for the signal handler: with the system's calls, which a handler may make,
// not through the disk seam.
void empty_and_remove(const char* dir) {
  int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    alignas(8) char buf[4096];
    for (long n; (n = syscall(SYS_getdents64, fd, buf, sizeof buf)) > 0;) {
      for (long at = 0; at < n;) {
        auto* e = reinterpret_cast<linux_dirent64*>(buf + at);
        at += e->d_reclen;
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        // The first call removes files and links; a subdirectory needs the second, which succeeds
        // when it is empty.
        if (unlinkat(fd, e->d_name, 0) != 0) unlinkat(fd, e->d_name, AT_REMOVEDIR);
      }
    }
    ::close(fd);
  }
  rmdir(dir);
}

// The same through the disk seam, outside a signal handler.
void empty_and_remove_through_disk(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      const std::string path = dir + "/" + e->d_name;
      if (disk().unlink(path) != 0) disk().rmdir(path);
    }
    closedir(d);
  }
  disk().rmdir(dir);
}

// Six letters or digits that another run cannot guess.
std::string random_part() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 random{std::random_device{}()};
  std::string out(6, 'X');
  for (char& c : out) c = kChars[random() % (sizeof kChars - 1)];
  return out;
}

void remove_private_dir() {
  if (!dir_in_use) return;
  if (pid_t child = running_child; child > 0) {
    kill(child, SIGKILL);
    // The child is waited for as well as killed, so that it cannot create another file once the
    // emptying has begun.
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  empty_and_remove(dir_to_remove);
}

// The constructor writes this prefix and the stale search looks for it, so both must use the same
// text.
constexpr std::string_view kPrivatePrefix = "tarneler-arj-";

std::string temp_root() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

}  // namespace

int open_for_reading(const std::string& path) { return open_regular(path, O_RDONLY); }

void close_file(int fd) {
  if (fd >= 0) ::close(fd);
}

// May give fewer bytes than asked for; 0 is the end of the file and -1 an error.
long read_some(int fd, void* data, std::size_t n) {
  for (;;) {
    ssize_t r = ::read(fd, data, n);
    if (r < 0 && errno == EINTR) continue;
    return long(r);
  }
}

long long seek_file(int fd, long long offset, int whence) { return (long long)lseek(fd, off_t(offset), whence); }

// Reads on until n bytes are there or the file ends: 100 bytes asked for at offset 60 of an
// 80-byte file give 20. An error gives -1 even after some bytes were read. The descriptor's own
// position does not move.
long read_at(int fd, std::uint64_t offset, void* data, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, static_cast<char*>(data) + got, n - got, off_t(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += std::size_t(r);
  }
  return long(got);
}

void keep_time_zone() {
  // A TZ that is already set, even to nothing, is kept.
  if (std::getenv("TZ")) return;
  setenv("TZ", ":/etc/localtime", 0);
  tzset();
}

std::string read_head(int fd, std::size_t n) {
  std::string data(n, '\0');
  ssize_t r;
  do r = ::pread(fd, data.data(), n, 0);
  while (r < 0 && errno == EINTR);
  data.resize(r > 0 ? std::size_t(r) : 0);
  return data;
}

std::optional<std::uint64_t> file_size(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  return std::uint64_t(st.st_size);
}

std::optional<std::string> read_plain_file(const std::string& path, std::size_t max) {
  return read_start_and_close(open_regular(path, O_RDONLY | O_NOFOLLOW), max);
}

std::optional<std::string> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::string_view dirs = path;
  for (;;) {
    const std::size_t end = dirs.find(':');
    const std::string_view dir = dirs.substr(0, end);
    std::string candidate(dir.empty() ? std::string_view(".") : dir);  // an empty entry is the current directory
    candidate.push_back('/');
    candidate.append(name);
    struct stat st {};
    // Directories can pass the X_OK test too, hence the check for a regular file.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(end + 1);
  }
}

// Gives the program's exit code, or -1 when it could not be forked, ended by a signal or ran out
// of time; 127 also stands for a failed start. argv is built from args alone, so args must begin
// with the program's name.
int run_quietly(const std::string& program, const std::vector<std::string>& args, std::uint64_t max_file_size,
                int seconds) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) _exit(127);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    // With a standard descriptor closed beforehand, null_fd may itself be 0 to 2 and must stay
    // open.
    if (null_fd > 2) ::close(null_fd);
    struct rlimit size_limit {rlim_t(max_file_size), rlim_t(max_file_size)};
    setrlimit(RLIMIT_FSIZE, &size_limit);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
    // The size limit and the ignored signal outlast execv. If it fails, _exit skips the exit
    // handlers and buffered output copied from the parent.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  running_child = child;
  // Clears the child on each way out, so a later signal cannot kill an unrelated process that got
  // the same id.
  struct Forget {
    ~Forget() { running_child = 0; }
  } forget;
  // The child's end is awaited through a pidfd where the kernel has them, so
  // that a short run costs no polling delay; else by polling.
  const std::time_t deadline = std::time(nullptr) + seconds;
  const int pidfd = int(syscall(SYS_pidfd_open, child, 0));
  for (;;) {
    int status = 0;
    pid_t r = waitpid(child, &status, WNOHANG);
    if (r == child) {
      if (pidfd >= 0) ::close(pidfd);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The clock counts whole seconds: a start at 100 with a limit of 5 is cut off when it reads
    // 106.
    if ((r < 0 && errno != EINTR) || std::time(nullptr) > deadline) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      if (pidfd >= 0) ::close(pidfd);
      return -1;
    }
    if (pidfd >= 0) {
      struct pollfd p {pidfd, POLLIN, 0};
      // Wakes at the child's end, or after a second so that the deadline is looked at again.
      poll(&p, 1, 1000);
    } else {
      struct timespec pause {0, 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
}

PrivateDir::PrivateDir() {
  // TMPDIR is shared by every board and user of the machine: the process id
  // in the name tells a later run whether the directory's maker is gone.
  const std::string stem = temp_root() + "/" + std::string(kPrivatePrefix) + std::to_string(getpid()) + "-";
  if (stem.size() + 6 >= PATH_MAX || dir_in_use) return;
  at_ending_signal(remove_private_dir);
  // No ending signal between making the directory and remembering it.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &before);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = stem + random_part();
    const int made = disk().mkdir(path, 0700);
    if (made == EEXIST) continue;
    if (made == 0) {
      path_ = path;
      std::memcpy(dir_to_remove, path_.c_str(), path_.size() + 1);
      dir_in_use = 1;
    }
    break;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void PrivateDir::expect(const std::string&) {}

PrivateDir::~PrivateDir() {
  if (!ok()) return;
  empty_and_remove_through_disk(path_);
  dir_in_use = 0;
}

std::string private_dir_root() { return temp_root(); }

int remove_stale_private_dirs() {
  const std::string root = temp_root();
  DIR* d = opendir(root.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (!name.starts_with(kPrivatePrefix)) continue;
    std::string_view rest = name.substr(kPrivatePrefix.size());
    std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos) continue;
    pid_t pid = 0;
    bool digits = true;
    for (char c : rest.substr(0, dash)) {
      if (c < '0' || c > '9') digits = false;
      else pid = pid * 10 + (c - '0');
    }
    if (!digits || rest.size() - dash - 1 != 6) continue;
    const std::string path = root + "/" + std::string(name);
    struct stat st {};
    // Only our own user's directories, and only when their maker is gone.
    if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
    empty_and_remove_through_disk(path);
    if (!name_exists(path)) ++removed;
  }
  closedir(d);
  return removed;
}

}  // namespace host
