// SPDX-License-Identifier: GPL-2.0-or-later
// The journal reader: any bytes are read without a fault, and a journal it
// takes is one it would write itself (one spelling of each journal), with
// every path where a unit of work writes.
//
// Input: the first byte chooses whether the rest is taken as it is or gets
// the checksum that a journal ends with, so that the reader past the
// checksum is reached as well. Journals of older tarnelers (no checksum) are
// read too: written anew, they must read back.
#include <charconv>
#include <string>

#include "fuzz_support.h"
#include "tarneler/apply/unit_of_work.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool seal = data[0] & 1;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (seal) {
    char hex[17];
    auto [end, ec] = std::to_chars(hex, hex + sizeof hex, journal_checksum(text), 16);
    text += "end ";
    text.append(hex, end);
    text += " \n";
  }
  const std::string home = "/board/fd/TARNELER.JNL";
  std::optional<Plan> plan = parse_journal(text, home);
  (void)journal_unit(text);
  if (!plan) return 0;
  if (plan->from_old_journal) {
    // An older tarneler's journal, written anew in today's kind, reads back as it was written.
    const std::string now = journal_text(*plan);
    std::optional<Plan> again = parse_journal(now, home);
    fuzz::expect(again && journal_text(*again) == now, "an older journal written anew reads back");
    return 0;
  }
  fuzz::expect(journal_text(*plan) == text, "a journal read back is written with the same bytes");
  for (const PlannedList& list : plan->lists)
    fuzz::expect(list.host_path.size() >= 9 && list.lines.empty(), "a journal's files.bbs is a path, without its lines");
  for (const PlanStep& step : plan->steps) {
    fuzz::expect(step.list < plan->lists.size() && step.target_list < plan->lists.size(), "steps name their lists");
    fuzz::expect(step.name.find('/') == std::string::npos, "a step's name is a plain name");
  }
  return 0;
}
