// The files.bbs line list against a plain walk of its lines: after every
// operation it holds the same lines as a vector changed by line_matches, and
// find() gives the first line that line_matches accepts. A file's entry is its
// line and the blank-led lines below it: a change or a removal takes the whole
// entry, and a continuation line is never a file's line.
//
// Input: a sequence of operations, each an operation byte and its arguments.
// Names are mostly taken from the lines held (in another case, cut short or
// lengthened by a byte), so that they match; some are raw bytes.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "tarneler/apply/files_bbs.h"

namespace {

using Walk = std::vector<std::string>;

bool ends_word(char c) { return c == ' ' || c == '\t' || c == '\n'; }

char other_case(char c) {
  if (c >= 'a' && c <= 'z') return char(c - 32);
  if (c >= 'A' && c <= 'Z') return char(c + 32);
  return c;
}

// A line as reading a files.bbs gives it: not empty, a line feed only at its end.
std::string line_text(fuzz::Steering& in) {
  std::string text(in.take(in.byte() % 40));
  if (std::size_t lf = text.find('\n'); lf != std::string::npos) text.resize(lf + 1);
  return text;
}

std::string name_for(fuzz::Steering& in, const Walk& walk) {
  const std::uint8_t how = in.byte();
  if (how >= 0xC0 || walk.empty()) return std::string(in.take(how & 15));
  const std::string& line = walk[in.byte() % walk.size()];
  std::size_t end = 0;
  while (end < line.size() && !ends_word(line[end])) ++end;
  std::string name = line.substr(0, end);
  if (how & 1)
    for (char& c : name) c = other_case(c);
  if (how & 2) name.resize(in.byte() % (name.size() + 1));
  if (how & 4) name += char(in.byte());
  return name;
}

// With `same_spelling`, only lines that begin with the name spelled as it is.
bool matches(std::string_view line, std::string_view name, bool same_spelling) {
  return line_matches(line, name) && (!same_spelling || line.starts_with(name));
}

bool continues(const std::string& line) { return !line.empty() && (line.front() == ' ' || line.front() == '\t'); }

bool heads_entry(const Walk& walk, std::size_t i, std::string_view name, bool same_spelling) {
  return (i == 0 || !continues(walk[i])) && matches(walk[i], name, same_spelling);
}

// The line after the entry that begins at `i`.
std::size_t entry_end(const Walk& walk, std::size_t i) {
  for (++i; i < walk.size() && continues(walk[i]); ++i) {
  }
  return i;
}

std::size_t first_match(const Walk& walk, std::string_view name, bool same_spelling) {
  for (std::size_t i = 0; i < walk.size(); ++i)
    if (heads_entry(walk, i, name, same_spelling)) return i;
  return walk.size();
}

// Continuation lines as a form writes them; some of them empty.
std::vector<std::string> further_lines(fuzz::Steering& in) {
  std::vector<std::string> lines;
  for (int n = in.byte() % 4; n > 0; --n) {
    const std::uint8_t how = in.byte();
    std::string text(in.take(how % 8));
    std::erase(text, '\n');
    lines.push_back(continuation_line(ContinuationForm{1 + std::size_t(how >> 6), '|'}, text));
  }
  return lines;
}

void expect_same(const LineList& list, const Walk& walk) {
  fuzz::expect(list.lines().size() == walk.size(), "the list holds another number of lines");
  std::size_t i = 0;
  for (const bbs_line& line : list.lines()) fuzz::expect(line.text == walk[i++], "a line differs from the plain walk");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Steering in(data, size);
  LineList list;
  Walk walk;
  while (!in.empty()) {
    const std::uint8_t op = in.byte();
    const bool same_spelling = op & 0x80;
    switch (op % 6) {
      case 0: {
        std::string text = line_text(in);
        if (text.empty()) break;
        list.store(text);
        walk.push_back(text);
        break;
      }
      case 1: {
        std::string name = name_for(in, walk);
        std::string description(in.take(in.byte() % 16));
        list.add_files_bbs_line(name, description);
        walk.push_back(files_bbs_line(name, description));
        break;
      }
      case 2: {
        std::string name = name_for(in, walk);
        std::string description(in.take(in.byte() % 16));
        const std::vector<std::string> further = further_lines(in);
        list.change_line(name, description, same_spelling, further);
        // A new line keeps the download counter of the old one, and the
        // entry's further lines give way to the new ones.
        std::vector<std::size_t> heads;
        for (std::size_t i = 0; i < walk.size(); ++i)
          if (heads_entry(walk, i, name, same_spelling)) heads.push_back(i);
        long shift = 0;
        for (std::size_t head : heads) {
          const std::size_t at = std::size_t(long(head) + shift);
          walk[at] = files_bbs_line(name, described(walk[at], name, description));
          const std::size_t end = entry_end(walk, at);
          walk.erase(walk.begin() + long(at + 1), walk.begin() + long(end));
          walk.insert(walk.begin() + long(at + 1), further.begin(), further.end());
          shift += long(further.size()) - long(end - at - 1);
        }
        break;
      }
      case 3: {
        std::string name = name_for(in, walk);
        const bbs_line* got = list.find(name, same_spelling);
        std::size_t want = first_match(walk, name, same_spelling);
        if (want == walk.size()) {
          fuzz::expect(got == nullptr, "find() gives a line where none matches");
          break;
        }
        fuzz::expect(got != nullptr, "find() misses a matching line");
        std::size_t at = 0;
        for (const bbs_line& line : list.lines()) {
          if (&line == got) break;
          ++at;
        }
        fuzz::expect(at == want, "find() gives another line than the first that matches");
        break;
      }
      case 4: {
        std::string name = name_for(in, walk);
        list.delete_orphan(name, same_spelling);
        if (std::size_t at = first_match(walk, name, same_spelling); at < walk.size())
          walk.erase(walk.begin() + long(at), walk.begin() + long(entry_end(walk, at)));
        break;
      }
      case 5:
        list.end_last_line();
        if (!walk.empty() && walk.back().back() != '\n') walk.back() += '\n';
        break;
    }
    expect_same(list, walk);
  }
  list.free_memory();
  fuzz::expect(list.lines().empty(), "free_memory() leaves lines");
  return 0;
}
