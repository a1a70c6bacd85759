// Looking up many DOS names in a few large directories.
//
// resolve() reads a directory for each name it looks up; a run that moves or
// deletes thousands of files of one area would read the area's directory as
// often. The cache reads each directory once and answers as resolve() does.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace host {

class NameCache {
 public:
  // The host path of a DOS path, as resolve() gives it: the directory part
  // through resolve(), the last component looked up in the directory's
  // listing ignoring the case of A-Z/a-z (an exact match first, else the
  // first match in byte order), or kept as given when nothing matches.
  std::string resolve(std::string_view dos_path);

  // What a DOS name stands for in its directory: the name spelled exactly so
  // on disk, else the one name that differs from it only in case. Several
  // such names and none spelled exactly: ambiguous, no file is meant.
  struct Answer {
    enum class Kind { Missing, Exact, OtherCase, Ambiguous };
    Kind kind = Kind::Missing;
    std::string host_path;  // as resolve() gives it; for Ambiguous no file is meant
    bool several = false;   // more than one name on disk differs from it only in case
  };
  Answer find(std::string_view dos_path);

  // Keeps the listings true to what the caller did on the disk.
  void added(const std::string& host_path);
  void removed(const std::string& host_path);

 private:
  struct Listing {
    bool readable = false;
    std::map<std::string, std::set<std::string>> names;  // folded name -> names on disk
  };
  Listing& listing(const std::string& host_dir);

  std::unordered_map<std::string, std::string> dirs_;  // DOS directory -> host directory
  std::unordered_map<std::string, Listing> listings_;  // host directory -> its names
};

}  // namespace host
