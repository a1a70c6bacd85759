#include "host/dos_name_cache.h"

#include <dirent.h>

#include <memory>

#include "host/ascii.h"
#include "host/dos_file.h"
#include "host/dos_path.h"

namespace host {
namespace {

std::string folded(std::string_view s) { return ascii::upper(s); }

// Splits a host path into its directory (no trailing '/', "/" for the root) and name.
bool split_host(const std::string& path, std::string& dir, std::string& name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  dir = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
  return !name.empty();
}

}  // namespace

NameCache::Listing& NameCache::listing(const std::string& host_dir) {
  auto [at, fresh] = listings_.try_emplace(host_dir);
  if (!fresh) return at->second;
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(host_dir.c_str()), closedir);
  if (!d) return at->second;
  at->second.readable = true;
  while (dirent* e = readdir(d.get())) {
    std::string_view name(e->d_name);
    if (name == "." || name == "..") continue;
    at->second.names[folded(name)].insert(std::string(name));
  }
  return at->second;
}

std::string NameCache::resolve(std::string_view dos_path) { return find(dos_path).host_path; }

NameCache::Answer NameCache::find(std::string_view dos_path) {
  Answer answer;
  auto on_disk = [&](std::string path) {
    answer.host_path = std::move(path);
    answer.kind = name_exists(answer.host_path) ? Answer::Kind::Exact : Answer::Kind::Missing;
    return answer;
  };
  std::size_t sep = dos_path.find_last_of("\\/");
  if (sep == std::string_view::npos) return on_disk(host::resolve(dos_path));
  std::string_view name = dos_path.substr(sep + 1);
  if (name.empty() || name == "." || name == "..") return on_disk(host::resolve(dos_path));

  std::string dos_dir(dos_path.substr(0, sep + 1));
  auto known = dirs_.find(dos_dir);
  if (known == dirs_.end()) {
    std::string dir = host::resolve(dos_dir);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    known = dirs_.emplace(dos_dir, dir).first;
  }
  const std::string& dir = known->second;
  std::string joined = dir == "/" ? "/" : dir + "/";

  const Listing& list = listing(dir);
  answer.host_path = joined + std::string(name);
  auto match = list.names.find(folded(name));
  if (match == list.names.end()) return answer;
  const std::set<std::string>& spellings = match->second;
  answer.several = spellings.size() > 1;
  if (spellings.count(std::string(name))) {
    answer.kind = Answer::Kind::Exact;
  } else {
    answer.kind = answer.several ? Answer::Kind::Ambiguous : Answer::Kind::OtherCase;
    answer.host_path = joined + *spellings.begin();
  }
  return answer;
}

void NameCache::added(const std::string& host_path) {
  std::string dir, name;
  if (!split_host(host_path, dir, name)) return;
  auto at = listings_.find(dir);
  if (at != listings_.end() && at->second.readable) at->second.names[folded(name)].insert(name);
}

void NameCache::removed(const std::string& host_path) {
  std::string dir, name;
  if (!split_host(host_path, dir, name)) return;
  auto at = listings_.find(dir);
  if (at == listings_.end()) return;
  auto match = at->second.names.find(folded(name));
  if (match == at->second.names.end()) return;
  match->second.erase(name);
  if (match->second.empty()) at->second.names.erase(match);
}

}  // namespace host
