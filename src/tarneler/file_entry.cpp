/*
 * Keeps the entries of work and move lists and vets file names. One store appends and so keeps
 * arrival order, the other inserts by area number.
 */
#include "tarneler/file_entry.h"

#include <new>

#include "common/fatal.h"

void dl_store(EntryList& work, file_entry entry) { work.push_back(std::move(entry)); }

void dls_store_move(const file_entry& entry, EntryList& moved) {
  file_entry copy;
  try {
    copy.area = entry.area;
    copy.name = entry.name;
    copy.description = entry.description;
    // Stopping at the first area not smaller puts 5 into 3, 5, 9 right behind the 3.
    auto at = moved.begin();
    while (at != moved.end() && at->area < copy.area) ++at;
    moved.insert(at, std::move(copy));
  } catch (const std::bad_alloc&) {
    fail("\nOut of memory - cannot allocate!\n");
  }
}

std::string copy_filename(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\n') ++end;
  return std::string(line.substr(0, end));
}

bool is_plain_name(std::string_view name) {
  if (name.empty() || name.size() > 12 || name == "." || name == "..") return false;
  for (char c : name) {
    // Without the cast, bytes from 0x80 up could be negative and fail the test below 0x20.
    auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || c == ' ' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}
