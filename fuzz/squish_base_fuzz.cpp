// SPDX-License-Identifier: GPL-2.0-or-later
// The Squish reader: any bytes as a .sqd and a .sqi are opened and every
// message read without a fault, every size in them bounded before use, and
// reading never changes a byte of the files.
//
// Input: a little-endian word, the length of the .sqd; its bytes; the rest is the .sqi.
#include "common/squish_base.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Steering in(data, size);
  const std::uint16_t sqd_size = in.word();
  const std::string sqd(in.take(sqd_size)), sqi(in.rest());
  const std::string base = fuzz::scratch() + "/BASE";
  fuzz::write_input("BASE.sqd", sqd);
  fuzz::write_input("BASE.sqi", sqi);
  squish::Base b(base);
  base::Status s = b.open();
  fuzz::expect(s.ok() || s.path == b.sqd() || s.path == b.sqi(), "a status names one of the base's files");
  fuzz::expect(s.ok() || !s.reason.empty(), "a status says why");
  if (s.ok()) {
    for (std::size_t i = 0; i < b.size(); ++i) {
      squish::Message m;
      base::Status r = b.read(i, m);
      if (!r.ok()) continue;
      fuzz::expect(m.umsgid == b.record(i).umsgid, "a message read has its index record's UMSGID");
      fuzz::expect(m.text.size() <= sqd.size(), "no text longer than the file");
      for (const std::string& k : m.kludges) fuzz::expect(k.find('\x01') == std::string::npos, "a control line split at 0x01");
      std::size_t place;
      fuzz::expect(b.find(m.umsgid, place).ok() && place == i, "a message is found again by its UMSGID");
    }
  }
  std::ifstream d(b.sqd(), std::ios::binary), x(b.sqi(), std::ios::binary);
  std::string d2(std::istreambuf_iterator<char>(d), {}), x2(std::istreambuf_iterator<char>(x), {});
  fuzz::expect(d2 == sqd && x2 == sqi, "reading leaves the files as they were");
  return 0;
}
