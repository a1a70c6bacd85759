#include "common/config.h"

#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/dos_file.h"
#include "host/dos_path.h"

const Keyword tarnel_config_lines[] = {
    {9, "XlistFile"}, {7, "OutFile"}, {12, "AdoptComment"}, {10, "ProcessDay"}, {0, ""}};
const Keyword tarneler_config_lines[] = {
    {8, "Password"}, {7, "OutFile"}, {12, "Adoptcomment"}, {3, "Ext"}, {8, "FromList"}, {8, "DizWidth"}, {0, ""}};

namespace {

constexpr const char* kEditHint = "\nEdit your CFG File a little bit to run this programm\n\n";

void add_to_table(std::vector<std::string>& table, std::string value, const char* full_message) {
  if (table.size() >= kTableSlots) fail(std::string(full_message) + kEditHint);
  table.push_back(std::move(value));
}

std::string path_value(std::string_view line) { return fancy(cfg_string(line)); }

}  // namespace

std::vector<std::string_view> active(const std::vector<std::string>& table) {
  std::vector<std::string_view> out;
  for (const auto& e : table) {
    if (e.empty()) break;
    out.push_back(e);
  }
  return out;
}

int parse(std::string_view line, const Keyword* table) {
  for (int i = 0; table[i].length != 0; ++i)
    if (starts_ignoring_case(line, std::string_view(table[i].text, table[i].length))) return i + 1;
  return -1;
}

void add_foreign_list(Config& cfg, std::string path) {
  add_to_table(cfg.INLIST, std::move(path), "\nToo many Fromlists! Only 10 supported");
}

std::size_t parse_diz_width(std::string_view value) {
  std::size_t width = 0;
  bool valid = !value.empty() && value.size() <= 5;
  for (char c : value) {
    if (c < '0' || c > '9') valid = false;
    if (valid) width = width * 10 + std::size_t(c - '0');
  }
  if (!valid || width < 1 || width > 65535)
    fail(format("\nDizWidth '%s' is not a number of characters from 1 to 65535", shown(value).c_str()) + kEditHint);
  return width;
}

std::uint32_t parse_days(std::string_view value) {
  static const struct {
    const char* name;
    std::uint32_t bit;
  } weekdays[] = {{"Sun", 0x40}, {"Mon", 0x01}, {"Tue", 0x02}, {"Wed", 0x04},
                  {"Thu", 0x08}, {"Fri", 0x10}, {"Sat", 0x20}};
  std::uint32_t days = 0;
  std::string field;
  std::string_view rest = nextfield(value, field);
  for (;;) {
    std::string_view f = skip(field);
    if (f.empty()) break;
    for (const auto& d : weekdays)
      if (starts_ignoring_case(f, d.name)) days |= d.bit;
    if (rest.empty()) break;
    rest = nextfield(rest, field);
  }
  return days;
}

void readCfg(const std::string& name, Program program, Config& cfg) {
  host::TextReader in;
  if (!in.open(host::resolve(name))) fail(format("\n\nCannot open '%s' Config-File\n", name.c_str()));

  const Keyword* table = program == Program::Tarnel ? tarnel_config_lines : tarneler_config_lines;
  std::string piece;
  while (in.read_piece(piece, 254)) {
    std::string_view line(piece);
    if (size_t lf = line.find('\n'); lf != std::string_view::npos) line = line.substr(0, lf);
    line = skip(line);
    if (line.empty() || line[0] == '%' || line[0] == ';') continue;
    if (size_t semi = line.find(';'); semi != std::string_view::npos) line = line.substr(0, semi);
    line = trim_blanks_right(line);
    if (line.empty()) continue;

    int key = parse(line, table);
    if (key < 0) continue;
    if (program == Program::Tarnel) {
      switch (key) {
        case 1: cfg.XLISTfile = path_value(line); break;
        case 2: cfg.OUTfile = path_value(line); break;
        case 3: add_to_table(cfg.ADOPT, cfg_string(line), "\nToo many Adoptcomments! Only 10 supported"); break;
        case 4: cfg.days = parse_days(cfg_string(line)); break;
      }
    } else {
      switch (key) {
        case 1: cfg.password = cfg_string(line); break;
        case 2: cfg.OUTfile = path_value(line); break;
        case 3: add_to_table(cfg.ADOPT, cfg_string(line), "\nToo many Adoptcomments! Only 10 supported"); break;
        case 4: add_to_table(cfg.PACK, cfg_string(line), "\nToo many Extensions! Only 10 supported"); break;
        case 5: add_foreign_list(cfg, path_value(line)); break;
        case 6: cfg.DIZwidth = parse_diz_width(cfg_string(line)); break;
      }
    }
  }
  if (in.failed()) fail(format("\n\nCannot read '%s' Config-File\n", name.c_str()));
}
