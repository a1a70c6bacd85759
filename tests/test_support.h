// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers of the test suite: temporary board trees and runs of the built programs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// A fresh directory that is removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void write_file(const std::string& path, const std::string& data);  // creates parent dirs
std::string read_file(const std::string& path);                     // "" when missing
bool file_exists(const std::string& path);
void make_dirs(const std::string& path);

// DOS text: every "\n" becomes CR LF.
std::string dos(const std::string& text);

struct RunResult {
  std::string out;
  std::string err;
  int code = -1;
};

// Runs a program in `cwd` with the environment of the test plus `env`
// (an empty value removes a variable) and no standard input.
// With `file_size_limit` set, no file the program writes can grow beyond that
// many bytes: a full disk as the program sees it.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, const std::map<std::string, std::string>& env = {},
                      long file_size_limit = -1);

// Runs `body` in a forked child whose files may not grow past `file_size_limit`
// bytes: a full disk as the code under test sees it. The text that `body`
// gives comes back, and the child's exit code is `body`'s number.
struct ChildResult {
  std::string text;
  int code = -1;
};
ChildResult in_child_with_file_limit(const std::function<ChildResult()>& body, long file_size_limit);

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Changes the working directory for the life of the object.
class ScopedCwd {
 public:
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();

 private:
  std::string old_;
};
