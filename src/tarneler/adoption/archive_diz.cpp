#include "tarneler/adoption/archive_diz.h"

#include <array>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/text.h"
#include "host/dos_file.h"
#include "host/archive_access.h"

#ifdef TARNEL_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <memory>
#endif

namespace {

constexpr std::size_t kMagicBytes = 8;

bool starts_with_bytes(std::string_view data, std::string_view magic) {
  return data.size() >= magic.size() && data.compare(0, magic.size(), magic) == 0;
}

bool is_arj(std::string_view head) { return starts_with_bytes(head, "\x60\xEA"); }

// Of the members met so far: the first FILE_ID.DIZ ends the search, a
// DESC.SDI is kept in case none follows.
struct Choice {
  bool have_sdi = false;
  std::string sdi;
};

// ---------------------------------------------------------------- ARJ

std::uint32_t crc32_of(const unsigned char* data, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t le16(const unsigned char* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const unsigned char* p) { return le16(p) | le16(p + 2) << 16; }

// A header: 0x60 0xEA, the basic header's size, the basic header, its CRC-32,
// then extended headers (size, data, CRC-32) up to a size of 0; a member's
// packed data follows. In the basic header: [0] its fixed part's size, [3] host
// OS, [4] flags, [6] file type, [12] packed size, [16] original size, [24] where
// the name begins behind its path, [26] the access mode; the name follows the
// fixed part.
constexpr std::size_t kArjMaxHeader = 2600;
// arj unpacks a member whole, to disk: a DIZ larger than this is not unpacked.
constexpr std::uint32_t kArjMemberLimit = 1u << 20;
constexpr unsigned kArjGarbled = 0x01;
constexpr unsigned kArjHostUnix = 2;
constexpr unsigned kArjBinary = 0, kArjText = 1;

struct ArjHeader {
  bool end = false;      // the archive's end mark
  std::vector<unsigned char> basic;
  std::uint64_t next = 0;  // where the next header begins (behind this member's data)
};

// The header at `offset`; nothing when it is not a sound ARJ header.
std::optional<ArjHeader> arj_header(host::RawFile& f, std::uint64_t offset, std::uint64_t file_size,
                                    bool with_data) {
  unsigned char lead[4];
  if (f.read_at(offset, lead, 4) != 4 || lead[0] != 0x60 || lead[1] != 0xEA) return std::nullopt;
  ArjHeader h;
  const std::size_t size = le16(lead + 2);
  if (size == 0) {
    h.end = true;
    return h;
  }
  if (size > kArjMaxHeader || size < 30) return std::nullopt;
  h.basic.resize(size + 4);
  if (f.read_at(offset + 4, h.basic.data(), size + 4) != size + 4) return std::nullopt;
  if (crc32_of(h.basic.data(), size) != le32(h.basic.data() + size)) return std::nullopt;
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
  if (with_data) at += le32(h.basic.data() + 12);  // the compressed size
  if (at > file_size) return std::nullopt;
  h.next = at;
  return h;
}

struct ArjMember {
  std::string name;
  bool garbled = false;
  std::uint32_t original_size = 0;
};

DizRead read_arj(const std::string& file, std::uint64_t file_size, const std::optional<std::string>& arj) {
  host::RawFile f;
  if (!f.open(file, false)) return {DizOutcome::Missing, {}};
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
    if (first < 30 || first >= b.size()) return {DizOutcome::Damaged, {}};
    const unsigned type = b[6];
    const bool unix_link = b[3] == kArjHostUnix && (le16(b.data() + 26) & 0170000) == 0120000;
    if ((type != kArjBinary && type != kArjText) || unix_link) continue;
    const char* name_start = reinterpret_cast<const char*>(b.data() + first);
    const std::string name(name_start, strnlen(name_start, b.size() - first));
    const int kind = diz_member_kind(name);
    if (kind == 0 || le16(b.data() + 24) != 0) continue;  // the name's position behind a path
    ArjMember m{name, (b[4] & kArjGarbled) != 0, le32(b.data() + 16)};
    if (kind == 1) {
      diz = m;
      break;
    }
    if (!sdi) sdi = m;
  }
  const std::optional<ArjMember>& member = diz ? diz : sdi;
  if (!member) return {DizOutcome::None, {}};
  if (member->garbled) return {DizOutcome::Encrypted, {}};
  if (member->original_size == 0) return {DizOutcome::Found, {}};
  if (member->original_size > kArjMemberLimit) return {DizOutcome::TooLarge, {}};
  if (!arj) return {DizOutcome::NeedsArj, {}};

  // arj unpacks whole members to disk: into a directory of our own, where
  // nothing else can be overwritten.
  host::PrivateDir dir;
  if (!dir.ok()) return {DizOutcome::Damaged, {}};
  std::string base = member->name;
  if (base.starts_with("./")) base.erase(0, 2);
  dir.expect(base);
  // The size limit holds arj to the size the header gives (arj removes what
  // it could not write whole), and -p to the member at the top level.
  const int code = host::run_quietly(*arj, {"arj", "e", "-y", "-p", file, dir.path() + "/", member->name},
                                     member->original_size, 20);
  auto text = host::read_plain_file(dir.path() + "/" + base, kDizReadLimit);
  if (code != 0 || !text) return {DizOutcome::Damaged, {}};
  return {DizOutcome::Found, std::move(*text)};
}

// ---------------------------------------------------------------- libarchive

#ifdef TARNEL_HAVE_LIBARCHIVE

// The compressed streams a tar is packed in.
bool is_compressed_stream(std::string_view head) {
  using namespace std::string_view_literals;
  for (std::string_view magic : {"\x1F\x8B"sv, "BZh"sv, "\xFD" "7zXZ\x00"sv, "\x28\xB5\x2F\xFD"sv, "\x1F\x9D"sv,
                                 "LZIP"sv})
    if (starts_with_bytes(head, magic)) return true;
  return false;
}

// No more than this is read from the disk for one archive: a central
// directory or the headers of many members fit well within it.
constexpr std::uint64_t kReadBudget = 64ull << 20;
// No more than this is unpacked from a compressed tar to reach its members.
constexpr std::uint64_t kUnpackBudget = 32ull << 20;
constexpr std::size_t kBlock = 16 * 1024;

// The archive file as libarchive reads it, with a limit on what it reads.
struct Source {
  int fd = -1;
  std::uint64_t read = 0;
  bool over = false;
  char buffer[kBlock];
};

la_ssize_t source_read(struct archive* a, void* data, const void** out) {
  Source& s = *static_cast<Source*>(data);
  if (s.read >= kReadBudget) {
    s.over = true;
    archive_set_error(a, EFBIG, "read limit");
    return -1;
  }
  const long n = host::read_some(s.fd, s.buffer, sizeof s.buffer);
  if (n < 0) {
    archive_set_error(a, EIO, "read error");
    return -1;
  }
  s.read += std::uint64_t(n);
  *out = s.buffer;
  return n;
}

la_int64_t source_seek(struct archive*, void* data, la_int64_t offset, int whence) {
  Source& s = *static_cast<Source*>(data);
  const long long r = host::seek_file(s.fd, offset, whence);
  return r < 0 ? ARCHIVE_FATAL : la_int64_t(r);
}

la_int64_t source_skip(struct archive*, void* data, la_int64_t request) {
  Source& s = *static_cast<Source*>(data);
  return host::seek_file(s.fd, request, SEEK_CUR) < 0 ? 0 : request;
}

// A compressed tar's unpacked stream, read from the outer reader, as the tar
// reader takes it; its length is limited so that a bomb costs no more.
struct Unpacked {
  struct archive* outer = nullptr;
  std::uint64_t given = 0;
  bool over = false;
  char buffer[kBlock];
};

la_ssize_t unpacked_read(struct archive* a, void* data, const void** out) {
  Unpacked& u = *static_cast<Unpacked*>(data);
  if (u.given >= kUnpackBudget) {
    u.over = true;
    archive_set_error(a, EFBIG, "unpack limit");
    return -1;
  }
  la_ssize_t n = archive_read_data(u.outer, u.buffer, sizeof u.buffer);
  if (n < 0) {
    archive_set_error(a, archive_errno(u.outer), "%s", archive_error_string(u.outer));
    return -1;
  }
  u.given += std::uint64_t(n);
  *out = u.buffer;
  return n;
}

struct Reader {
  struct archive* a = archive_read_new();
  ~Reader() { archive_read_free(a); }
};

bool encrypted(struct archive* a) { return archive_read_has_encrypted_entries(a) > 0; }

// The walk over the members' headers; only a description member's data is read.
DizRead scan(struct archive* a, const bool& too_large) {
  auto failed = [&] {
    if (too_large) return DizRead{DizOutcome::TooLarge, {}};
    return DizRead{encrypted(a) ? DizOutcome::Encrypted : DizOutcome::Damaged, {}};
  };
  Choice choice;
  for (;;) {
    struct archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN) return failed();
    const char* name = archive_entry_pathname(entry);
    if (!name || archive_entry_filetype(entry) != AE_IFREG) continue;
    const int kind = diz_member_kind(name);
    if (kind == 0 || (kind == 2 && choice.have_sdi)) continue;
    if (archive_entry_is_data_encrypted(entry)) return {DizOutcome::Encrypted, {}};
    std::string text(kDizReadLimit, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
      la_ssize_t n = archive_read_data(a, text.data() + got, text.size() - got);
      if (n < 0) return failed();
      if (n == 0) break;
      got += std::size_t(n);
    }
    text.resize(got);
    if (kind == 1) return {DizOutcome::Found, std::move(text)};
    choice.have_sdi = true;
    choice.sdi = std::move(text);
  }
  if (choice.have_sdi) return {DizOutcome::Found, std::move(choice.sdi)};
  return {DizOutcome::None, {}};
}

// An archive reader chooses its format when it opens: a failure there means
// that no format recognised the file, unless the reading itself stopped. (No
// format chosen, the reader cannot be asked about encryption.)
DizRead open_failed(bool too_large, DizOutcome unrecognised) {
  return {too_large ? DizOutcome::TooLarge : unrecognised, {}};
}

DizRead read_with_libarchive(int fd, bool compressed) {
  auto source = std::make_unique<Source>();
  source->fd = fd;
  Reader outer;
  if (!compressed) {
    // The formats of the board's files; filters and formats that would start
    // outside programs or take any text as an archive are left out.
    archive_read_support_format_zip(outer.a);
    archive_read_support_format_lha(outer.a);
    archive_read_support_format_rar(outer.a);
    archive_read_support_format_rar5(outer.a);
    archive_read_support_format_7zip(outer.a);
    archive_read_support_format_tar(outer.a);
  } else {
    archive_read_support_format_raw(outer.a);
    archive_read_support_filter_gzip(outer.a);
    archive_read_support_filter_bzip2(outer.a);
    archive_read_support_filter_xz(outer.a);
    archive_read_support_filter_zstd(outer.a);
    archive_read_support_filter_compress(outer.a);
    archive_read_support_filter_lzip(outer.a);
  }
  archive_read_set_callback_data(outer.a, source.get());
  archive_read_set_read_callback(outer.a, source_read);
  archive_read_set_seek_callback(outer.a, source_seek);
  archive_read_set_skip_callback(outer.a, source_skip);
  if (archive_read_open1(outer.a) != ARCHIVE_OK)
    return open_failed(source->over, compressed ? DizOutcome::Damaged : DizOutcome::NotArchive);
  if (!compressed) return scan(outer.a, source->over);

  struct archive_entry* stream = nullptr;
  if (archive_read_next_header(outer.a, &stream) < ARCHIVE_WARN) return {DizOutcome::Damaged, {}};
  auto unpacked = std::make_unique<Unpacked>();
  unpacked->outer = outer.a;
  Reader tar;
  archive_read_support_format_tar(tar.a);
  archive_read_set_callback_data(tar.a, unpacked.get());
  archive_read_set_read_callback(tar.a, unpacked_read);
  if (archive_read_open1(tar.a) != ARCHIVE_OK) return open_failed(unpacked->over, DizOutcome::NotArchive);
  return scan(tar.a, unpacked->over);
}

#endif  // TARNEL_HAVE_LIBARCHIVE

}  // namespace

bool archive_support_built() {
#ifdef TARNEL_HAVE_LIBARCHIVE
  return true;
#else
  return false;
#endif
}

int diz_member_kind(std::string_view name) {
  while (name.starts_with("./")) name.remove_prefix(2);
  if (equal_ignoring_case(name, "FILE_ID.DIZ")) return 1;
  if (equal_ignoring_case(name, "DESC.SDI")) return 2;
  return 0;
}

DizRead read_archive_diz(const std::string& file, const std::optional<std::string>& arj) {
  const int fd = host::open_for_reading(file);
  if (fd < 0) return {DizOutcome::Missing, {}};
  const std::string magic = host::read_head(fd, kMagicBytes);
  DizRead result;
  if (is_arj(magic)) {
    const auto size = host::file_size(fd);
    host::close_file(fd);
    if (!size) return {DizOutcome::Damaged, {}};
    return read_arj(file, *size, arj);
  }
#ifdef TARNEL_HAVE_LIBARCHIVE
  result = read_with_libarchive(fd, is_compressed_stream(magic));
#else
  result = {DizOutcome::NotArchive, {}};
#endif
  host::close_file(fd);
  return result;
}
