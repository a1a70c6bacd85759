// Lines of the board's list format for test fixtures.
#pragma once

#include <string>

// The three lines of an area header box, each with its "\n".
inline std::string box(int area, const std::string& name) {
  char mid[128];
  std::snprintf(mid, sizeof mid, "\xBA Area-Number %3d \xBA %-30s \xBA\n", area, name.c_str());
  return "\xD6" + std::string(17, '\xC4') + "\xD2" + std::string(32, '\xC4') + "\xB7\n" + mid + "\xD3" +
         std::string(17, '\xC4') + "\xD0" + std::string(32, '\xC4') + "\xBD\n";
}

// A file line: name, size and date columns, the description from column 31.
inline std::string file_line(const std::string& name, const std::string& description) {
  char line[512];
  std::snprintf(line, sizeof line, "%-12s %8d %8s %s\n", name.c_str(), 12345, "11-20-95", description.c_str());
  return line;
}
