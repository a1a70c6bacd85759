// SPDX-License-Identifier: GPL-2.0-or-later
// The JAM reader: any bytes as a .jhr, a .jdx and a .jdt are opened and
// every message read without a fault, every size in them bounded before
// use, and reading never changes a byte of the files.
//
// Input: two little-endian words, the lengths of the .jhr and the .jdx; their
// bytes; the rest is the .jdt.
#include "common/jam_base.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Steering in(data, size);
  const std::uint16_t jhr_size = in.word(), jdx_size = in.word();
  const std::string jhr(in.take(jhr_size)), jdx(in.take(jdx_size)), jdt(in.rest());
  const std::string base = fuzz::scratch() + "/BASE";
  fuzz::write_input("BASE.jhr", jhr);
  fuzz::write_input("BASE.jdx", jdx);
  fuzz::write_input("BASE.jdt", jdt);
  jam::Base b(base);
  base::Status s = b.open();
  fuzz::expect(s.ok() || s.path == b.jhr() || s.path == b.jdx() || s.path == b.jdt(), "a status names one of the base's files");
  fuzz::expect(s.ok() || !s.reason.empty(), "a status says why");
  if (s.ok()) {
    fuzz::expect(b.active() <= b.size(), "no more active messages than index records");
    for (std::size_t i = 0; i < b.size(); ++i) {
      jam::Message m;
      base::Status r = b.read(i, m);
      fuzz::expect(r.ok() || r.outcome == base::Outcome::Gone, "an opened base reads every indexed header");
      if (!r.ok()) continue;
      fuzz::expect(m.text.size() <= jdt.size(), "no text longer than the .jdt");
      if (m.attributes & jam::kDeleted) continue;
      std::size_t place;
      jam::Message again;
      fuzz::expect(b.find(jam::Ref{m.header, m.msgid}, place).ok() && b.read(place, again).ok() &&
                       again.msgid == m.msgid && again.header == m.header,
                   "a message is found again by its header and MSGID");
    }
  }
  std::ifstream h(b.jhr(), std::ios::binary), x(b.jdx(), std::ios::binary), t(b.jdt(), std::ios::binary);
  std::string h2(std::istreambuf_iterator<char>(h), {}), x2(std::istreambuf_iterator<char>(x), {}),
      t2(std::istreambuf_iterator<char>(t), {});
  fuzz::expect(h2 == jhr && x2 == jdx && t2 == jdt, "reading leaves the files as they were");
  return 0;
}
