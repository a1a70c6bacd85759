// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/journal_codec.h"

#include "common/file_name.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/text.h"
#include "host/disk.h"
#include "tarneler/apply/file_ops.h"
#include "tarneler/apply/planner.h"

namespace {

using Kind = PlanStep::Kind;

// Kind 3: steps with what they write, checksums of each files.bbs, the
// journal's own checksum. Those of earlier kinds (whole files.bbs, no
// checksum) are not read: --drop-journal moves one aside.
constexpr std::string_view kJournalHead = "TARNELER JOURNAL 4\n";
// Kind 3 is kind 4 with the files.bbs checksums made a byte at a time: one
// left by an older tarneler is finished with its own kind.
constexpr std::string_view kJournalHeadByBytes = "TARNELER JOURNAL 3\n";

std::string_view journal_head(ChecksumKind kind) {
  return kind == ChecksumKind::Bytes ? kJournalHeadByBytes : kJournalHead;
}
constexpr std::string_view kJournalEnd = "end ";
}  // namespace

namespace fields {

void put_text(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
  out += ' ';
}

void put_hex(std::string& out, std::uint64_t n) {
  char buf[17];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, 16);
  out.append(buf, end);
  out += ' ';
}

void put_number(std::string& out, long long n) {
  out += std::to_string(n);
  out += ' ';
}

bool Reader::next_is(std::string_view word) const { return ok_ && text_.substr(at_).starts_with(word); }

bool Reader::literal(std::string_view word) {
  if (!text_.substr(at_).starts_with(word)) return ok_ = false;
  at_ += word.size();
  return true;
}

// Numbers as put_number and put_text write them: no sign but a minus, no
// leading zero, so that a record has one spelling.
bool Reader::canonical_digits(std::size_t from) const {
  std::size_t i = from;
  if (i < text_.size() && text_[i] == '-') ++i;
  if (i >= text_.size() || text_[i] < '0' || text_[i] > '9') return false;
  if (text_[i] == '0' && i + 1 < text_.size() && text_[i + 1] >= '0' && text_[i + 1] <= '9') return false;
  return !(text_[i] == '0' && i != from);  // no "-0"
}

long long Reader::number() {
  if (!canonical_digits(at_)) {
    ok_ = false;
    return 0;
  }
  long long n = 0;
  auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), n);
  if (ec != std::errc() || end == text_.data() + text_.size() || *end != ' ') {
    ok_ = false;
    return 0;
  }
  at_ = std::size_t(end - text_.data()) + 1;
  return n;
}

std::uint64_t Reader::number_up_to(std::uint64_t max) {
  long long n = number();
  if (n < 0 || std::uint64_t(n) > max) {
    ok_ = false;
    return 0;
  }
  return std::uint64_t(n);
}

std::uint64_t Reader::hex() {
  // As put_hex writes them, in small letters: one spelling of each value.
  for (std::size_t i = at_; i < text_.size() && text_[i] != ' '; ++i)
    if (!((text_[i] >= '0' && text_[i] <= '9') || (text_[i] >= 'a' && text_[i] <= 'f')) ||
        (i == at_ && text_[i] == '0' && i + 1 < text_.size() && text_[i + 1] != ' ')) {
      ok_ = false;
      return 0;
    }
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), n, 16);
  if (ec != std::errc() || end == text_.data() + text_.size() || *end != ' ') {
    ok_ = false;
    return 0;
  }
  at_ = std::size_t(end - text_.data()) + 1;
  return n;
}

std::string Reader::text() {
  std::size_t colon = text_.find(':', at_);
  if (colon == std::string_view::npos || text_[at_] == '-' || !canonical_digits(at_)) return fail_empty();
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + colon, n);
  if (ec != std::errc() || end != text_.data() + colon || n > text_.size() - colon - 1) return fail_empty();
  std::string out(text_.substr(colon + 1, n));
  at_ = colon + 1 + n;
  if (at_ >= text_.size() || text_[at_] != ' ') return fail_empty();
  ++at_;
  return out;
}

bool Reader::flag() {
  long long n = number();
  if (n != 0 && n != 1) ok_ = false;
  return n == 1;
}

std::int16_t Reader::area() {
  long long n = number();
  if (n < INT16_MIN || n > INT16_MAX) ok_ = false;
  return std::int16_t(n);
}

char Reader::letter() {
  if (at_ + 1 >= text_.size() || text_[at_ + 1] != ' ') {
    ok_ = false;
    return 0;
  }
  char c = text_[at_];
  at_ += 2;
  return c;
}

std::string Reader::fail_empty() {
  ok_ = false;
  return {};
}

}  // namespace fields

namespace {

// A step's record, without its line end.
void put_step(std::string& out, const PlanStep& s) {
  out += "step ";
  out += char(s.kind);
  out += ' ';
  for (long long n : {(long long)s.failed, (long long)s.same_spelling, (long long)s.had_line, (long long)s.area,
                      (long long)s.move_to, (long long)s.list, (long long)s.target_list})
    fields::put_number(out, n);
  fields::put_text(out, s.name);
  for (const CompactText* f : {&s.description, &s.source, &s.target, &s.shown_source, &s.shown_target, &s.carried})
    fields::put_text(out, *f);
  fields::put_number(out, (long long)s.further.size());
  for (const std::string& line : s.further) fields::put_text(out, line);
  fields::put_text(out, s.change_line);
  // The sets of its areas; a journal of an older tarneler has none (code page 437).
  if (s.charset != Charset::CP437 || s.target_charset != Charset::CP437) {
    fields::put_text(out, charset_name(s.charset));
    fields::put_text(out, charset_name(s.target_charset));
  }
}

// What the reply's receipt tells besides the steps, to whom it goes, and a
// reply of a message base by the base's stable name of it.
void put_reply_lines(const Plan& plan, std::string& out, const std::function<void()>& line_done) {
  for (const std::string& line : plan.notes.refused) {
    out += "refused ";
    fields::put_text(out, line);
    line_done();
  }
  for (const std::string& line : plan.notes.unanswered) {
    out += "unanswered ";
    fields::put_text(out, line);
    line_done();
  }
  if (!plan.receipt.empty()) {
    out += "receipt ";
    fields::put_text(out, plan.receipt);
    line_done();
  }
  if (plan.base_reply.in_base()) {
    const BaseReply& b = plan.base_reply;
    out += "base ";
    out += b.kind == NetmailKind::Jam ? 'J' : 'S';
    out += ' ';
    fields::put_text(out, b.base);
    fields::put_text(out, b.shown);
    fields::put_number(out, b.ref.id);
    fields::put_text(out, b.ref.msgid);
    line_done();
  }
}

}  // namespace

void put_journal_text(const Plan& plan, const std::function<void(std::string_view)>& sink) {
  // A line at a time, so that a reply of many answers is never held twice.
  LinesChecksum sum(ChecksumKind::Bytes);
  std::string out(journal_head(plan.checksum));
  auto line_done = [&] {
    out += '\n';
    sum.add(out);
    sink(out);
    out.clear();
  };
  out += "unit ";
  fields::put_text(out, plan.what);
  fields::put_text(out, plan.reply);
  fields::put_number(out, plan.kill_reply);
  fields::put_number(out, (long long)plan.lists.size());
  fields::put_number(out, (long long)plan.steps.size());
  line_done();
  for (const PlannedList& list : plan.lists) {
    out += "list ";
    fields::put_text(out, list.path);
    fields::put_text(out, list.host_path);
    fields::put_number(out, list.existed);
    fields::put_number(out, list.write);
    fields::put_hex(out, list.before);
    fields::put_hex(out, list.after);
    line_done();
  }
  for (const PlanStep& s : plan.steps) {
    put_step(out, s);
    line_done();
  }
  // The files.bbs whose lines end in LF when they have none of their own to
  // keep: the run that finishes the unit writes them as this one would.
  for (std::size_t i = 0; i < plan.lists.size(); ++i)
    if (plan.lists[i].new_lf) {
      out += "lf ";
      fields::put_number(out, (long long)i);
      line_done();
    }
  put_reply_lines(plan, out, line_done);
  out += kJournalEnd;
  fields::put_hex(out, sum.value());
  out += '\n';
  sink(out);
}

std::string journal_text(const Plan& plan) {
  std::string text;
  put_journal_text(plan, [&](std::string_view piece) { text += piece; });
  return text;
}

namespace {

bool has_step_up(const std::string& path) {
  if (path.empty()) return true;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + at, end - at);
    if (part == "." || part == "..") return true;
    at = end + 1;
  }
  return false;
}

std::string name_part(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file of the step in the directory of the files.bbs it belongs to, under its name.
bool beside(const std::string& file, const PlannedList& list, const std::string& name) {
  return !has_step_up(file) && host::directory_part(file) == host::directory_part(list.host_path) &&
         equal_ignoring_case(name_part(file), name);
}

bool is_message_name(const std::string& name) {
  std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string::npos || !equal_ignoring_case(name.substr(dot), ".msg")) return false;
  for (std::size_t i = 0; i < dot; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Every path names what a unit of work writes, by name and place: a journal
// changed by hand or by a fault must not turn the replay on another file.
bool paths_are_sound(const Plan& plan, const std::string& journal_host) {
  for (const PlannedList& list : plan.lists) {
    if (has_step_up(list.host_path) || !is_files_bbs_name(name_part(list.host_path))) return false;
    std::size_t sep = list.path.find_last_of("\\/");  // a DOS path, or a host area's path
    if (sep == std::string::npos || !is_files_bbs_name(list.path.substr(sep + 1))) return false;
  }
  for (const PlanStep& s : plan.steps) {
    if (name_refusal(s.name, true)) return false;  // a single name inside its directory
    if (s.kind == Kind::Describe || s.kind == Kind::Add) continue;
    if (is_files_bbs_name(s.name)) return false;
    if (!beside(s.source, plan.lists[s.list], s.name)) return false;
    if (s.kind == Kind::Move && !beside(s.target, plan.lists[s.target_list], s.name)) return false;
    if (s.kind == Kind::Move && !line_matches(s.carried, s.name)) return false;
  }
  // A base's reply: the journal stands in the base's own directory.
  if (plan.base_reply.in_base()) {
    const std::string& b = plan.base_reply.base;
    if (!plan.reply.empty() || has_step_up(b) || name_part(b).empty() ||
        host::directory_part(b) != host::directory_part(journal_host))
      return false;
  }
  if (!plan.reply.empty()) {
    // A message in a directory beside the journal (the netmail directory),
    // or beside it in the same one.
    const std::string home = host::directory_part(journal_host);
    const std::string dir = host::directory_part(plan.reply);
    if (has_step_up(plan.reply) || !is_message_name(name_part(plan.reply))) return false;
    if (dir != home && host::directory_part(dir) != home) return false;
  }
  return true;
}

}  // namespace

namespace {

// The journal's head and its unit line, in every kind of journal: what the
// unit is for and how many lists and steps follow (no more than its bytes).
bool read_unit_head(fields::Reader& in, std::string_view head, std::size_t size, Plan& plan, long long& lists,
                    long long& steps) {
  if (!in.literal(head) || !in.literal("unit ")) return false;
  plan.what = in.text();
  plan.reply = in.text();
  plan.kill_reply = in.flag();
  lists = in.number();
  steps = in.number();
  return in.ok() && lists >= 0 && steps >= 0 && lists <= (long long)size && steps <= (long long)size &&
         in.literal("\n");
}

// The head of a step line, in every kind of journal: its kind, flags, areas
// and the lists it belongs to. False when it is not a step of these lists.
bool read_step_head(fields::Reader& in, long long lists, bool with_had_line, PlanStep& s) {
  in.literal("step ");
  char kind = in.letter();
  if (kind != char(Kind::Describe) && kind != char(Kind::Add) && kind != char(Kind::Move) && kind != char(Kind::Kill))
    return false;
  s.kind = Kind(kind);
  s.failed = in.flag();
  s.same_spelling = in.flag();
  if (with_had_line) s.had_line = in.flag();
  s.area = in.area();
  s.move_to = in.area();
  long long list = in.number(), target_list = in.number();
  if (list < 0 || list >= lists || target_list < 0 || target_list >= lists) return false;
  s.list = std::size_t(list);
  s.target_list = std::size_t(target_list);
  return true;
}

// A journal of an older tarneler, interrupted while it worked: its files.bbs
// whole as they were when planned, its steps without what they carry (kind 1),
// or with a new description's continuation lines (kind 2); no checksum. Its
// checksums and what its moves carry follow from those lines (settle()).
constexpr std::string_view kOldJournalHead = "TARNELER JOURNAL 1\n";
constexpr std::string_view kOldJournalHeadWithFurther = "TARNELER JOURNAL 2\n";

std::optional<Plan> parse_old_journal(std::string_view text) {
  const bool with_further = text.starts_with(kOldJournalHeadWithFurther);
  constexpr std::string_view kOldEnd = "end\n";
  fields::Reader in(text);
  Plan plan;
  plan.from_old_journal = true;
  long long lists = 0, steps = 0;
  if (!read_unit_head(in, with_further ? kOldJournalHeadWithFurther : kOldJournalHead, text.size(), plan, lists,
                      steps))
    return std::nullopt;
  for (long long i = 0; i < lists && in.ok(); ++i) {
    PlannedList list;
    in.literal("list ");
    list.path = in.text();
    list.host_path = in.text();
    list.existed = in.flag();
    long long lines = in.number();
    if (!in.ok() || lines < 0 || lines > (long long)text.size() || !in.literal("\n")) return std::nullopt;
    for (long long l = 0; l < lines && in.ok(); ++l) list.lines.push_back(in.text());
    in.literal("\n");
    plan.lists.push_back(std::move(list));
  }
  for (long long i = 0; i < steps && in.ok(); ++i) {
    PlanStep s;
    if (!read_step_head(in, lists, false, s)) return std::nullopt;
    s.name = in.text();
    for (CompactText* f : {&s.description, &s.source, &s.target, &s.shown_source, &s.shown_target}) *f = in.text();
    if (with_further) {
      long long further = in.number();
      if (!in.ok() || further < 0 || further > (long long)text.size()) return std::nullopt;
      for (long long l = 0; l < further && in.ok(); ++l) s.further.push_back(in.text());
    }
    in.literal("\n");
    plan.steps.push_back(std::move(s));
  }
  if (!in.literal(kOldEnd) || !in.ok() || !in.at_end()) return std::nullopt;
  return plan;
}

// The text of a journal of today before its end, when its checksum matches.
std::optional<std::string_view> checked_text(std::string_view text) {
  std::size_t end = text.rfind(kJournalEnd);
  if (end == std::string_view::npos) return std::nullopt;
  fields::Reader tail(text.substr(end + kJournalEnd.size()));
  std::uint64_t want = tail.hex();
  LinesChecksum sum(ChecksumKind::Bytes);
  sum.add(text.substr(0, end));
  if (!tail.ok() || !tail.literal("\n") || !tail.at_end() || sum.value() != want) return std::nullopt;
  return text.substr(0, end);
}

// The lines put_reply_lines() writes. False for a base line of no kind known.
bool read_reply_lines(fields::Reader& in, Plan& plan) {
  while (in.ok() && in.next_is("refused ") && in.literal("refused ")) {
    plan.notes.refused.push_back(in.text());
    in.literal("\n");
  }
  while (in.ok() && in.next_is("unanswered ") && in.literal("unanswered ")) {
    plan.notes.unanswered.push_back(in.text());
    in.literal("\n");
  }
  if (in.ok() && in.next_is("receipt ") && in.literal("receipt ")) {
    plan.receipt = in.text();
    in.literal("\n");
  }
  if (in.ok() && in.next_is("base ") && in.literal("base ")) {
    BaseReply& b = plan.base_reply;
    const char kind = in.letter();
    if (kind != 'J' && kind != 'S') return false;
    b.kind = kind == 'J' ? NetmailKind::Jam : NetmailKind::Squish;
    b.base = in.text();
    b.shown = in.text();
    b.ref.kind = b.kind;
    b.ref.id = std::uint32_t(in.number_up_to(0xFFFFFFFFu));
    b.ref.msgid = in.text();
    in.literal("\n");
  }
  return true;
}

}  // namespace

namespace {

// The lines that name the files.bbs whose lines end in LF when they have
// none of their own; false for one that names no files.bbs of the plan.
bool read_lf_lines(fields::Reader& in, Plan& plan) {
  while (in.ok() && in.next_is("lf ") && in.literal("lf ")) {
    const std::size_t list = std::size_t(in.number_up_to(plan.lists.size()));
    if (!in.ok() || list >= plan.lists.size()) return false;
    plan.lists[list].new_lf = true;
    in.literal("\n");
  }
  return true;
}

}  // namespace

std::optional<Plan> parse_journal(std::string_view text, const std::string& journal_host) {
  if (text.starts_with(kOldJournalHead) || text.starts_with(kOldJournalHeadWithFurther)) {
    std::optional<Plan> old = parse_old_journal(text);
    if (!old) return std::nullopt;
    // What a move carries is worked out, so that the path checks see it too.
    settle(*old);
    if (!paths_are_sound(*old, journal_host)) return std::nullopt;
    return old;
  }
  // The checksum first: nothing of a journal that changed is trusted.
  std::optional<std::string_view> checked = checked_text(text);
  if (!checked) return std::nullopt;
  text = *checked;
  fields::Reader in(text);
  Plan plan;
  plan.checksum = text.starts_with(kJournalHeadByBytes) ? ChecksumKind::Bytes : ChecksumKind::Words;
  long long lists = 0, steps = 0;
  if (!read_unit_head(in, journal_head(plan.checksum), text.size(), plan, lists, steps)) return std::nullopt;
  for (long long i = 0; i < lists && in.ok(); ++i) {
    PlannedList list;
    in.literal("list ");
    list.path = in.text();
    list.host_path = in.text();
    list.existed = in.flag();
    list.write = in.flag();
    list.before = in.hex();
    list.after = in.hex();
    in.literal("\n");
    plan.lists.push_back(std::move(list));
  }
  for (long long i = 0; i < steps && in.ok(); ++i) {
    PlanStep s;
    if (!read_step_head(in, lists, true, s)) return std::nullopt;
    s.name = in.text();
    for (CompactText* f : {&s.description, &s.source, &s.target, &s.shown_source, &s.shown_target, &s.carried})
      *f = in.text();
    long long further = in.number();
    if (!in.ok() || further < 0 || further > (long long)text.size()) return std::nullopt;
    for (long long l = 0; l < further && in.ok(); ++l) s.further.push_back(in.text());
    s.change_line = in.text();
    if (in.ok() && !in.next_is("\n")) {
      // As written: only when one is not code page 437, each in its one spelling.
      std::optional<Charset> set = charset_spelled(in.text()), target = charset_spelled(in.text());
      if (!set || !target || (*set == Charset::CP437 && *target == Charset::CP437)) return std::nullopt;
      s.charset = *set;
      s.target_charset = *target;
    }
    in.literal("\n");
    plan.steps.push_back(std::move(s));
  }
  if (!read_lf_lines(in, plan) || !read_reply_lines(in, plan)) return std::nullopt;
  if (!in.ok() || !in.at_end() || !paths_are_sound(plan, journal_host)) return std::nullopt;
  note_list_charsets(plan);
  return plan;
}

std::uint64_t journal_checksum(std::string_view text) {
  LinesChecksum sum(ChecksumKind::Bytes);
  sum.add(text);
  return sum.value();
}

std::string journal_unit(std::string_view text) {
  fields::Reader in(text);
  std::string_view head = kJournalHead;
  // Every kind of journal begins with its head and the same unit line.
  for (std::string_view kind : {kJournalHeadByBytes, kOldJournalHead, kOldJournalHeadWithFurther})
    if (in.next_is(kind)) head = kind;
  if (!in.literal(head) || !in.literal("unit ")) return {};
  std::string what = in.text();
  return in.ok() ? what : std::string();
}
