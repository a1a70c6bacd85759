#include "host/dos_name_cache.h"

#include <dirent.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "host/ascii.h"
#include "host/dos_file.h"
#include "host/dos_path.h"

namespace host {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Names in the order of their case-blind form, names alike in it by their
// bytes: all spellings of one name stand together, the first in byte order
// first, which is the one resolve() takes.
int compare_folded(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(ascii::upper(a[i]));
    const auto y = static_cast<unsigned char>(ascii::upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

struct Name {
  std::string name;
  bool gone = false;  // removed since the directory was read
};

bool before(const Name& a, const Name& b) {
  const int c = compare_folded(a.name, b.name);
  return c != 0 ? c < 0 : a.name < b.name;
}

// The first place in `names` of `name` or of what comes after it.
std::vector<Name>::iterator place_of(std::vector<Name>& names, std::string_view name) {
  return std::lower_bound(names.begin(), names.end(), name, [](const Name& n, std::string_view key) {
    const int c = compare_folded(n.name, key);
    return c != 0 ? c < 0 : std::string_view(n.name) < key;
  });
}

// The names of `names` that differ from `name` only in case, `name` among them.
std::pair<std::vector<Name>::const_iterator, std::vector<Name>::const_iterator> spellings_in(
    const std::vector<Name>& names, std::string_view name) {
  auto from = std::lower_bound(names.begin(), names.end(), name,
                               [](const Name& n, std::string_view key) { return compare_folded(n.name, key) < 0; });
  auto to = from;
  while (to != names.end() && compare_folded(to->name, name) == 0) ++to;
  return {from, to};
}

// Splits a host path into its directory (no trailing '/', "/" for the root) and name.
bool split_host(const std::string& path, std::string& dir, std::string& name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  dir = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
  return !name.empty();
}

// A directory's names as read, sorted, and the changes told since. A removed
// name is marked, an added one waits in a short list of its own: a change is
// no shift of a listing of 200,000 names, and the short list is merged in
// once it is as long as the root of the listing's length.
struct Listing {
  bool readable = false;
  std::vector<Name> names;
  std::vector<Name> recent;  // added since, in the same order
  std::size_t gone = 0;      // names marked removed

  struct Spellings {
    std::size_t count = 0;
    bool exact = false;
    const std::string* first = nullptr;  // in byte order
  };
  Spellings spellings(std::string_view name) const {
    Spellings s;
    for (const std::vector<Name>* part : {&names, &recent}) {
      auto [from, to] = spellings_in(*part, name);
      for (auto it = from; it != to; ++it) {
        if (it->gone) continue;
        ++s.count;
        s.exact = s.exact || it->name == name;
        if (!s.first || it->name < *s.first) s.first = &it->name;
      }
    }
    return s;
  }

  void add(const std::string& name) {
    auto at = place_of(names, name);
    if (at != names.end() && at->name == name) {
      if (at->gone) {
        at->gone = false;
        --gone;
      }
      return;
    }
    auto soon = place_of(recent, name);
    if (soon != recent.end() && soon->name == name) return;
    recent.insert(soon, Name{name});
    if (recent.size() > 16 && recent.size() * recent.size() > names.size()) merge();
  }

  void remove(const std::string& name) {
    auto at = place_of(names, name);
    if (at != names.end() && at->name == name) {
      if (!at->gone) {
        at->gone = true;
        ++gone;
        if (gone > 16 && gone > names.size() / 2) merge();
      }
      return;
    }
    auto soon = place_of(recent, name);
    if (soon != recent.end() && soon->name == name) recent.erase(soon);
  }

  // One listing again, without the removed names.
  void merge() {
    std::vector<Name> all;
    all.reserve(names.size() - gone + recent.size());
    auto a = names.begin(), b = recent.begin();
    while (a != names.end() || b != recent.end()) {
      if (a != names.end() && a->gone) {
        ++a;
      } else if (b == recent.end() || (a != names.end() && before(*a, *b))) {
        all.push_back(std::move(*a++));
      } else {
        all.push_back(std::move(*b++));
      }
    }
    names.swap(all);
    recent.clear();
    gone = 0;
  }
};

std::shared_ptr<NameCache::Listings>& open_cache() {
  static std::shared_ptr<NameCache::Listings> cache;
  return cache;
}

}  // namespace

struct NameCache::Listings {
  std::unordered_map<std::string, std::string> dirs;  // DOS directory -> host directory
  std::unordered_map<std::string, Listing> by_dir;    // host directory -> its names

  Listing& listing(const std::string& host_dir) {
    auto [at, fresh] = by_dir.try_emplace(host_dir);
    if (!fresh) return at->second;
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(host_dir.c_str()), closedir);
    if (!d) return at->second;
    Listing& list = at->second;
    list.readable = true;
    while (dirent* e = readdir(d.get())) {
      std::string_view name(e->d_name);
      if (name == "." || name == "..") continue;
      list.names.push_back(Name{std::string(name)});
    }
    std::sort(list.names.begin(), list.names.end(), before);
    return list;
  }
};

NameCache::NameCache() : listings_(open_cache() ? open_cache() : std::make_shared<Listings>()) {}

DirectoryCache::DirectoryCache() {
  if (open_cache()) return;
  open_cache() = std::make_shared<NameCache::Listings>();
  opened_ = true;
}

DirectoryCache::~DirectoryCache() {
  if (opened_) open_cache().reset();
}

std::string NameCache::resolve(std::string_view dos_path) { return find(dos_path).host_path; }

std::string NameCache::directory(std::string_view dos_dir) {
  std::string_view path = dos_dir;
  bool trailing = false;
  while (!path.empty() && is_separator(path.back())) {
    path.remove_suffix(1);
    trailing = true;
  }
  // The root, a drive alone, a name without a directory, "." and "..": as resolve() gives them.
  std::size_t sep = path.find_last_of("\\/");
  if (sep == std::string_view::npos) return host::resolve(dos_dir);
  std::string_view name = path.substr(sep + 1);
  if (name == "." || name == "..") return host::resolve(dos_dir);
  std::string out = resolve(path);
  if (trailing && out.back() != '/') out += '/';
  return out;
}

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
  auto known = listings_->dirs.find(dos_dir);
  if (known == listings_->dirs.end()) {
    std::string dir = host::resolve(dos_dir);
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    known = listings_->dirs.emplace(dos_dir, dir).first;
  }
  const std::string& dir = known->second;
  std::string joined = dir == "/" ? "/" : dir + "/";

  const Listing& list = listings_->listing(dir);
  answer.host_path = joined + std::string(name);
  const Listing::Spellings spellings = list.spellings(name);
  if (spellings.count == 0) return answer;
  answer.several = spellings.count > 1;
  if (spellings.exact) {
    answer.kind = Answer::Kind::Exact;
  } else {
    answer.kind = answer.several ? Answer::Kind::Ambiguous : Answer::Kind::OtherCase;
    answer.host_path = joined + *spellings.first;
  }
  return answer;
}

void NameCache::added(const std::string& host_path) {
  std::string dir, name;
  if (!split_host(host_path, dir, name)) return;
  auto at = listings_->by_dir.find(dir);
  if (at != listings_->by_dir.end() && at->second.readable) at->second.add(name);
}

void NameCache::removed(const std::string& host_path) {
  std::string dir, name;
  if (!split_host(host_path, dir, name)) return;
  auto at = listings_->by_dir.find(dir);
  if (at != listings_->by_dir.end()) at->second.remove(name);
}

}  // namespace host
