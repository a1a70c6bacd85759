// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the description of any file as an archive: the ARJ header walk and
// unpacking, and the readers fed through their limited callbacks. The arj
// program is never started (an ARJ that only it could read gives NeedsArj).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tarneler/adoption/archive_diz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/archive_diz_fuzz." + std::to_string(getpid());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  const DizRead r = read_archive_diz(path, std::nullopt);
  if (r.text.size() > kDizReadLimit) std::abort();
  if (r.outcome != DizOutcome::Found && !r.text.empty()) std::abort();
  return 0;
}
