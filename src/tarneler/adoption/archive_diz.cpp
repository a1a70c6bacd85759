// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/archive_diz.h"

#include <cstdint>
#include <memory>

#include "common/text.h"
#include "host/archive_access.h"
#include "tarneler/adoption/arj_archive.h"
#include "tarneler/adoption/zip_archive.h"

#ifdef TARNEL_HAVE_LIBARCHIVE
#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#endif

namespace {

constexpr std::size_t kMagicBytes = 8;

bool starts_with_bytes(std::string_view data, std::string_view magic) {
  return data.size() >= magic.size() && data.compare(0, magic.size(), magic) == 0;
}

// An LHA header's method, at offset 2: "-lh" or "-lz", a letter or digit, "-".
bool is_lha_method(std::string_view head) {
  return head.size() >= 7 && (head.substr(2, 3) == "-lh" || head.substr(2, 3) == "-lz") && head[6] == '-';
}

// ---------------------------------------------------------------- libarchive

#ifdef TARNEL_HAVE_LIBARCHIVE

// Of the members met so far: the first FILE_ID.DIZ ends the search, a
// DESC.SDI is kept in case none follows (or the failure to read it: a
// FILE_ID.DIZ behind it is still read).
struct Choice {
  bool have_sdi = false;
  bool sdi_failed = false;
  std::string sdi;
};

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
DizRead scan(struct archive* a, const bool& too_large, char* text) {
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
    std::size_t got = 0;
    bool read_failed = false;
    while (got < kDizReadLimit) {
      la_ssize_t n = archive_read_data(a, text + got, kDizReadLimit - got);
      if (n < 0) {
        read_failed = true;
        break;
      }
      if (n == 0) break;
      got += std::size_t(n);
    }
    if (kind == 1) return read_failed ? failed() : DizRead{DizOutcome::Found, std::string(text, got)};
    choice.have_sdi = true;
    choice.sdi_failed = read_failed;
    choice.sdi.assign(text, got);
  }
  if (choice.sdi_failed) return failed();
  if (choice.have_sdi) return {DizOutcome::Found, std::move(choice.sdi)};
  return {DizOutcome::None, {}};
}

// An archive reader chooses its format when it opens: a failure there means
// that no format recognised the file, unless the reading itself stopped. (No
// format chosen, the reader cannot be asked about encryption.)
DizRead open_failed(bool too_large, DizOutcome unrecognised) {
  return {too_large ? DizOutcome::TooLarge : unrecognised, {}};
}

// The memory of the reads, kept from one archive to the next; what is read
// into it is written first, so it is never cleared.
struct ArchiveScratch {
  Source source;
  Unpacked unpacked;
  char text[kDizReadLimit];
};

DizRead read_with_libarchive(int fd, bool compressed, ArchiveScratch& scratch) {
  Source* source = &scratch.source;
  source->fd = fd;
  source->read = 0;
  source->over = false;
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
  archive_read_set_callback_data(outer.a, source);
  archive_read_set_read_callback(outer.a, source_read);
  archive_read_set_seek_callback(outer.a, source_seek);
  archive_read_set_skip_callback(outer.a, source_skip);
  if (archive_read_open1(outer.a) != ARCHIVE_OK)
    return open_failed(source->over, compressed ? DizOutcome::Damaged : DizOutcome::NotArchive);
  if (!compressed) return scan(outer.a, source->over, scratch.text);

  struct archive_entry* stream = nullptr;
  if (archive_read_next_header(outer.a, &stream) < ARCHIVE_WARN) return {DizOutcome::Damaged, {}};
  Unpacked* unpacked = &scratch.unpacked;
  unpacked->outer = outer.a;
  unpacked->given = 0;
  unpacked->over = false;
  Reader tar;
  archive_read_support_format_tar(tar.a);
  archive_read_set_callback_data(tar.a, unpacked);
  archive_read_set_read_callback(tar.a, unpacked_read);
  if (archive_read_open1(tar.a) != ARCHIVE_OK) return open_failed(unpacked->over, DizOutcome::NotArchive);
  return scan(tar.a, unpacked->over, scratch.text);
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

bool looks_like_compressed_stream(std::string_view head) {
  using namespace std::string_view_literals;
  if (is_lha_method(head)) return false;
  for (std::string_view magic : {"\x1F\x8B"sv, "BZh"sv, "\xFD" "7zXZ\x00"sv, "\x28\xB5\x2F\xFD"sv, "\x1F\x9D"sv,
                                 "LZIP"sv})
    if (starts_with_bytes(head, magic)) return true;
  return false;
}

int diz_member_kind(std::string_view name) {
  while (name.starts_with("./")) name.remove_prefix(2);
  if (equal_ignoring_case(name, "FILE_ID.DIZ")) return 1;
  if (equal_ignoring_case(name, "DESC.SDI")) return 2;
  return 0;
}

struct DizReader::Scratch {
  ArjScratch arj;
  ZipScratch zip;
#ifdef TARNEL_HAVE_LIBARCHIVE
  ArchiveScratch archive;
#endif
};

DizReader::DizReader(std::optional<std::string> arj) : arj_(std::move(arj)), scratch_(new Scratch) {}

DizReader::~DizReader() = default;

DizRead DizReader::read(const std::string& file) {
  const int fd = host::open_for_reading(file);
  if (fd < 0) return {DizOutcome::Missing, {}};
  const std::string head = host::read_head(fd, kMagicBytes);  // short enough to need no heap
  DizRead result;
  if (is_arj_start(head)) {
    const auto size = host::file_size(fd);
    result = size ? read_arj_diz(fd, file, *size, arj_, scratch_->arj) : DizRead{DizOutcome::Damaged, {}};
    host::close_file(fd);
    return result;
  }
  if (is_zip_start(head)) {
    // Members packed by PKZIP 1.x are read here; all else by the archive reader.
    const auto size = host::file_size(fd);
    auto legacy = size ? read_zip_legacy_diz(fd, *size, scratch_->zip) : std::nullopt;
    if (legacy) {
      host::close_file(fd);
      return std::move(*legacy);
    }
  }
#ifdef TARNEL_HAVE_LIBARCHIVE
  const bool stream = looks_like_compressed_stream(head);
  result = read_with_libarchive(fd, stream, scratch_->archive);
  // The first bytes of a stream may also begin an archive (a tar whose first
  // name begins so): a stream that cannot be read is tried as an archive.
  if (stream && (result.outcome == DizOutcome::Damaged || result.outcome == DizOutcome::NotArchive) &&
      host::seek_file(fd, 0, SEEK_SET) == 0) {
    DizRead as_archive = read_with_libarchive(fd, false, scratch_->archive);
    if (as_archive.outcome != DizOutcome::NotArchive) result = std::move(as_archive);
  }
#else
  result = {DizOutcome::NotArchive, {}};
#endif
  host::close_file(fd);
  return result;
}

DizRead read_archive_diz(const std::string& file, const std::optional<std::string>& arj) {
  DizReader reader(arj);
  return reader.read(file);
}
