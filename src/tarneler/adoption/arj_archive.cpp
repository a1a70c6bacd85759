// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/arj_archive.h"

#include <cstring>
#include <vector>

#include "host/archive_access.h"
#include "tarneler/adoption/arj_unpack.h"

namespace {

std::uint32_t le16(const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

// A header: 0x60 0xEA, the basic header's size, the basic header, its CRC-32,
// then extended headers (size, data, CRC-32) up to a size of 0; a member's
// packed data follows. In the basic header: [0] its fixed part's size, [3] host
// OS, [4] flags, [5] method, [6] file type, [12] packed size, [16] original
// size, [20] the member's CRC-32, [24] where the name begins behind its path,
// [26] the access mode; the name follows the fixed part.
constexpr std::size_t kArjMaxHeader = 2600;
constexpr std::size_t kArjFixedPart = 30;
// A description larger than this is not unpacked.
constexpr std::uint32_t kArjMemberLimit = 1u << 20;
// Packed data is at most a little larger than what it holds.
constexpr std::uint32_t kArjPackedLimit = kArjMemberLimit + kArjMemberLimit / 8;
constexpr unsigned kArjGarbled = 0x01;
constexpr unsigned kArjVolume = 0x04;    // continued in the next volume
constexpr unsigned kArjExtFile = 0x08;   // continued from the volume before
constexpr unsigned kArjHostUnix = 2;
constexpr unsigned kArjBinary = 0, kArjText = 1;

// The archive's bytes, read a window at a time: the headers of a small
// archive come from one read.
class ArjFile {
 public:
  ArjFile(int fd, ArjScratch& scratch) : fd_(fd), window_(scratch.window()) {}

  std::size_t read_at(std::uint64_t offset, void* data, std::size_t n) {
    auto* out = static_cast<unsigned char*>(data);
    if (n > ArjScratch::kWindow) {
      const long got = host::read_at(fd_, offset, out, n);
      return got > 0 ? std::size_t(got) : 0;
    }
    if (offset < start_ || offset + n > start_ + size_) {
      const long got = host::read_at(fd_, offset, window_, ArjScratch::kWindow);
      start_ = offset;
      size_ = got > 0 ? std::size_t(got) : 0;
    }
    const std::size_t have = offset + n <= start_ + size_ ? n : std::size_t(start_ + size_ - offset);
    std::memcpy(out, window_ + (offset - start_), have);
    return have;
  }

 private:
  int fd_;
  unsigned char* window_;
  std::uint64_t start_ = 0;
  std::size_t size_ = 0;
};

struct ArjHeader {
  bool end = false;  // the archive's end mark
  std::vector<unsigned char> basic;
  std::uint64_t data = 0;  // where this member's packed data begins
  std::uint64_t next = 0;  // where the next header begins (behind this member's data)
};

// The header at `offset`; nothing when it is not a sound ARJ header.
std::optional<ArjHeader> arj_header(ArjFile& f, std::uint64_t offset, std::uint64_t file_size,
                                    bool with_data) {
  unsigned char lead[4];
  if (f.read_at(offset, lead, 4) != 4 || lead[0] != 0x60 || lead[1] != 0xEA) return std::nullopt;
  ArjHeader h;
  const std::size_t size = le16(lead + 2);
  if (size == 0) {
    h.end = true;
    return h;
  }
  if (size > kArjMaxHeader || size < kArjFixedPart) return std::nullopt;
  h.basic.resize(size + 4);
  if (f.read_at(offset + 4, h.basic.data(), size + 4) != size + 4) return std::nullopt;
  if (arj_crc32(h.basic.data(), size) != le32(h.basic.data() + size)) return std::nullopt;
  h.basic.resize(size);
  std::uint64_t at = offset + 4 + size + 4;
  for (;;) {  // extended headers, each with its CRC
    unsigned char ext[2];
    if (f.read_at(at, ext, 2) != 2) return std::nullopt;
    at += 2;
    const std::size_t ext_size = le16(ext);
    if (ext_size == 0) break;
    at += ext_size + 4;
    if (at > file_size) return std::nullopt;
  }
  h.data = at;
  if (with_data) at += le32(h.basic.data() + 12);  // the packed size
  if (at > file_size) return std::nullopt;
  h.next = at;
  return h;
}

struct ArjMember {
  std::string name;
  unsigned flags = 0;
  unsigned method = 0;
  std::uint64_t data = 0;
  std::uint32_t packed_size = 0;
  std::uint32_t original_size = 0;
  std::uint32_t crc = 0;
};

// The member unpacked by the arj program, into a directory of our own, where
// nothing else can be overwritten.
DizRead unpack_with_arj(const std::string& file, const ArjMember& member, const std::string& arj) {
  host::PrivateDir dir;
  if (!dir.ok()) return {DizOutcome::Damaged, {}};
  std::string base = member.name;
  if (base.starts_with("./")) base.erase(0, 2);
  dir.expect(base);
  // The size limit holds arj to the size the header gives (arj removes what
  // it could not write whole), and -p to the member at the top level.
  const int code = host::run_quietly(arj, {"arj", "e", "-y", "-p", file, dir.path() + "/", member.name},
                                     member.original_size, 20);
  auto text = host::read_plain_file(dir.path() + "/" + base, kDizReadLimit);
  if (code != 0 || !text) return {DizOutcome::Damaged, {}};
  return {DizOutcome::Found, std::move(*text)};
}

}  // namespace

bool is_arj_start(std::string_view head) { return head.size() >= 2 && head[0] == '\x60' && head[1] == '\xEA'; }

unsigned char* ArjScratch::grow(std::unique_ptr<unsigned char[]>& p, std::size_t& size, std::size_t n) {
  if (n > size || !p) {
    const std::size_t want = n > 2 * size ? n : 2 * size;
    p = std::make_unique_for_overwrite<unsigned char[]>(want ? want : 1);
    size = want;
  }
  return p.get();
}

DizRead read_arj_diz(int fd, const std::string& file, std::uint64_t file_size, const std::optional<std::string>& arj,
                     ArjScratch& scratch) {
  ArjFile f(fd, scratch);
  auto main = arj_header(f, 0, file_size, false);
  if (!main || main->end) return {DizOutcome::Damaged, {}};
  std::optional<ArjMember> diz, sdi;
  for (std::uint64_t at = main->next;;) {
    auto h = arj_header(f, at, file_size, true);
    if (!h) return {DizOutcome::Damaged, {}};
    if (h->end) break;
    at = h->next;
    const std::vector<unsigned char>& b = h->basic;
    const std::size_t first = b[0];
    if (first < kArjFixedPart || first >= b.size()) return {DizOutcome::Damaged, {}};
    const unsigned type = b[6];
    const bool unix_link = b[3] == kArjHostUnix && (le16(b.data() + 26) & 0170000) == 0120000;
    if ((type != kArjBinary && type != kArjText) || unix_link) continue;
    const char* name_start = reinterpret_cast<const char*>(b.data() + first);
    const std::string name(name_start, strnlen(name_start, b.size() - first));
    const int kind = diz_member_kind(name);
    if (kind == 0 || le16(b.data() + 24) != 0) continue;  // the name's position behind a path
    ArjMember m{name, b[4], b[5], h->data, le32(b.data() + 12), le32(b.data() + 16), le32(b.data() + 20)};
    if (kind == 1) {
      diz = m;
      break;
    }
    if (!sdi) sdi = m;
  }
  const std::optional<ArjMember>& member = diz ? diz : sdi;
  if (!member) return {DizOutcome::None, {}};
  if (member->flags & kArjGarbled) return {DizOutcome::Encrypted, {}};
  if (member->original_size == 0) return {DizOutcome::Found, {}};
  if (member->original_size > kArjMemberLimit || member->packed_size > kArjPackedLimit)
    return {DizOutcome::TooLarge, {}};
  if (member->method > kArjLastMethod || (member->flags & (kArjVolume | kArjExtFile))) {
    if (!arj) return {DizOutcome::NeedsArj, {}};
    return unpack_with_arj(file, *member, *arj);
  }

  unsigned char* packed = scratch.packed(member->packed_size);
  if (f.read_at(member->data, packed, member->packed_size) != member->packed_size) return {DizOutcome::Damaged, {}};
  unsigned char* text = scratch.unpacked(member->original_size);
  if (!arj_unpack(member->method, packed, member->packed_size, text, member->original_size) ||
      arj_crc32(text, member->original_size) != member->crc)
    return {DizOutcome::Damaged, {}};
  const std::size_t kept = member->original_size < kDizReadLimit ? member->original_size : kDizReadLimit;
  return {DizOutcome::Found, std::string(reinterpret_cast<const char*>(text), kept)};
}
