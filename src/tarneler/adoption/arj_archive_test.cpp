// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/archive_diz.h"
#include "tarneler/adoption/arj_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "host/archive_access.h"
#include "tarneler/adoption/arj_unpack.h"
#include "diz_outcome_name.h"
#include "test_support.h"

namespace {

const std::string kData = TEST_DATA_DIR;

std::optional<std::string> arj_program() { return host::find_program("arj"); }

// "Found:<text>" or the outcome's name, for readable comparisons.
std::string read_of(const std::string& file, const std::optional<std::string>& arj = std::nullopt) {
  DizRead r = read_archive_diz(file, arj);
  return r.outcome == DizOutcome::Found ? "Found:" + r.text : outcome_name(r.outcome);
}

std::uint32_t le16(const std::string& s, std::size_t at) {
  return std::uint32_t(static_cast<unsigned char>(s[at])) | std::uint32_t(static_cast<unsigned char>(s[at + 1])) << 8;
}
std::uint32_t le32(const std::string& s, std::size_t at) { return le16(s, at) | le16(s, at + 2) << 16; }

// Where the first member's header and its packed data lie in an archive with
// no extended headers.
struct Layout {
  std::size_t header = 0;  // its basic header, behind id and size
  std::size_t header_size = 0;
  std::size_t data = 0;
  std::size_t packed_size = 0;
};

Layout layout_of(const std::string& arj) {
  Layout l;
  const std::size_t main_size = le16(arj, 2);
  l.header = 4 + main_size + 4 + 2 + 4;
  l.header_size = le16(arj, l.header - 2);
  l.data = l.header + l.header_size + 4 + 2;
  l.packed_size = le32(arj, l.header + 12);
  return l;
}

// The first member's basic header changed by `change`, its CRC made to fit.
template <class Change>
std::string with_header(std::string arj, Change change) {
  const Layout l = layout_of(arj);
  change(arj, l.header);
  const std::uint32_t crc = arj_crc32(reinterpret_cast<const unsigned char*>(arj.data() + l.header), l.header_size);
  for (int i = 0; i < 4; ++i) arj[l.header + l.header_size + i] = char(crc >> (8 * i));
  return arj;
}

// The same text at every method, made by the arj program (tests/data/make_fixtures.sh).
TEST(ArjReader, EveryMethodWithoutTheArjProgram) {
  const std::string text = read_file(kData + "/ARJTEXT.DIZ");
  ASSERT_GT(text.size(), 6000u);
  for (int m = 0; m <= 4; ++m) {
    const std::string file = kData + "/ARJ_M" + std::to_string(m) + ".ARJ";
    const std::string arj = read_file(file);
    ASSERT_EQ(int(static_cast<unsigned char>(arj[layout_of(arj).header + 5])), m) << file;  // as the name says
    EXPECT_TRUE(read_of(file) == "Found:" + text) << file;
  }
  EXPECT_EQ(read_of(kData + "/DISKED.ARJ"), "Found:Disk editor for DOS\r\n  sectors and FATs\r\n");
}

TEST(ArjReader, HandMadeFastStreams) {
  // Method 4: a 0 bit and the byte 'A'; then a length of 3 (1 0, then 0) at a
  // distance of 1 (0, then nine bits of 0).
  const unsigned char aaaa[] = {0x20, 0xC0, 0x00};
  unsigned char out[64];
  ASSERT_TRUE(arj_unpack(4, aaaa, sizeof aaaa, out, 4));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 4), "AAAA");
  ASSERT_TRUE(arj_unpack(4, aaaa, sizeof aaaa, out, 2));  // a match cut at the end
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "AA");
  const unsigned char behind_start[] = {0x80, 0x00};  // the same match with nothing before it
  EXPECT_FALSE(arj_unpack(4, behind_start, sizeof behind_start, out, 3));
  EXPECT_FALSE(arj_unpack(4, aaaa, 0, out, 64));  // literals of zero bits, read far behind the end
  const unsigned char stored[] = {'a', 'b', 'c'};
  EXPECT_TRUE(arj_unpack(0, stored, 3, out, 3));
  EXPECT_FALSE(arj_unpack(0, stored, 2, out, 3));
  EXPECT_FALSE(arj_unpack(5, stored, 3, out, 3));
  EXPECT_TRUE(arj_unpack(1, stored, 0, out, 0));
}

// Every byte of the packed data changed in turn: the unpacking fails, or its
// CRC does not fit, or (where the change makes no difference) it gives the text.
TEST(ArjReader, EveryPackedByteDamagedInTurn) {
  const std::string text = read_file(kData + "/ARJTEXT.DIZ");
  std::string out(text.size(), '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  for (int m = 1; m <= 4; ++m) {
    SCOPED_TRACE(m);
    const std::string arj = read_file(kData + "/ARJ_M" + std::to_string(m) + ".ARJ");
    const Layout l = layout_of(arj);
    const std::uint32_t crc = le32(arj, l.header + 20);
    std::string packed = arj.substr(l.data, l.packed_size);
    auto* p = reinterpret_cast<unsigned char*>(packed.data());
    ASSERT_TRUE(arj_unpack(unsigned(m), p, packed.size(), o, out.size()));
    ASSERT_EQ(arj_crc32(o, out.size()), crc);
    int failed = 0;
    for (std::size_t i = 0; i < packed.size(); ++i) {
      for (unsigned char flip : {0x01, 0x80, 0xFF}) {
        packed[i] ^= char(flip);
        const bool ok = arj_unpack(unsigned(m), p, packed.size(), o, out.size());
        if (!ok) ++failed;
        if (ok && arj_crc32(o, out.size()) == crc) {
          ASSERT_EQ(out, text) << i;
        }
        packed[i] ^= char(flip);
      }
    }
    if (m < 4) {
      EXPECT_GT(failed, 0);  // the code tables are checked, not only the CRC
    }
    // Cut short: the rest is missing.
    for (std::size_t n = 0; n < packed.size(); n += 1 + n / 4) {
      const bool ok = arj_unpack(unsigned(m), p, n, o, out.size());
      EXPECT_TRUE(!ok || arj_crc32(o, out.size()) != crc) << n;
    }
  }
}

TEST(ArjReader, DamagedArchives) {
  const std::string arj = read_file(kData + "/ARJ_M1.ARJ");
  const Layout l = layout_of(arj);
  TempDir dir;
  auto outcome = [&](const std::string& bytes) {
    write_file(dir / "X.ARJ", bytes);
    return read_of(dir / "X.ARJ");
  };
  std::string data_changed = arj;
  for (std::size_t i = 0; i < 4; ++i) data_changed[l.data + l.packed_size / 2 + i] ^= 0x5A;
  EXPECT_EQ(outcome(data_changed), "Damaged");
  std::string header_changed = arj;
  header_changed[l.header + 8] ^= 0x01;  // the member's time: the header's CRC does not fit
  EXPECT_EQ(outcome(header_changed), "Damaged");
  EXPECT_EQ(outcome(with_header(arj, [](std::string& a, std::size_t h) { a[h + 20] ^= 0x01; })), "Damaged");  // its CRC
  EXPECT_EQ(outcome(with_header(arj, [](std::string& a, std::size_t h) { a[h + 16] += 1; })), "Damaged");  // its size
  for (std::size_t n = 0; n < arj.size(); n += 1 + n / 3) EXPECT_EQ(outcome(arj.substr(0, n)), n < 2 ? "NotArchive" : "Damaged") << n;
  // A member that claims more than a megabyte is not unpacked.
  EXPECT_EQ(outcome(with_header(arj, [](std::string& a, std::size_t h) { a[h + 18] = 0x20; })), "TooLarge");
}

TEST(ArjReader, ExtendedHeadersArePassedOver) {
  const std::string text = read_file(kData + "/ARJTEXT.DIZ");
  const std::string arj = read_file(kData + "/ARJ_M1.ARJ");
  const Layout l = layout_of(arj);
  const std::size_t ext_at = l.header + l.header_size + 4;  // the size of the first extended header: 0
  const std::string data = "extra!";
  const std::uint32_t crc = arj_crc32(reinterpret_cast<const unsigned char*>(data.data()), data.size());
  std::string ext = std::string("\x06\x00", 2) + data;
  for (int i = 0; i < 4; ++i) ext += char(crc >> (8 * i));
  TempDir dir;
  write_file(dir / "EXT.ARJ", arj.substr(0, ext_at) + ext + ext + arj.substr(ext_at));  // two of them
  EXPECT_TRUE(read_of(dir / "EXT.ARJ") == "Found:" + text);
  // One that claims more than the file holds.
  write_file(dir / "LONG.ARJ", arj.substr(0, ext_at) + std::string("\xFF\xFF", 2) + arj.substr(ext_at));
  EXPECT_EQ(read_of(dir / "LONG.ARJ"), "Damaged");
}

TEST(ArjReader, WhatIsNotReadHereGoesToTheArjProgram) {
  const std::string arj = read_file(kData + "/ARJ_M1.ARJ");
  TempDir dir;
  const std::string unknown = dir / "METHOD7.ARJ", garbled = dir / "GARBLED.ARJ";
  write_file(unknown, with_header(arj, [](std::string& a, std::size_t h) { a[h + 5] = 7; }));
  write_file(garbled, with_header(arj, [](std::string& a, std::size_t h) { a[h + 4] |= 0x01; }));
  EXPECT_EQ(read_of(unknown), "NeedsArj");
  EXPECT_EQ(read_of(unknown, "/bin/false"), "Damaged");  // the program was run, and failed
  EXPECT_EQ(read_of(garbled), "Encrypted");              // no program reads it without the password
  EXPECT_EQ(read_of(garbled, "/bin/false"), "Encrypted");
  EXPECT_EQ(read_of(kData + "/GARBLED.ARJ"), "Encrypted");
  for (unsigned flag : {0x04u, 0x08u}) {  // continued in the next volume, from the one before
    write_file(dir / "VOLUME.ARJ", with_header(arj, [flag](std::string& a, std::size_t h) { a[h + 4] |= char(flag); }));
    EXPECT_EQ(read_of(dir / "VOLUME.ARJ"), "NeedsArj") << flag;
  }
}

// Archives made here by the arj program, at every method, of texts that take
// every path of the reader: empty, one byte, skewed bytes, many blocks.
TEST(ArjReader, ArchivesOfTheArjProgramAtEveryMethod) {
  const auto arj = arj_program();
  if (!arj) GTEST_SKIP() << "the arj program is not installed";
  std::string skewed, big;
  for (unsigned x = 1; skewed.size() < 150000;) {
    x = x * 1103515245u + 12345u;
    const unsigned r = (x >> 16) & 0x7FFF;
    skewed += char(r < 16384 ? 'e' : r < 24576 ? ' ' : r < 28672 ? char('a' + r % 26) : char(r));  // codes to 15 bits
  }
  for (unsigned n = 0; big.size() < (1u << 20); ++n) big += "Line " + std::to_string(n * 7919 % 100003) + " of a long text\r\n";
  big.resize(1u << 20);
  TempDir dir;
  int count = 0;
  for (const std::string& text : {std::string(), std::string("x"), skewed, big}) {
    write_file(dir / "FILE_ID.DIZ", text);
    for (int m = 0; m <= 4; ++m) {
      SCOPED_TRACE(std::to_string(text.size()) + " bytes, method " + std::to_string(m));
      const std::string file = dir / ("M" + std::to_string(count++) + ".ARJ");
      RunResult r = run_program(*arj, {"a", "-m" + std::to_string(m), file, "FILE_ID.DIZ"}, dir.path());
      ASSERT_EQ(r.code, 0) << r.out;
      EXPECT_TRUE(read_of(file) == "Found:" + text.substr(0, kDizReadLimit));
    }
  }
}

}  // namespace
