// SPDX-License-Identifier: GPL-2.0-or-later
// Finds functions whose body is over a limit of lines in the sources under a
// directory (tests left out): a function that long does more than one thing
// and is split into named pieces by what each does. The body's lines are
// those between the line of its opening brace and the line of its closing
// one. Run by ctest on src/ as
//   function_lengths SOURCE_DIR LIMIT [EXCEPTED_DIR...]
// where an excepted directory (relative to SOURCE_DIR) is passed over. The
// exit code is 1 when a function is over the limit.
//
// It reads C++ as this project writes it, not as a compiler does: comments,
// strings (raw ones too), character literals and preprocessor lines are
// blanked; a brace is a function's when it opens at namespace or class level
// after a head with a parameter list that is not a declaration of a
// namespace, class, enum or an initialised variable.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The text with comments, literals and preprocessor lines turned to spaces,
// line feeds kept so that offsets keep their line.
std::string blank_out_non_code(const std::string& in) {
  std::string out = in;
  std::size_t i = 0;
  const std::size_t n = in.size();
  bool line_start = true;
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  while (i < n) {
    const char c = in[i];
    if (line_start && c == '#') {
      std::size_t j = i;
      while (j < n && !(in[j] == '\n' && in[j - 1] != '\\')) ++j;
      blank(i, j);
      i = j;
      continue;
    }
    if (c == '\n') {
      line_start = true;
      ++i;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) line_start = false;
    if (c == '/' && i + 1 < n && in[i + 1] == '/') {
      std::size_t j = in.find('\n', i);
      if (j == std::string::npos) j = n;
      blank(i, j);
      i = j;
    } else if (c == '/' && i + 1 < n && in[i + 1] == '*') {
      std::size_t j = in.find("*/", i + 2);
      j = j == std::string::npos ? n : j + 2;
      blank(i, j);
      i = j;
    } else if (c == 'R' && i + 1 < n && in[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(in[i - 1])) || in[i - 1] == '_') ||
                in[i - 1] == 'u' || in[i - 1] == 'U' || in[i - 1] == 'L' || in[i - 1] == '8')) {
      const std::size_t open = in.find('(', i + 2);
      if (open == std::string::npos) return out;
      const std::string close = ")" + in.substr(i + 2, open - i - 2) + "\"";
      std::size_t j = in.find(close, open);
      j = j == std::string::npos ? n : j + close.size();
      blank(i, j);
      i = j;
    } else if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(in[i - 1]))))) {
      // A quote after a digit is a digit separator (1'000), not a literal.
      std::size_t j = i + 1;
      while (j < n && in[j] != c && in[j] != '\n') j += in[j] == '\\' ? 2 : 1;
      blank(i, j + 1);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\n\r");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\n\r");
  return s.substr(b, e - b + 1);
}

bool has_word(const std::string& head, const std::string& word) {
  std::size_t at = 0;
  auto ident = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
  while ((at = head.find(word, at)) != std::string::npos) {
    const bool left = at == 0 || !ident(head[at - 1]);
    const bool right = at + word.size() >= head.size() || !ident(head[at + word.size()]);
    if (left && right) return true;
    at += word.size();
  }
  return false;
}

enum class BraceKind { kScope, kFunction, kOther };

// What a brace at namespace or class level opens, by the head before it.
BraceKind kind_of(const std::string& raw_head) {
  const std::string head = trimmed(raw_head);
  if (has_word(head, "namespace") || has_word(head, "extern")) return BraceKind::kScope;
  const auto paren = head.find('(');
  const auto assign = head.find('=');
  const bool declares_type = has_word(head, "class") || has_word(head, "struct") || has_word(head, "union");
  if (has_word(head, "enum")) return BraceKind::kOther;
  if (declares_type && (paren == std::string::npos || head.find(')') == std::string::npos)) return BraceKind::kScope;
  if (paren == std::string::npos) return BraceKind::kOther;
  // An initialised variable (its = before any parameter list), unless it is
  // an operator= being defined.
  if (assign != std::string::npos && assign < paren && !has_word(head.substr(0, assign + 1), "operator"))
    return BraceKind::kOther;
  return BraceKind::kFunction;
}

// Whether a function head goes on past its parameter list into a
// constructor's initialiser list (a lone colon, not a scope's two).
bool has_init_list(const std::string& head) {
  std::size_t k = head.find('(');
  for (int depth = 0; k < head.size(); ++k) {
    if (head[k] == '(') ++depth;
    if (head[k] == ')' && --depth == 0) break;
  }
  for (++k; k < head.size(); ++k)
    if (head[k] == ':') {
      if (k + 1 < head.size() && head[k + 1] == ':') {
        ++k;
        continue;
      }
      return true;
    }
  return false;
}

struct LongFunction {
  std::size_t line;
  std::size_t body_lines;
};

std::vector<LongFunction> long_functions(const std::string& code, std::size_t limit) {
  std::vector<LongFunction> found;
  std::vector<std::size_t> line_of(code.size() + 1, 1);
  for (std::size_t i = 0, line = 1; i < code.size(); ++i) {
    line_of[i] = line;
    if (code[i] == '\n') ++line;
  }
  std::string head;
  std::size_t i = 0;
  // Skips from an opening brace past its matching closing one; returns the
  // offset of the closing brace.
  auto skip_block = [&](std::size_t open) {
    int depth = 0;
    for (std::size_t j = open; j < code.size(); ++j) {
      if (code[j] == '{') ++depth;
      if (code[j] == '}' && --depth == 0) return j;
    }
    return code.size() - 1;
  };
  int paren_depth = 0;
  while (i < code.size()) {
    const char c = code[i];
    if (c == '(') ++paren_depth;
    if (c == ')') --paren_depth;
    if (c == ';' || c == '}') {
      head.clear();
      paren_depth = 0;
      ++i;
      continue;
    }
    if (c != '{') {
      head += c;
      ++i;
      continue;
    }
    // A brace inside parentheses (a default argument) or in a constructor's
    // initialiser list after a member's name belongs to the head.
    const std::string t = trimmed(head);
    const bool in_init_list = !t.empty() && (std::isalnum(static_cast<unsigned char>(t.back())) || t.back() == '_') &&
                              kind_of(head) == BraceKind::kFunction && has_init_list(t);
    if (paren_depth > 0 || in_init_list) {
      const std::size_t close = skip_block(i);
      head += code.substr(i, close + 1 - i);
      i = close + 1;
      continue;
    }
    const BraceKind kind = kind_of(head);
    head.clear();
    if (kind == BraceKind::kScope) {
      ++i;
      continue;
    }
    const std::size_t close = skip_block(i);
    if (kind == BraceKind::kFunction) {
      const std::size_t body = line_of[close] - line_of[i] - (line_of[close] > line_of[i] ? 1 : 0);
      if (body > limit) found.push_back({line_of[i], body});
    }
    i = close + 1;
  }
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: function_lengths SOURCE_DIR LIMIT [EXCEPTED_DIR...]\n";
    return 2;
  }
  const fs::path root = argv[1];
  const std::size_t limit = std::stoul(argv[2]);
  std::vector<std::string> excepted(argv + 3, argv + argc);
  int over = 0;
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const fs::path& p = e.path();
    if (!e.is_regular_file() || (p.extension() != ".h" && p.extension() != ".cpp")) continue;
    if (p.stem().string().ends_with("_test")) continue;
    const std::string rel = fs::relative(p, root).generic_string();
    bool skip = false;
    for (const auto& dir : excepted) skip = skip || rel.starts_with(dir + "/");
    if (skip) continue;
    ++files;
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    for (const auto& f : long_functions(blank_out_non_code(text.str()), limit)) {
      std::cout << rel << ":" << f.line << ": function body of " << f.body_lines << " lines (limit " << limit
                << ")\n";
      ++over;
    }
  }
  std::cout << files << " files checked\n";
  return over == 0 ? 0 : 1;
}
