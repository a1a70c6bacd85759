// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/dos_name_cache.h"

#include <dirent.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/ascii.h"
#include "host/attributes.h"
#include "host/dir_reads.h"
#include "host/dos_path.h"

namespace host {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Splits a host path into its directory (no trailing '/', "/" for the root) and name.
bool split_host(const std::string& path, std::string& dir, std::string& name) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  dir = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
  return !name.empty();
}

// The first eight bytes of a case-blind form, the first byte highest, zeros
// behind a shorter one: integers in the order of the texts' bytes, so that
// most comparisons of two names are one of two integers.
std::uint64_t leading(std::string_view folded) {
  std::uint64_t key = 0;
  const std::size_t n = std::min<std::size_t>(folded.size(), 8);
  for (std::size_t i = 0; i < n; ++i) key |= std::uint64_t(static_cast<unsigned char>(folded[i])) << (56 - 8 * i);
  return key;
}

// A name asked for: its case-blind form, and that form's leading bytes.
struct Probe {
  std::string_view name;
  std::string folded;
  std::uint64_t key;
  explicit Probe(std::string_view n) : name(n), folded(ascii::upper(n)), key(leading(folded)) {}
};

// A directory's names, sorted by their case-blind form and names alike in it
// by their bytes: all spellings of one name stand together, the first in
// byte order first, which is the one resolve() takes. The bytes of the names
// stand in one text, each name followed by its case-blind form where that
// differs. A removed name is marked; an added one waits in a short list of
// its own, merged in once it is as long as the root of the listing's length:
// a change is no shift of a listing of 200,000 names.
class Listing {
 public:
  bool readable = false;

  void read(DIR* d) {
    readable = true;
    while (dirent* e = readdir(d)) {
      std::string_view name(e->d_name);
      if (name != "." && name != "..") names_.push_back(store(name));
    }
    sort();
  }

  struct Spellings {
    std::size_t count = 0;
    bool exact = false;
    std::string_view first;  // in byte order
  };
  Spellings spellings(std::string_view name) const {
    Spellings s;
    const Probe probe(name);
    for (const std::vector<Name>* part : {&names_, &recent_}) {
      auto at = std::lower_bound(part->begin(), part->end(), probe,
                                 [this](const Name& n, const Probe& p) { return compare_folded(n, p) < 0; });
      for (; at != part->end() && compare_folded(*at, probe) == 0; ++at) {
        if (at->gone) continue;
        const std::string_view spelled = name_of(*at);
        if (s.count++ == 0 || spelled < s.first) s.first = spelled;
        s.exact = s.exact || spelled == name;
      }
    }
    return s;
  }

  // Every spelling of the name, in byte order.
  std::vector<std::string> all_spellings(std::string_view name) const {
    std::vector<std::string> out;
    const Probe probe(name);
    for (const std::vector<Name>* part : {&names_, &recent_}) {
      auto at = std::lower_bound(part->begin(), part->end(), probe,
                                 [this](const Name& n, const Probe& p) { return compare_folded(n, p) < 0; });
      for (; at != part->end() && compare_folded(*at, probe) == 0; ++at)
        if (!at->gone) out.emplace_back(name_of(*at));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  bool any_upper_case() const {
    for (const std::vector<Name>* part : {&names_, &recent_})
      for (const Name& n : *part)
        if (!n.gone) {
          const std::string_view spelled = name_of(n);
          if (std::any_of(spelled.begin(), spelled.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return true;
        }
    return false;
  }

  void add(std::string_view name) {
    if (name.size() > kLongest) return;
    const Probe probe(name);
    auto at = place_of(names_, probe);
    if (at != names_.end() && name_of(*at) == name) {
      if (at->gone) {
        at->gone = false;
        --gone_;
      }
      return;
    }
    auto soon = place_of(recent_, probe);
    if (soon != recent_.end() && name_of(*soon) == name) return;
    recent_.insert(soon, store(name));
    if (recent_.size() > 16 && recent_.size() * recent_.size() > names_.size()) merge();
  }

  void remove(std::string_view name) {
    const Probe probe(name);
    auto at = place_of(names_, probe);
    if (at != names_.end() && name_of(*at) == name) {
      if (!at->gone) {
        at->gone = true;
        if (++gone_ > 16 && gone_ > names_.size() / 2) merge();
      }
      return;
    }
    auto soon = place_of(recent_, probe);
    if (soon != recent_.end() && name_of(*soon) == name) recent_.erase(soon);
  }

 private:
  struct Name {
    std::uint64_t key;        // leading() of its case-blind form
    std::uint64_t at : 40;    // in text_
    std::uint64_t size : 22;  // of the name, and of its case-blind form
    std::uint64_t folds : 1;  // its case-blind form differs, and follows it
    std::uint64_t gone : 1;   // removed since the directory was read
  };
  // No file system holds a longer name (a directory entry's is below 64 KiB).
  static constexpr std::size_t kLongest = (std::size_t(1) << 22) - 1;

  std::string_view name_of(const Name& n) const { return std::string_view(text_).substr(n.at, n.size); }
  std::string_view key_of(const Name& n) const {
    return std::string_view(text_).substr(n.folds ? n.at + n.size : n.at, n.size);
  }

  // Case-blind forms compared, their leading bytes first: where these are
  // equal, so are the forms up to the shorter one's end or the eighth byte.
  static int compare_tails(std::uint64_t key_a, std::string_view a, std::uint64_t key_b, std::string_view b) {
    if (key_a != key_b) return key_a < key_b ? -1 : 1;
    const std::size_t same = std::min<std::size_t>({8, a.size(), b.size()});
    return a.substr(same).compare(b.substr(same));
  }
  int compare_folded(const Name& n, const Probe& p) const { return compare_tails(n.key, key_of(n), p.key, p.folded); }
  bool before(const Name& a, const Name& b) const {
    const int c = compare_tails(a.key, key_of(a), b.key, key_of(b));
    return c != 0 ? c < 0 : name_of(a) < name_of(b);
  }

  Name store(std::string_view name) {
    Name n;
    n.at = text_.size();
    n.size = name.size();
    n.folds = false;
    n.gone = false;
    text_ += name;
    if (std::any_of(name.begin(), name.end(), ascii::is_lower)) {
      n.folds = true;
      text_ += name;
      for (std::size_t i = text_.size() - name.size(); i < text_.size(); ++i) text_[i] = ascii::upper(text_[i]);
    }
    n.key = leading(key_of(n));
    return n;
  }

  // By the leading bytes, one byte at a time from the last (a pass where all
  // names have the same byte is left out); then names alike in these by the
  // rest of their forms and by their bytes.
  void sort() {
    auto by_all = [this](const Name& a, const Name& b) { return before(a, b); };
    const std::size_t n = names_.size();
    if (n <= 64) {
      std::sort(names_.begin(), names_.end(), by_all);
      return;
    }
    std::array<std::array<std::size_t, 256>, 8> counts{};
    for (const Name& x : names_)
      for (int b = 0; b < 8; ++b) ++counts[b][(x.key >> (8 * b)) & 0xFF];
    std::vector<Name> other;
    for (int b = 0; b < 8; ++b) {
      std::array<std::size_t, 256>& place = counts[b];
      if (place[(names_.front().key >> (8 * b)) & 0xFF] == n) continue;
      std::size_t sum = 0;
      for (std::size_t& c : place) sum += std::exchange(c, sum);
      other.resize(n);
      for (const Name& x : names_) other[place[(x.key >> (8 * b)) & 0xFF]++] = x;
      names_.swap(other);
    }
    for (auto run = names_.begin(); run != names_.end();) {
      auto end = std::find_if(run + 1, names_.end(), [&](const Name& x) { return x.key != run->key; });
      if (end - run > 1) std::sort(run, end, by_all);
      run = end;
    }
  }

  // The first place in `part` of the name, or of what comes after it.
  std::vector<Name>::iterator place_of(std::vector<Name>& part, const Probe& probe) {
    return std::lower_bound(part.begin(), part.end(), probe, [&](const Name& n, const Probe& p) {
      const int c = compare_folded(n, p);
      return c != 0 ? c < 0 : name_of(n) < p.name;
    });
  }

  // One list again, without the removed names.
  void merge() {
    std::vector<Name> all;
    all.reserve(names_.size() - gone_ + recent_.size());
    auto a = names_.begin(), b = recent_.begin();
    while (a != names_.end() || b != recent_.end()) {
      if (a != names_.end() && a->gone) ++a;
      else if (b == recent_.end() || (a != names_.end() && before(*a, *b))) all.push_back(*a++);
      else all.push_back(*b++);
    }
    names_.swap(all);
    recent_.clear();
    gone_ = 0;
  }

  std::string text_;
  std::vector<Name> names_;
  std::vector<Name> recent_;  // added since the directory was read
  std::size_t gone_ = 0;      // names marked removed
};

std::shared_ptr<NameCache::Listings>& open_cache() {
  static std::shared_ptr<NameCache::Listings> cache;
  return cache;
}

DirectoryCache::Reach& reached() {
  static DirectoryCache::Reach reach = DirectoryCache::Reach::NameCaches;
  return reach;
}

}  // namespace

struct NameCache::Listings {
  std::unordered_map<std::string, std::string> dirs;  // DOS directory -> host directory
  std::unordered_map<std::string, Listing> by_dir;    // host directory -> its names

  Listing& listing(const std::string& host_dir) {
    auto [at, fresh] = by_dir.try_emplace(host_dir);
    if (!fresh) return at->second;
    DirHandle d = open_directory(host_dir);
    if (d) at->second.read(d.get());
    return at->second;
  }
};

NameCache::NameCache() : listings_(open_cache() ? open_cache() : std::make_shared<Listings>()) {}

namespace {

// resolve()'s lookup of a component in the open unit's listing of its directory.
std::string lookup_in_unit(const std::string& dir, std::string_view name) {
  std::string key = dir.empty() ? "." : dir;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  // A directory that cannot be read lists nothing: the name stays as given.
  const Listing::Spellings spellings = open_cache()->listing(key).spellings(name);
  return spellings.count == 0 || spellings.exact ? std::string(name) : std::string(spellings.first);
}

// resolve() as far as the open unit reaches.
void look_up_as_reached(DirectoryCache::Reach reach) {
  using Reach = DirectoryCache::Reach;
  set_name_lookup(reach == Reach::NameCaches ? nullptr : lookup_in_unit, reach == Reach::Directories);
}

}  // namespace

DirectoryCache::DirectoryCache(Reach reach) {
  if (!open_cache()) {
    open_cache() = std::make_shared<NameCache::Listings>();
    opened_ = true;
  }
  // Inside a unit that reaches as far already, the inner one takes nothing away.
  if (reach > reached()) {
    before_ = std::exchange(reached(), reach);
    raised_ = true;
    look_up_as_reached(reach);
  }
}

DirectoryCache::~DirectoryCache() {
  if (raised_) {
    reached() = before_;
    look_up_as_reached(before_);
  }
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
    answer.host_path = joined + std::string(spellings.first);
  }
  return answer;
}

std::vector<std::string> NameCache::spellings(std::string_view dos_path) {
  const Answer answer = find(dos_path);
  std::string dir, name;
  if (answer.kind == Answer::Kind::Missing || !split_host(answer.host_path, dir, name)) return {};
  return listings_->listing(dir).all_spellings(name);
}

bool NameCache::any_upper_case_name(std::string_view dos_path) {
  std::string dir, name;
  if (!split_host(find(dos_path).host_path, dir, name)) return false;
  return listings_->listing(dir).any_upper_case();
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
