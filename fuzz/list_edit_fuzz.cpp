// SPDX-License-Identifier: GPL-2.0-or-later
// The edit of a files.bbs against the plain reading of its rules: a text, a
// list of edits, and after every edit the same new text as a vector of all
// its lines changed by line_matches, and find() giving the first line that
// matches. The edit surveys only the names the edits use, so that the
// entries it does not hold must pass through untouched.
//
// Input: the continuation rule, the text's lines, then the edits, each an
// operation byte and its arguments. Names are mostly taken from the lines
// (in another case, cut short or lengthened by a byte), so that they match;
// some are raw bytes.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "plain_list.h"
#include "tarneler/apply/file_ops.h"
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/list_edit.h"

namespace {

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

std::string name_for(fuzz::Steering& in, const std::vector<std::string>& lines) {
  const std::uint8_t how = in.byte();
  if (how >= 0xC0 || lines.empty()) {
    std::string name(in.take(how & 15));
    while (!name.empty() && ends_word(name.front())) name.erase(0, 1);
    return name;
  }
  const std::string& line = lines[in.byte() % lines.size()];
  std::size_t end = 0;
  while (end < line.size() && !ends_word(line[end])) ++end;
  std::string name = line.substr(0, end);
  if (how & 1)
    for (char& c : name) c = other_case(c);
  if (how & 2) name.resize(in.byte() % (name.size() + 1));
  if (how & 4) name += char(in.byte());
  // A plain file name never begins with a blank (the planner refuses one that does).
  while (!name.empty() && ends_word(name.front())) name.erase(0, 1);
  return name;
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

// The last line of the text gets its line feed only as the new text is
// written: an entry or a line given back may lack it where the plain
// reading already has it.
std::string_view unfed(std::string_view line) { return line.ends_with('\n') ? line.substr(0, line.size() - 1) : line; }

bool same_entry(const std::optional<ListEdit::Entry>& a, const std::optional<ListEdit::Entry>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->size() != b->size()) return false;
  for (std::size_t i = 0; i < a->size(); ++i)
    if (unfed((*a)[i]) != unfed((*b)[i])) return false;
  return true;
}

struct Edit {
  int op = 0;  // 0 change, 1 find, 2 remove, 3 add, 4 arrive
  bool same_spelling = false;
  std::string name, description;
  std::vector<std::string> further;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Steering in(data, size);
  const ContinuationRule rule = in.byte() & 1 ? ContinuationRule{"|+"} : ContinuationRule{};
  std::vector<std::string> text;
  for (int n = in.byte() % 24; n > 0; --n)
    if (std::string line = line_text(in); !line.empty()) text.push_back(line);
  // As a file is read: every line but the last ends in its line feed.
  for (std::size_t i = 0; i + 1 < text.size(); ++i)
    if (!text[i].ends_with('\n')) text[i] += '\n';

  std::vector<Edit> edits;
  WantedNames wanted;
  bool arriving = false;
  while (!in.empty() && edits.size() < 64) {
    const std::uint8_t op = in.byte();
    Edit e;
    // Arrivals come behind a list's own changes; finds go anywhere.
    e.op = arriving && op % 5 != 1 ? 4 : op % 5;
    e.same_spelling = op & 0x80;
    e.name = name_for(in, text);
    e.description = std::string(in.take(in.byte() % 16));
    std::erase(e.description, '\n');
    e.further = further_lines(in);
    // A reply's name ends at a blank, a message's text at a zero byte; the
    // planner refuses a name that is not plain.
    if (!is_plain_name(e.name) || std::any_of(e.name.begin(), e.name.end(), [](char c) { return ends_word(c) || c == 0; }))
      continue;
    arriving = arriving || e.op == 4;
    wanted.add(e.name);
    edits.push_back(std::move(e));
  }

  ListEdit edit(rule);
  HeldLines held(text);
  edit.survey(held, in.byte() & 1 ? WantedNames::every() : wanted);
  PlainList plain{text, rule, std::nullopt};
  for (const Edit& e : edits) {
    switch (e.op) {
      case 0:
        fuzz::expect(same_entry(edit.change_line(e.name, e.description, e.same_spelling, e.further),
                                plain.change_line(e.name, e.description, e.same_spelling, e.further)),
                     "change_line() gives another old entry");
        break;
      case 1: {
        const std::string* got = edit.find(e.name, e.same_spelling);
        const auto want = plain.matching(e.name, e.same_spelling);
        fuzz::expect((got != nullptr) == !want.empty(), "find() and the plain reading disagree on a match");
        if (got && !want.empty())
          fuzz::expect(unfed(*got) == unfed(plain.lines[want.front()]), "find() gives another line");
        break;
      }
      case 2:
        fuzz::expect(same_entry(edit.delete_orphan(e.name, e.same_spelling), plain.delete_orphan(e.name, e.same_spelling)),
                     "delete_orphan() gives another entry");
        break;
      case 3:
        edit.add_entry(e.name, e.description, e.further);
        plain.add_entry(e.name, e.description, e.further);
        break;
      default: {
        ListEdit::Entry entry{files_bbs_line(e.name, e.description)};
        entry.insert(entry.end(), e.further.begin(), e.further.end());
        edit.put_arrival(e.name, entry);
        plain.put_arrival(e.name, entry);
      }
    }
    HeldLines again(text);
    std::string now;
    fuzz::expect(edit.render(again, [&](std::string_view line) { now += line; }),
                 "render() takes the surveyed text for another");
    fuzz::expect(now == plain.text(), "the new text differs from the plain reading");
  }
  return 0;
}
