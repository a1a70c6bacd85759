// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/zip_archive.h"

#include <string>

#include "host/archive_access.h"
#include "tarneler/adoption/arj_unpack.h"
#include "tarneler/adoption/zip_legacy.h"

namespace {

std::uint32_t le16(const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

// The end record: "PK\5\6", [10] the entries, [12] the directory's size,
// [16] where it begins, [20] the comment's length; at most a 64K comment
// behind it.
constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kMaxComment = 0xFFFF;
// A directory entry: "PK\1\2", [4] made by (its high byte the host), [8]
// flags, [10] method, [16] CRC-32, [20] packed size, [24] original size,
// [28] the name's, [30] the extra field's, [32] the comment's length, [38]
// the external attributes, [42] where the local header begins; the name at
// [46].
constexpr std::size_t kDirEntry = 46;
// A local header: "PK\3\4", [26] the name's and [28] the extra field's
// length; the data behind them.
constexpr std::size_t kLocalHeader = 30;
// A directory larger than this is left to the archive reader.
constexpr std::uint32_t kMaxDirectory = 16u << 20;
// A description larger than this is not unpacked; packed data is at most
// this much larger than what it holds (shrinking's 13-bit codes of single
// bytes).
constexpr std::uint32_t kMemberLimit = 1u << 20;
constexpr std::uint32_t kPackedLimit = 2 * kMemberLimit;
constexpr unsigned kEncrypted = 0x01;
constexpr unsigned kHostUnix = 3;

struct ZipMember {
  unsigned method = 0, flags = 0;
  std::uint32_t crc = 0, packed_size = 0, original_size = 0, local = 0;
};

bool read_exactly(int fd, std::uint64_t offset, unsigned char* data, std::size_t n) {
  return host::read_at(fd, offset, data, n) == long(n);
}

// Where the directory lies, from the end record; nothing when there is none
// to be read here (none found, a ZIP64, a directory too large).
struct Directory {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

std::optional<Directory> find_directory(int fd, std::uint64_t file_size, ZipScratch& scratch) {
  if (file_size < kEndRecord) return std::nullopt;
  const std::size_t tail = std::size_t(file_size < kEndRecord + kMaxComment ? file_size : kEndRecord + kMaxComment);
  std::vector<unsigned char>& t = scratch.directory;
  if (t.size() < tail) t.resize(tail);
  const std::uint64_t tail_start = file_size - tail;
  if (!read_exactly(fd, tail_start, t.data(), tail)) return std::nullopt;
  for (std::size_t i = tail - kEndRecord + 1; i-- > 0;) {
    const unsigned char* e = t.data() + i;
    if (e[0] != 'P' || e[1] != 'K' || e[2] != 5 || e[3] != 6) continue;
    if (i + kEndRecord + le16(e + 20) > tail) continue;  // its comment would reach past the end
    const std::uint32_t size = le32(e + 12), offset = le32(e + 16);
    if (size == 0xFFFFFFFF || offset == 0xFFFFFFFF || size > kMaxDirectory) return std::nullopt;
    if (std::uint64_t(offset) + size > tail_start + i) return std::nullopt;
    return Directory{offset, size};
  }
  return std::nullopt;
}

// The description member the directory names: the first FILE_ID.DIZ, else
// the first DESC.SDI, of plain files at the top.
std::optional<ZipMember> choose_member(int fd, const Directory& dir, ZipScratch& scratch) {
  std::vector<unsigned char>& d = scratch.directory;
  if (d.size() < dir.size) d.resize(dir.size);
  if (!read_exactly(fd, dir.offset, d.data(), dir.size)) return std::nullopt;
  std::optional<ZipMember> sdi;
  for (std::size_t at = 0; at + kDirEntry <= dir.size;) {
    const unsigned char* e = d.data() + at;
    if (e[0] != 'P' || e[1] != 'K' || e[2] != 1 || e[3] != 2) break;
    const std::size_t name_size = le16(e + 28);
    const std::size_t next = at + kDirEntry + name_size + le16(e + 30) + le16(e + 32);
    if (next > dir.size) break;
    at = next;
    const unsigned mode = le32(e + 38) >> 16;
    if (e[5] == kHostUnix && mode != 0 && (mode & 0170000) != 0100000) continue;  // a link, a device
    const int kind = diz_member_kind(std::string_view(reinterpret_cast<const char*>(e + kDirEntry), name_size));
    if (kind == 0 || (kind == 2 && sdi)) continue;
    ZipMember m{le16(e + 10), le16(e + 8), le32(e + 16), le32(e + 20), le32(e + 24), le32(e + 42)};
    if (kind == 1) return m;
    sdi = m;
  }
  return sdi;
}

}  // namespace

bool is_zip_start(std::string_view head) { return head.size() >= 4 && head.substr(0, 4) == "PK\x03\x04"; }

std::optional<DizRead> read_zip_legacy_diz(int fd, std::uint64_t file_size, ZipScratch& scratch) {
  const auto dir = find_directory(fd, file_size, scratch);
  if (!dir) return std::nullopt;
  const auto member = choose_member(fd, *dir, scratch);
  if (!member || !is_zip_legacy_method(member->method)) return std::nullopt;
  const ZipMember& m = *member;
  if (m.flags & kEncrypted) return DizRead{DizOutcome::Encrypted, {}};
  const DizRead damaged{DizOutcome::Damaged, {}};
  unsigned char local[kLocalHeader];
  if (!read_exactly(fd, m.local, local, kLocalHeader) || le32(local) != 0x04034B50) return damaged;
  // The data lies between its local header and the directory.
  const std::uint64_t data = std::uint64_t(m.local) + kLocalHeader + le16(local + 26) + le16(local + 28);
  if (data + m.packed_size > dir->offset) return damaged;
  if (m.original_size > kMemberLimit || m.packed_size > kPackedLimit) return DizRead{DizOutcome::TooLarge, {}};
  if (m.original_size == 0) return DizRead{DizOutcome::Found, {}};
  if (scratch.packed.size() < m.packed_size) scratch.packed.resize(m.packed_size);
  if (scratch.unpacked.size() < m.original_size) scratch.unpacked.resize(m.original_size);
  unsigned char* packed = scratch.packed.data();
  unsigned char* text = scratch.unpacked.data();
  if (!read_exactly(fd, data, packed, m.packed_size)) return damaged;
  auto unpacked = [&](ShrinkClear clear) {
    return zip_legacy_unpack(m.method, m.flags, packed, m.packed_size, text, m.original_size, clear) &&
           arj_crc32(text, m.original_size) == m.crc;
  };
  // Unpackers read shrinking's partial clear in two ways; the CRC tells
  // which one the packer meant.
  if (!unpacked(ShrinkClear::MakesACode) && (m.method != 1 || !unpacked(ShrinkClear::MakesNoCode))) return damaged;
  const std::size_t kept = m.original_size < kDizReadLimit ? m.original_size : kDizReadLimit;
  return DizRead{DizOutcome::Found, std::string(reinterpret_cast<const char*>(text), kept)};
}
