// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// The tests set the drive mappings and system file variables they need; the
// ones of the shell that runs them must not change what a path means.
static const bool environment_cleared = [] {
  // Runs in the initialiser of a namespace-scope object, so the variables are gone before main()
  // starts a test, and children forked later inherit the cleared environment.
  for (char letter = 'A'; letter <= 'Z'; ++letter) unsetenv((std::string("TARNEL_DRIVE_") + letter).c_str());
  unsetenv("FD");
  unsetenv("RA");
  return true;
}();

// mkdtemp() overwrites the six X's in place, so it needs a writable buffer, and path_ is taken
// only after the call.
TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "tarnel-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

// Every call takes an error_code so that the destructor does not throw. A directory gets its owner
// bits before increment() descends into it.
TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files and directories made by tests must not stop the clean-up.
  for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator(); it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

void make_dirs(const std::string& path) { fs::create_directories(path); }

void write_file(const std::string& path, const std::string& data) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
}

// For a missing file the stream buffer yields nothing and the result is "", so a missing file and
// an empty one look alike here.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Expects bare newlines: "a\n" becomes three bytes, but a "\r\n" already in the text would become
// "\r\r\n".
std::string dos(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}


RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, const std::map<std::string, std::string>& env,
                      long file_size_limit) {
  // Pipes, not files: a file size limit must not cut what the program prints.
  int out_pipe[2], err_pipe[2];
  // Close-on-exec, so that a process the program leaves behind cannot keep them open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    // The copies made by dup2() do not inherit close-on-exec, so 0, 1 and 2 survive execv() while
    // the original pipe ends close.
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    // Comes before execv(), so a relative program path is resolved against cwd. Exit code 127
    // stands for a failure here or in execv().
    if (chdir(cwd.c_str()) != 0) _exit(127);
    if (file_size_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead of killing
      struct rlimit lim = {rlim_t(file_size_limit), rlim_t(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    // Set before the loop over env, so a caller's own LC_ALL wins.
    setenv("LC_ALL", "C", 1);  // console bytes from 0x80 depend on the locale
    for (const auto& [k, v] : env) {
      if (v.empty())
        unsetenv(k.c_str());
      else
        setenv(k.c_str(), v.c_str(), 1);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The parent must drop its write ends, or read() would never report end of file and the loop
  // below would not finish.
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult r;
  // Both pipes are drained together: reading one to its end first could deadlock once the child
  // fills the other.
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  int open_count = 2;
  char buf[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, size_t(n));
      } else {
        close(fds[i].fd);
        // poll() skips negative descriptors, so the finished pipe is ignored while the other is
        // still read.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal maps to 128 plus its number, so SIGKILL (9) gives 137.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// The body works on the child's copy of memory: changes it makes to the test's variables are lost,
// and only the text and the exit code return.
ChildResult in_child_with_file_limit(const std::function<ChildResult()>& body, long file_size_limit) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    struct rlimit lim = {rlim_t(file_size_limit), rlim_t(file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &lim);
    ChildResult r = body();
    ssize_t w = write(fds[1], r.text.data(), r.text.size());
    // _exit() skips the exit handlers and stdio flushing inherited from the test process. Code 99
    // reports text that was not written whole.
    _exit(w == ssize_t(r.text.size()) ? r.code : 99);
  }
  close(fds[1]);
  ChildResult r;
  char buf[4096];
  // Reads to end of file before waitpid(), since a child blocked on a full pipe would never exit.
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.text.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The old value is copied because setenv() may invalidate getenv()'s pointer; had_ tells an unset
// variable from an empty one.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  if (const char* v = getenv(name)) {
    had_ = true;
    old_ = v;
  }
  if (value.empty())
    unsetenv(name);
  else
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

// If chdir() throws, the destructor does not run, and the directory is still the old one.
ScopedCwd::ScopedCwd(const std::string& dir) {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf)) old_ = buf;
  if (chdir(dir.c_str()) != 0) throw std::runtime_error("chdir failed: " + dir);
}

ScopedCwd::~ScopedCwd() {
  if (!old_.empty() && chdir(old_.c_str()) != 0) { /* nothing left to do */ }
}
