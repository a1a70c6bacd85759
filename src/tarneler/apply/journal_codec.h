// The journal's bytes: a plan written out before the unit changes anything,
// and read back by the run that finishes it. Its records are lines of fields
// (the same fields as a reply's receipt order), ended by a checksum of them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tarneler/apply/plan.h"

// Fields of a record: "<length>:<text> ", "<number> " and "<hex> ", each
// with one spelling (no leading zero, no plus, small letters), so that what
// is read back is what was written.
namespace fields {

void put_text(std::string& out, std::string_view text);
void put_number(std::string& out, long long n);
void put_hex(std::string& out, std::uint64_t n);

// Reads back what the put_ functions wrote. A field that is not one of
// theirs, leading zeros included, leaves the reader not ok() and gives 0 or
// nothing; the fields after it are then of no account.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool next_is(std::string_view word) const;
  bool literal(std::string_view word);
  long long number();
  // A number from 0 to `max`.
  std::uint64_t number_up_to(std::uint64_t max);
  std::uint64_t hex();
  std::string text();
  bool flag();  // 0 or 1
  std::int16_t area();
  char letter();  // one byte and its blank
  bool ok() const { return ok_; }
  bool at_end() const { return at_ == text_.size(); }

 private:
  bool canonical_digits(std::size_t from) const;
  std::string fail_empty();
  std::string_view text_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace fields

// The journal's bytes for a plan, ended by a checksum of them, and the plan
// back from them: nothing when they are not a whole journal, their checksum
// does not match, or a path in them is not one that a unit of work writes
// (a files.bbs, a file in the directory of a files.bbs it names, a message
// in a directory beside the journal's own place `journal_host`).
std::string journal_text(const Plan& plan);
// The same bytes, given to `sink` a line at a time as they are made.
void put_journal_text(const Plan& plan, const std::function<void(std::string_view)>& sink);
std::optional<Plan> parse_journal(std::string_view text, const std::string& journal_host);
// The checksum that ends a journal, of the text before its "end ".
std::uint64_t journal_checksum(std::string_view text);
// What a journal was for (the reply or the report, as shown), read as far
// as its text allows; empty when not even that can be read.
std::string journal_unit(std::string_view text);
