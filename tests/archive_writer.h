// SPDX-License-Identifier: GPL-2.0-or-later
// Small archives for the tests, written with libarchive's writer.
#pragma once

#ifdef TARNEL_HAVE_LIBARCHIVE

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <string>
#include <vector>

// Builds an archive in memory: archive_of lets libarchive write each Member as a header followed
// by its data, and gathers the output in a string. The disk is not touched, so a test can cut or
// alter the bytes before it stores them.
struct Member {
  std::string name;
  std::string data;
  bool directory = false;
};

// The bytes of an archive of `format` (ARCHIVE_FORMAT_ZIP, _TAR_USTAR,
// _7ZIP, ...) packed with `filter` (ARCHIVE_FILTER_NONE, _GZIP, ...), with
// the writer's `options` ("zip:compression=store").
inline std::string archive_of(const std::vector<Member>& members, int format = ARCHIVE_FORMAT_ZIP,
                              int filter = ARCHIVE_FILTER_NONE, const char* options = nullptr) {
  std::string out;
  struct archive* a = archive_write_new();
  archive_write_set_format(a, format);
  if (filter != ARCHIVE_FILTER_NONE) archive_write_add_filter(a, filter);
  // Without this libarchive pads the last block to its full block size, and the string would end
  // in filler bytes.
  archive_write_set_bytes_in_last_block(a, 1);
  if (options && archive_write_set_options(a, options) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
  // A lambda without captures converts to the C callback type, so the string comes in through
  // `data`. Returning n reports the whole buffer as taken.
  auto write = [](struct archive*, void* data, const void* buf, size_t n) -> la_ssize_t {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buf), n);
    return la_ssize_t(n);
  };
  if (archive_write_open(a, &out, nullptr, write, nullptr) != ARCHIVE_OK)
    throw std::runtime_error(archive_error_string(a));
  for (const Member& m : members) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, m.directory ? 0755 : 0644);
    archive_entry_set_size(e, la_int64_t(m.data.size()));
    archive_entry_set_mtime(e, 820000000, 0);
    if (archive_write_header(a, e) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
    if (!m.data.empty() && archive_write_data(a, m.data.data(), m.data.size()) < 0)
      throw std::runtime_error(archive_error_string(a));
    archive_entry_free(e);
  }
  // Closing writes what ends the archive, such as a zip's central directory, into `out`, so it
  // must come before the return.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

#endif  // TARNEL_HAVE_LIBARCHIVE
