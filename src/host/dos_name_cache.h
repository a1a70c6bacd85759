// SPDX-License-Identifier: GPL-2.0-or-later
// Looking up many DOS names in a few large directories.
//
// resolve() reads a directory for each name it looks up; a run that moves or
// deletes thousands of files of one area would read the area's directory as
// often. The cache reads each directory once and answers as resolve() does.
//
// A unit of work (one reply, one pass over the lists) opens a DirectoryCache:
// while it lives, every NameCache made shares its listings, so that each
// directory the unit looks into is read once, whoever asks. It must not live
// longer than its unit: another program may add or take files between units.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class NameCache {
 public:
  // Shares the listings of the open DirectoryCache; without one it has its own.
  NameCache();

  // The host path of a DOS path, as resolve() gives it: the directory part
  // through resolve(), the last component looked up in the directory's
  // listing ignoring the case of A-Z/a-z (an exact match first, else the
  // first match in byte order), or kept as given when nothing matches.
  std::string resolve(std::string_view dos_path);

  // The host path of a DOS directory, as resolve() gives it, its last
  // component looked up in the listing of the directory above it: the areas
  // of a board are often many directories side by side.
  std::string directory(std::string_view dos_dir);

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

  // Every name of the directory that differs from the DOS path's last
  // component only in case, itself included, in byte order; none when the
  // directory holds no such name.
  std::vector<std::string> spellings(std::string_view dos_path);
  // True when a name in the directory of `dos_path` (its last component is
  // not looked at) holds an upper-case letter A-Z.
  bool any_upper_case_name(std::string_view dos_path);

  // Keeps the listings true to what the caller did (or plans to do) on the
  // disk. Whoever carries the work out checks the disk itself.
  void added(const std::string& host_path);
  void removed(const std::string& host_path);

  struct Listings;  // the directories read, shared with the open DirectoryCache

 private:
  std::shared_ptr<Listings> listings_;
};

// The listings of one unit of work, from its start to its end. Opened inside
// another, it is the same one: a unit does not end halfway.
class DirectoryCache {
 public:
  // What the unit's listings answer besides the NameCaches, so that a board
  // of thousands of areas side by side has their parent read once, not once
  // for each area. With Reach::Directories resolve() looks up in them each
  // component that a separator follows: the directories of a path, which a
  // unit that changes files (tarneler's) never makes or takes away, while
  // the files it changes are told to its NameCaches. With Reach::Paths every
  // component, for a run that changes no directory it looks into but through
  // the caches (tarnel, which reads the areas and writes only its report).
  enum class Reach { NameCaches, Directories, Paths };
  explicit DirectoryCache(Reach reach = Reach::NameCaches);
  ~DirectoryCache();
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

 private:
  bool opened_ = false;
  bool raised_ = false;                // this one widened the reach
  Reach before_ = Reach::NameCaches;  // the reach it found
};

}  // namespace host
