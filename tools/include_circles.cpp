// SPDX-License-Identifier: GPL-2.0-or-later
// Finds include circles between the modules under a source directory: a
// module is a .h/.cpp pair (tests left out), and it needs another when one of
// its two files includes the other's header. Modules that need each other,
// directly or around a circle, are printed as one group; the exit code is 1
// when there is any. Run by ctest on src/.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: include_circles SOURCE_DIR\n";
    return 2;
  }
  const fs::path root = argv[1];
  std::map<std::string, std::set<std::string>> needs;  // module -> modules it includes
  const std::regex include_line(R"(^\s*#\s*include\s*"([^"]+)\.h")");
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const fs::path& p = e.path();
    if (!e.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
    if (p.stem().string().ends_with("_test")) continue;
    std::string module = fs::relative(p, root).replace_extension().generic_string();
    needs[module];
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) {
      std::smatch m;
      if (std::regex_search(line, m, include_line) && m[1] != module && fs::exists(root / (m[1].str() + ".h")))
        needs[module].insert(m[1]);
    }
  }
  // Tarjan's strongly connected components.
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> on_stack;
  std::vector<std::vector<std::string>> circles;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    on_stack.insert(v);
    for (const std::string& w : needs[v]) {
      if (!index.count(w)) {
        visit(w);
        low[v] = std::min(low[v], low[w]);
      } else if (on_stack.count(w)) {
        low[v] = std::min(low[v], index[w]);
      }
    }
    if (low[v] != index[v]) return;
    std::vector<std::string> group;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      on_stack.erase(w);
      group.push_back(w);
    } while (w != v);
    if (group.size() > 1) circles.push_back(group);
  };
  for (const auto& [module, _] : needs)
    if (!index.count(module)) visit(module);
  for (auto& group : circles) {
    std::sort(group.begin(), group.end());
    std::cout << "include circle:";
    for (const std::string& m : group) {
      std::cout << "\n  " << m << " includes";
      for (const std::string& n : needs[m])
        if (std::find(group.begin(), group.end(), n) != group.end()) std::cout << " " << n;
    }
    std::cout << "\n";
  }
  if (circles.empty()) std::cout << "no include circles under " << root.generic_string() << "\n";
  return circles.empty() ? 0 : 1;
}
