// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "diz_outcome_name.h"
#include "tarneler/adoption/archive_diz.h"
#include "tarneler/adoption/arj_unpack.h"
#include "test_support.h"

namespace {

const std::string kData = TEST_DATA_DIR;

std::string read_of(const std::string& file) {
  DizRead r = read_archive_diz(file, std::nullopt);
  return r.outcome == DizOutcome::Found ? "Found:" + r.text : outcome_name(r.outcome);
}

std::string arj_text() { return read_file(kData + "/ARJTEXT.DIZ"); }
std::string dashed_text() { return arj_text() + std::string(300, '-') + "\r\n"; }

void put(std::string& s, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) s += char(v >> (8 * i) & 0xFF);
}
void set(std::string& s, std::size_t at, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) s[at + std::size_t(i)] = char(v >> (8 * i) & 0xFF);
}
std::uint32_t crc_of(const std::string& s) {
  return arj_crc32(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

struct ZipMember {
  std::string name;
  unsigned method = 0, flags = 0;
  std::string packed;
  std::uint32_t crc = 0;
  std::size_t size = 0;
  unsigned made_by = 10;         // version 1.0 on MS-DOS; 0x3?? on Unix
  std::uint32_t external = 0x20;  // the DOS attributes; on Unix the mode in the high half
};

ZipMember stored(const std::string& name, const std::string& text) {
  return {name, 0, 0, text, crc_of(text), text.size()};
}

// A ZIP of PKZIP 1.x's layout: local headers with the data, the central
// directory, its end record.
std::string zip_of(const std::vector<ZipMember>& members) {
  std::string body, central;
  for (const ZipMember& m : members) {
    std::string fixed;
    put(fixed, 10, 2);
    put(fixed, m.flags, 2);
    put(fixed, m.method, 2);
    put(fixed, 0x2B2D6000, 4);
    put(fixed, m.crc, 4);
    put(fixed, std::uint32_t(m.packed.size()), 4);
    put(fixed, std::uint32_t(m.size), 4);
    put(fixed, std::uint32_t(m.name.size()), 2);
    put(fixed, 0, 2);
    central += "PK\x01\x02";
    put(central, m.made_by, 2);
    central += fixed;
    put(central, 0, 6);
    put(central, m.external, 4);
    put(central, std::uint32_t(body.size()), 4);
    central += m.name;
    body += "PK\x03\x04" + fixed + m.name + m.packed;
  }
  std::string end = "PK\x05\x06";
  put(end, 0, 4);
  put(end, std::uint32_t(members.size()), 2);
  put(end, std::uint32_t(members.size()), 2);
  put(end, std::uint32_t(central.size()), 4);
  put(end, std::uint32_t(body.size()), 4);
  put(end, 0, 2);
  return body + central + end;
}

// The first member of a fixture, as the fixture's central directory gives it.
ZipMember fixture_member(const std::string& file, const std::string& text) {
  const std::string zip = read_file(kData + "/" + file);
  auto le = [&](std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | std::uint8_t(zip[at + std::size_t(i)]);
    return v;
  };
  ZipMember m{"FILE_ID.DIZ", le(8, 2), le(6, 2), zip.substr(30 + le(26, 2) + le(28, 2), le(18, 4)), le(14, 4),
              le(22, 4)};
  EXPECT_EQ(m.size, text.size()) << file;
  return m;
}

TEST(ZipArchive, FixturesOfEveryPkzip1Method) {
  // Made by tests/data/make_zip_fixtures.py, checked with `unzip -t`.
  const std::string t = arj_text();
  const std::pair<const char*, std::string> cases[] = {
      {"SHRUNK.ZIP", t + t + t + t},      {"REDUCED1.ZIP", dashed_text()}, {"REDUCED2.ZIP", dashed_text()},
      {"REDUCED3.ZIP", dashed_text()},    {"REDUCED4.ZIP", dashed_text()}, {"IMPL4K2.ZIP", dashed_text()},
      {"IMPL4K3.ZIP", dashed_text()},     {"IMPL8K2.ZIP", dashed_text()},  {"IMPL8K3.ZIP", dashed_text()},
  };
  DizReader reader(std::nullopt);
  for (const auto& [file, text] : cases) {
    EXPECT_TRUE(read_of(kData + "/" + file) == "Found:" + text) << file;
    const DizRead again = reader.read(kData + "/" + file);  // one reader for one after another
    EXPECT_TRUE(again.outcome == DizOutcome::Found && again.text == text) << file;
  }
}

TEST(ZipArchive, WhichMemberIsRead) {
  const ZipMember shrunk = fixture_member("SHRUNK.ZIP", arj_text() + arj_text() + arj_text() + arj_text());
  const ZipMember imploded = fixture_member("IMPL8K3.ZIP", dashed_text());
  auto named = [](ZipMember m, const std::string& name) {
    m.name = name;
    return m;
  };
  struct {
    const char* title;
    std::vector<ZipMember> members;
    std::string want;
  } cases[] = {
      {"DESC.SDI alone", {stored("README.TXT", "x"), named(imploded, "DESC.SDI")}, "Found:" + dashed_text()},
      {"FILE_ID.DIZ before a DESC.SDI", {named(imploded, "desc.sdi"), named(shrunk, "file_id.diz")},
       "Found:" + arj_text() + arj_text() + arj_text() + arj_text()},
      {"the first of two", {named(imploded, "FILE_ID.DIZ"), named(shrunk, "FILE_ID.DIZ")}, "Found:" + dashed_text()},
      {"only below the top", {named(imploded, "DOCS/FILE_ID.DIZ")}, "None"},
      {"a name that climbs out", {named(imploded, "../FILE_ID.DIZ")}, "None"},
      {"an empty one", {{"FILE_ID.DIZ", 1, 0, "", 0, 0}}, "Found:"},
      {"locked", {[&] { ZipMember m = shrunk; m.flags |= 1; return m; }()}, "Encrypted"},
      {"a Unix file", {[&] { ZipMember m = imploded; m.made_by = 0x314; m.external = 0100644u << 16; return m; }()},
       "Found:" + dashed_text()},
      {"a Unix link of that name",
       {[&] { ZipMember m = imploded; m.made_by = 0x314; m.external = 0120777u << 16; return m; }(),
        named(shrunk, "DESC.SDI")},
       "Found:" + arj_text() + arj_text() + arj_text() + arj_text()},
  };
  TempDir dir;
  for (const auto& c : cases) {
    write_file(dir / "A.ZIP", zip_of(c.members));
    EXPECT_TRUE(read_of(dir / "A.ZIP") == c.want) << c.title;
  }
#ifdef TARNEL_HAVE_LIBARCHIVE
  // A FILE_ID.DIZ stored is read as before, also beside a DESC.SDI of PKZIP 1.x.
  write_file(dir / "B.ZIP", zip_of({named(imploded, "DESC.SDI"), stored("FILE_ID.DIZ", "stored")}));
  EXPECT_EQ(read_of(dir / "B.ZIP"), "Found:stored");
#endif
}

// The first FILE_ID.DIZ's central directory entry and local header, in an archive of it alone.
struct Layout {
  std::string zip;
  std::size_t central = 0;  // where its central directory entry begins
};

Layout imploded_zip() {
  Layout l;
  l.zip = zip_of({fixture_member("IMPL8K3.ZIP", dashed_text()), stored("README.TXT", "read me\r\n")});
  l.central = l.zip.find("PK\x01\x02");
  return l;
}

TEST(ZipArchive, APartialClearReadTheOtherWay) {
  // After the clear C makes no code; D makes 257 = CD (as other unpackers
  // read a partial clear). The CRC tells which reading the packer meant.
  std::string packed;
  unsigned acc = 0, n = 0;
  for (unsigned code : {unsigned('A'), unsigned('B'), 257u, 256u, 2u, unsigned('C'), unsigned('D'), 257u}) {
    acc |= code << n;
    for (n += 9; n >= 8; n -= 8, acc >>= 8) packed += char(acc & 0xFF);
  }
  if (n) packed += char(acc & 0xFF);
  TempDir dir;
  for (const std::string text : {"ABABCDCD", "ABABCDDC"}) {
    write_file(dir / "A.ZIP", zip_of({{"FILE_ID.DIZ", 1, 0, packed, crc_of(text), text.size()}}));
    EXPECT_EQ(read_of(dir / "A.ZIP"), text == "ABABCDCD" ? "Found:" + text : "Damaged") << text;
  }
}

TEST(ZipArchive, DamagedAndLying) {
  const Layout l = imploded_zip();
  const std::size_t data = 30 + 11;
  struct {
    const char* title;
    std::size_t at;  // a field of the central directory entry, or of the file
    std::uint32_t value;
    int bytes;
    std::string want;
  } cases[] = {
      {"a packed byte changed", data + 500, 0x5A, 1, "Damaged"},
      {"its CRC changed", l.central + 16, 0x12345678, 4, "Damaged"},
      {"more to unpack than the data holds", l.central + 24, std::uint32_t(dashed_text().size() + 1000), 4,
       "Damaged"},
      {"more than a megabyte to unpack", l.central + 24, (1u << 20) + 1, 4, "TooLarge"},
      {"packed data reaching past the end", l.central + 20, 1u << 30, 4, "Damaged"},
      {"packed data running into the central directory", l.central + 20, std::uint32_t(l.central), 4, "Damaged"},
      {"a local header that is none", l.central + 42, 7, 4, "Damaged"},
      {"a local header beyond the file", l.central + 42, 0x7FFFFFF0, 4, "Damaged"},
      {"a local name longer than the file", 26, 0xFFFF, 2, "Damaged"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    std::string bad = l.zip;
    if (c.bytes == 1)
      bad[c.at] = char(bad[c.at] ^ c.value);
    else
      set(bad, c.at, c.value, c.bytes);
    write_file(dir / "A.ZIP", bad);
    EXPECT_TRUE(read_of(dir / "A.ZIP") == c.want) << c.title << ": " << read_of(dir / "A.ZIP").substr(0, 20);
  }
  // The description's local header, behind another member's, is no local header.
  std::string second = zip_of({stored("README.TXT", "read me\r\n"), fixture_member("IMPL8K3.ZIP", dashed_text())});
  write_file(dir / "A.ZIP", second);
  EXPECT_TRUE(read_of(dir / "A.ZIP") == "Found:" + dashed_text());
  second[second.find("PK\x03\x04", 4) + 3] ^= 0x01;
  write_file(dir / "A.ZIP", second);
  EXPECT_EQ(read_of(dir / "A.ZIP"), "Damaged");
}

TEST(ZipArchive, CutShort) {
  const Layout l = imploded_zip();
  TempDir dir;
  for (std::size_t n : {std::size_t(40), std::size_t(700), l.central, l.zip.size() - 10}) {
    write_file(dir / "CUT.ZIP", l.zip.substr(0, n));
    const std::string got = read_of(dir / "CUT.ZIP");
    // Without its central directory the archive is taken member by member by
    // the archive reader, where one of PKZIP 1.x cannot be unpacked either.
    EXPECT_TRUE(got == "Damaged" || (!archive_support_built() && got == "NotArchive")) << n << ": " << got;
  }
}

// A megabyte of 'A's from two kilobytes: each code the one before and one byte more.
std::string shrunk_run(std::size_t size) {
  std::string out;
  unsigned acc = 0, n = 0, width = 9;
  auto code = [&](unsigned c) {
    while (c >= (1u << width)) {
      for (unsigned v : {256u, 1u}) {
        acc |= v << n;
        for (n += width; n >= 8; n -= 8, acc >>= 8) out += char(acc & 0xFF);
      }
      ++width;
    }
    acc |= c << n;
    for (n += width; n >= 8; n -= 8, acc >>= 8) out += char(acc & 0xFF);
  };
  code('A');
  std::size_t made = 1;
  for (unsigned c = 257; made < size; ++c) {
    code(c);
    made += c - 255;
  }
  if (n) out += char(acc & 0xFF);
  return out;
}

TEST(ZipArchive, ABombIsUnpackedNoFurtherThanAMegabyte) {
  const std::size_t mb = 1u << 20;
  const std::string run(mb, 'A');
  const std::string packed = shrunk_run(mb);
  EXPECT_LT(packed.size(), 4096u);
  TempDir dir;
  write_file(dir / "BOMB.ZIP", zip_of({{"FILE_ID.DIZ", 1, 0, packed, crc_of(run), mb}}));
  const DizRead r = read_archive_diz(dir / "BOMB.ZIP", std::nullopt);
  EXPECT_EQ(outcome_name(r.outcome), "Found");
  EXPECT_TRUE(r.text == run.substr(0, kDizReadLimit));
  write_file(dir / "BOMB.ZIP", zip_of({{"FILE_ID.DIZ", 1, 0, shrunk_run(mb + 1), crc_of(run + "A"), mb + 1}}));
  EXPECT_EQ(read_of(dir / "BOMB.ZIP"), "TooLarge");
}

TEST(ZipArchive, EndRecordFound) {
  const std::string zip = imploded_zip().zip;
  TempDir dir;
  // Behind a comment of the archive; a lying entry count is not followed past the directory's end.
  std::string commented = zip;
  set(commented, commented.size() - 2, 5, 2);
  write_file(dir / "A.ZIP", commented + "hello");
  EXPECT_TRUE(read_of(dir / "A.ZIP") == "Found:" + dashed_text());
  // A comment that holds what looks like an end record, whose own comment
  // would reach past the file's end: the record before it is the archive's.
  std::string fake = zip;
  std::string comment = "PK\x05\x06";
  put(comment, 0, 4);
  put(comment, 1, 2);
  put(comment, 1, 2);
  put(comment, 46, 4);
  put(comment, 0, 4);
  put(comment, 200, 2);
  set(fake, fake.size() - 2, std::uint32_t(comment.size()), 2);
  write_file(dir / "A.ZIP", fake + comment);
  EXPECT_TRUE(read_of(dir / "A.ZIP") == "Found:" + dashed_text());
  std::string many = zip;
  set(many, many.size() - 12, 0xFFFF, 2);
  set(many, many.size() - 14, 0xFFFF, 2);
  write_file(dir / "A.ZIP", many);
  EXPECT_TRUE(read_of(dir / "A.ZIP") == "Found:" + dashed_text());
  EXPECT_FALSE(is_zip_start("PK\x05\x06"));
  EXPECT_TRUE(is_zip_start("PK\x03\x04"));
  EXPECT_FALSE(is_zip_start("PK"));
}

}  // namespace
