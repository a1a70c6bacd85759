// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the description of any file as a ZIP of PKZIP 1.x: the end record
// searched for, the central directory walked, the local header and the
// member's data bounded, the member unpacked and its CRC checked.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/archive_access.h"
#include "tarneler/adoption/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/zip_archive_fuzz." + std::to_string(getpid());
  static ZipScratch scratch;  // kept from one input to the next, as for a run's archives
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const int fd = host::open_for_reading(path);
  if (fd < 0) return 0;
  const auto r = read_zip_legacy_diz(fd, size, scratch);
  host::close_file(fd);
  if (r && r->text.size() > kDizReadLimit) std::abort();
  if (r && r->outcome != DizOutcome::Found && !r->text.empty()) std::abort();
  return 0;
}
