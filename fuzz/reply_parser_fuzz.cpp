// SPDX-License-Identifier: GPL-2.0-or-later
// The reply parser on any text: it must not crash, and every name it accepts
// (one that passes is_plain_name) must stay inside its area: the path built
// for it, in the file's area and in a move's target area, resolves to an
// entry directly inside that area's directory, never beside or above it.
//
// Input: the text of a reply, read as a message body is.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "common/fatal.h"
#include "common/system_files.h"
#include "common/text.h"
#include "fuzz_support.h"
#include "host/dos_path.h"
#include "tarneler/apply/file_entry.h"
#include "tarneler/apply/file_ops.h"
#include "tarneler/reply/reply_parser.h"

namespace {

std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Drive D: is the scratch directory. The areas' directories are written in
// the shapes FILES.RA holds: with and without a closing backslash, nested,
// the root of the drive, in any case; some do not exist on disk.
const AreaTable& board() {
  static const AreaTable areas = [] {
    const std::string& root = fuzz::scratch();
    setenv("TARNEL_DRIVE_D", root.c_str(), 1);
    mkdir((root + "/files").c_str(), 0755);
    AreaTable a;
    for (int n = 1; n <= AreaTable::kAreas; ++n) {
      const std::string num = std::to_string(n);
      switch (n % 5) {
        case 0: a.dirs[n - 1] = "D:\\AREA" + num; break;
        case 1: a.dirs[n - 1] = "D:\\FILES\\AREA" + num + "\\"; break;
        case 2: a.dirs[n - 1] = "d:\\files\\area" + num; break;
        case 3: a.dirs[n - 1] = "D:\\MISSING" + num; break;  // never made
        case 4: a.dirs[n - 1] = n == 4 ? "D:\\" : "D:\\Files\\Area" + num; break;
      }
      if (n % 5 == 3 || n == 4) continue;
      std::string host = n % 5 == 0 ? root + "/area" + num : root + "/files/area" + num;
      mkdir(host.c_str(), 0755);
    }
    return a;
  }();
  return areas;
}

void expect_inside(const AreaTable& areas, int area, const std::string& name) {
  auto path = area_file_path(areas, area, name);
  if (!path) return;  // an area without a directory: nothing is touched
  // The directory as the programs spell it (capitalised), so that one that
  // does not exist yet resolves to the same spelling as the file's path.
  const std::string dir = without_trailing_slash(host::resolve(fancy(areas.directory(area))));
  const std::string file = host::resolve(*path);
  fuzz::expect(file.size() > dir.size() + 1 && file.compare(0, dir.size(), dir) == 0 &&
                   (dir == "/" || file[dir.size()] == '/'),
               "an accepted name leads out of its area's directory");
  const std::string entry = file.substr(dir == "/" ? 1 : dir.size() + 1);
  fuzz::expect(entry.find('/') == std::string::npos && entry != "." && entry != "..",
               "an accepted name is not an entry directly inside its area's directory");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_console();
  board();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path =
      fuzz::write_input("reply", std::string_view(reinterpret_cast<const char*>(data), size));
  host::TextReader body;
  fuzz::expect(body.open(path, host::TextReader::Rules::Message), "the reply does not open");
  unlink(path.c_str());
  const ParsedReply parsed = parse_reply_text(body);
  if (parsed.stop) return 0;  // a reply refused as a whole applies nothing
  const EntryList& work = parsed.work;
  const AreaTable& areas = board();
  for (const file_entry& entry : work) {
    if (!is_plain_name(entry.name)) continue;  // skipped with a message before anything is done
    expect_inside(areas, entry.area, entry.name);
    if (entry.move_to) expect_inside(areas, entry.move_to, entry.name);
  }
  return 0;
}
