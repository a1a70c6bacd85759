// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/zip_legacy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tarneler/adoption/arj_unpack.h"
#include "test_support.h"

namespace {

const std::string kData = TEST_DATA_DIR;

std::uint32_t le(const std::string& s, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | std::uint8_t(s[at + std::size_t(i)]);
  return v;
}

// The first member of a fixture ZIP, as its local header gives it.
struct Packed {
  unsigned method = 0, flags = 0;
  std::uint32_t crc = 0;
  std::string data;
  std::size_t original = 0;
};

Packed first_member(const std::string& zip) {
  Packed p;
  p.flags = le(zip, 6, 2);
  p.method = le(zip, 8, 2);
  p.crc = le(zip, 14, 4);
  p.data = zip.substr(30 + le(zip, 26, 2) + le(zip, 28, 2), le(zip, 18, 4));
  p.original = le(zip, 22, 4);
  return p;
}

// The texts of the fixtures' FILE_ID.DIZ (see tests/data/make_zip_fixtures.py).
std::string arj_text() { return read_file(kData + "/ARJTEXT.DIZ"); }
std::string dashed_text() { return arj_text() + std::string(300, '-') + "\r\n"; }
std::string shrunk_text() {
  const std::string t = arj_text();
  return t + t + t + t;
}

struct Fixture {
  const char* file;
  unsigned method, flags;
  std::string (*text)();
};

const Fixture kFixtures[] = {
    {"SHRUNK.ZIP", 1, 0, shrunk_text},    {"REDUCED1.ZIP", 2, 0, dashed_text}, {"REDUCED2.ZIP", 3, 0, dashed_text},
    {"REDUCED3.ZIP", 4, 0, dashed_text},  {"REDUCED4.ZIP", 5, 0, dashed_text}, {"IMPL4K2.ZIP", 6, 0, dashed_text},
    {"IMPL4K3.ZIP", 6, 4, dashed_text},   {"IMPL8K2.ZIP", 6, 2, dashed_text},  {"IMPL8K3.ZIP", 6, 6, dashed_text},
};

bool unpack(const Packed& p, std::string& out) {
  return zip_legacy_unpack(p.method, p.flags, reinterpret_cast<const unsigned char*>(p.data.data()), p.data.size(),
                           reinterpret_cast<unsigned char*>(out.data()), out.size());
}

TEST(ZipLegacy, EveryFixtureUnpacksToItsText) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    const Packed p = first_member(read_file(kData + "/" + f.file));
    ASSERT_EQ(p.method, f.method);
    ASSERT_EQ(p.flags, f.flags);
    const std::string text = f.text();
    ASSERT_EQ(p.original, text.size());
    std::string out(text.size(), '\0');
    ASSERT_TRUE(unpack(p, out));
    EXPECT_TRUE(out == text);
    EXPECT_EQ(arj_crc32(reinterpret_cast<const unsigned char*>(out.data()), out.size()), p.crc);
    // A shorter output is the text's start.
    std::string start(text.size() / 3, '\0');
    ASSERT_TRUE(unpack(p, start));
    EXPECT_TRUE(start == text.substr(0, start.size()));
  }
}

TEST(ZipLegacy, CutStreamsAndLyingSizesFail) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    Packed p = first_member(read_file(kData + "/" + f.file));
    std::string more(p.original + 1000, '\0');  // more than the stream holds
    EXPECT_FALSE(unpack(p, more));
    std::string out(p.original, '\0');
    const std::string whole = p.data;
    for (std::size_t n : {std::size_t(0), std::size_t(5), whole.size() / 4, whole.size() / 2, whole.size() - 40}) {
      p.data = whole.substr(0, n);
      EXPECT_FALSE(unpack(p, out)) << n;
    }
  }
}

// Every byte of the packed data changed in turn: the unpacking fails, or its
// CRC does not fit, or (where the change makes no difference) it gives the text.
TEST(ZipLegacy, EveryPackedByteDamagedInTurn) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.file);
    Packed p = first_member(read_file(kData + "/" + f.file));
    const std::string text = f.text();
    std::string out(p.original, '\0');
    int failed = 0;
    for (std::size_t i = 0; i < p.data.size(); i += 1 + i / 64) {
      for (unsigned char flip : {0x01, 0x80, 0xFF}) {
        p.data[i] ^= char(flip);
        const bool ok = unpack(p, out);
        if (!ok) ++failed;
        if (ok && arj_crc32(reinterpret_cast<const unsigned char*>(out.data()), out.size()) == p.crc) {
          ASSERT_TRUE(out == text) << i;
        }
        p.data[i] ^= char(flip);
      }
    }
    EXPECT_GT(failed, 0);  // the streams' structure is checked, not only the CRC
  }
}

// Bits as the three methods pack them: from the lowest bit of each byte up.
class BitPacker {
 public:
  BitPacker& put(unsigned value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) {
      if (n_ % 8 == 0) out_ += '\0';
      if (value >> i & 1) out_.back() = char(out_.back() | 1 << (n_ % 8));
      ++n_;
    }
    return *this;
  }
  // A code of a Shannon-Fano tree: its highest bit first.
  BitPacker& code(unsigned value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) put(value >> i & 1, 1);
    return *this;
  }
  BitPacker& bytes(const std::string& b) {
    for (unsigned char c : b) put(c, 8);
    return *this;
  }
  std::string str() const { return out_; }

 private:
  std::string out_;
  unsigned n_ = 0;
};

// Follower sets of reducing: the set of byte 0 given, all others empty.
BitPacker follower_sets(const std::string& of_zero) {
  BitPacker b;
  for (int j = 255; j > 0; --j) b.put(0, 6);
  b.put(unsigned(of_zero.size()), 6).bytes(of_zero);
  return b;
}

// The trees of imploding without literals: 64 lengths of 6 bits each, given in
// four bytes of 16 (the length less one low, the count less one high).
const std::string kFlatTree = std::string("\x03\xF5\xF5\xF5\xF5", 5);

struct Crafted {
  const char* title;
  unsigned method, flags;
  std::string packed;
  std::size_t size;
  bool ok;
  std::string want;
};

TEST(ZipLegacy, CraftedStreams) {
  const Crafted cases[] = {
      {"shrink: a code made from the one before and its own first byte", 1, 0,
       BitPacker().put('A', 9).put(257, 9).str(), 3, true, "AAA"},
      {"shrink: a partial clear frees the leaves; the lowest free code is taken next", 1, 0,
       BitPacker().put('A', 9).put('B', 9).put('C', 9).put(256, 9).put(2, 9).put('D', 9).put(257, 9).str(), 6, true,
       "ABCDCD"},
      {"shrink: a code the clear freed is not read", 1, 0,
       BitPacker().put('A', 9).put('B', 9).put('C', 9).put('D', 9).put(256, 9).put(2, 9).put('E', 9).put(259, 9).str(),
       7, false, ""},
      // 257 = AB, 258 = BC, 259 = CD, 260 = DB, all freed; 257 = 258's string and E.
      {"shrink: a code made on the code before a clear has that code's string", 1, 0,
       BitPacker().put('A', 9).put('B', 9).put('C', 9).put('D', 9).put(258, 9).put(256, 9).put(2, 9).put('E', 9)
           .put(257, 9).str(), 10, true, "ABCDBCEBCE"},
      // 257 = AB, 258 = BA, both freed; 257 = 257's string and C: a code made on itself.
      {"shrink: a code made on itself", 1, 0,
       BitPacker().put('A', 9).put('B', 9).put(257, 9).put(256, 9).put(2, 9).put('C', 9).put(257, 9).str(), 9, false,
       ""},
      // 257 = AB, 258 = BA, both freed; 257 = 257's string and C; then 258,
      // not made yet, is C's string and its first byte (as `unzip -t` reads it).
      {"shrink: the code before a clear is freed with the others", 1, 0,
       BitPacker().put('A', 9).put('B', 9).put(257, 9).put(256, 9).put(2, 9).put('C', 9).put(258, 9).str(), 7, true,
       "ABABCCC"},
      {"shrink: the codes grow a bit", 1, 0, BitPacker().put('A', 9).put(256, 9).put(1, 9).put('B', 10).str(), 2, true,
       "AB"},
      {"shrink: codes beyond 13 bits", 1, 0,
       BitPacker().put('A', 9).put(256, 9).put(1, 9).put(256, 10).put(1, 10).put(256, 11).put(1, 11)
           .put(256, 12).put(1, 12).put(256, 13).put(1, 13).put('B', 14).str(), 2, false, ""},
      {"shrink: the first code is no byte", 1, 0, BitPacker().put(257, 9).put('A', 9).str(), 2, false, ""},
      {"shrink: a code not made yet", 1, 0, BitPacker().put('A', 9).put(300, 9).str(), 3, false, ""},
      {"reduce: a byte from its follower set, then one without a set", 2, 0,
       follower_sets("XYZ").put(0, 1).put(2, 2).put('Q', 8).str(), 2, true, "ZQ"},
      {"reduce: a byte outside its follower set", 2, 0, follower_sets("XYZ").put(1, 1).put('A', 8).str(), 1, true,
       "A"},
      {"reduce: an index beyond the follower set", 2, 0, follower_sets("XYZ").put(0, 1).put(3, 2).str(), 1, false,
       ""},
      {"reduce: DLE 0 is the byte DLE itself", 5, 0, follower_sets("").bytes("A\x90").put(0, 8).str(), 2, true,
       "A\x90"},
      // Length 4 at distance 6, from one byte: what lies before the start is zeros.
      {"reduce: a repeat from before the start", 2, 0, follower_sets("").bytes("A\x90\x01\x05").str(), 5, true,
       std::string("A\0\0\0\0", 5)},
      {"reduce: a repeat with more length", 2, 0, follower_sets("").bytes("A\x90\x7F\x02").put(0, 8).str(), 133, true,
       std::string(133, 'A')},
      // Symbol 0 of a tree of equal lengths has the code of all ones: the
      // codes are handed out from the last symbol on.
      {"implode: a literal, then length 2 at distance 1", 6, 0,
       kFlatTree + kFlatTree + BitPacker().put(1, 1).put('A', 8).put(0, 1).put(0, 6).code(63, 6).code(63, 6).str(),
       3, true, "AAA"},
      {"implode: an 8K window takes 7 low bits of the distance", 6, 2,
       kFlatTree + kFlatTree +
           BitPacker().put(1, 1).put('A', 8).put(1, 1).put('B', 8).put(0, 1).put(1, 7).code(63, 6).code(62, 6).str(),
       5, true, "ABABA"},
      {"implode: a tree of 48 lengths where 64 are needed", 6, 0,
       std::string("\x02\xF5\xF5\xF5", 4) + kFlatTree + BitPacker().put(1, 1).put('A', 8).str(), 1, false, ""},
      {"implode: a tree of more codes than bits allow", 6, 0,
       std::string("\x03\xF4\xF5\xF5\xF5", 5) + kFlatTree + BitPacker().put(1, 1).put('A', 8).str(), 1, false, ""},
      // From the longest: 62 codes of 16 bits, then one of 2 that would begin
      // with the bits of those.
      {"implode: a tree whose codes are no prefix code", 6, 0,
       std::string("\x05\x00\x01\xFF\xFF\xFF\xDF", 7) + kFlatTree + BitPacker().put(1, 1).put('A', 8).str(), 1,
       false, ""},
      {"implode: a tree of 80 lengths", 6, 0,
       std::string("\x04\xF5\xF5\xF5\xF5\xF5", 6) + kFlatTree + BitPacker().put(1, 1).put('A', 8).str(), 1, false,
       ""},
      {"no method of PKZIP 1.x", 8, 0, "abc", 3, false, ""},
      {"stored is not read here", 0, 0, "abc", 3, false, ""},
  };
  for (const Crafted& c : cases) {
    SCOPED_TRACE(c.title);
    std::string out(c.size, '\x55');
    const bool ok = zip_legacy_unpack(c.method, c.flags, reinterpret_cast<const unsigned char*>(c.packed.data()),
                                      c.packed.size(), reinterpret_cast<unsigned char*>(out.data()), out.size());
    EXPECT_EQ(ok, c.ok);
    if (c.ok && ok) {
      EXPECT_EQ(out, c.want);
    }
  }
}

// Unpackers read a partial clear in two ways: the first code read after it
// makes a code on the code read before it, or makes none. The second way is
// asked for by name.
TEST(ZipLegacy, PartialClearReadEitherWay) {
  // 257 = AB is freed by the clear. Then C, D and 257: BC where C makes a
  // code on B (257 = BC, 258 = CD), CD where it makes none (257 = CD).
  const std::string packed =
      BitPacker().put('A', 9).put('B', 9).put(256, 9).put(2, 9).put('C', 9).put('D', 9).put(257, 9).str();
  struct {
    ShrinkClear reading;
    std::string want;
  } cases[] = {{ShrinkClear::MakesACode, "ABCDBC"}, {ShrinkClear::MakesNoCode, "ABCDCD"}};
  for (const auto& c : cases) {
    std::string out(6, '\0');
    ASSERT_TRUE(zip_legacy_unpack(1, 0, reinterpret_cast<const unsigned char*>(packed.data()), packed.size(),
                                  reinterpret_cast<unsigned char*>(out.data()), out.size(), c.reading));
    EXPECT_EQ(out, c.want);
  }
  // Read the second way, the code right after a clear cannot be one not made yet.
  const std::string kwk = BitPacker().put('A', 9).put(256, 9).put(2, 9).put(257, 9).str();
  std::string out(3, '\0');
  EXPECT_TRUE(zip_legacy_unpack(1, 0, reinterpret_cast<const unsigned char*>(kwk.data()), kwk.size(),
                                reinterpret_cast<unsigned char*>(out.data()), out.size(), ShrinkClear::MakesACode));
  EXPECT_FALSE(zip_legacy_unpack(1, 0, reinterpret_cast<const unsigned char*>(kwk.data()), kwk.size(),
                                 reinterpret_cast<unsigned char*>(out.data()), out.size(), ShrinkClear::MakesNoCode));
}

TEST(ZipLegacy, MethodsReadHere) {
  for (unsigned m = 0; m < 12; ++m) EXPECT_EQ(is_zip_legacy_method(m), m >= 1 && m <= 6) << m;
}

}  // namespace
