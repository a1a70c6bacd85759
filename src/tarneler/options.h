// The command line of the reply processor.
#pragma once

#include <string>
#include <vector>

struct TarnelerOptions {
  bool fromlist = false;     // -F: foreign list mode
  bool killmessage = false;  // -K: delete each reply after processing
  bool noext = false;        // -NOEXT: compare names without extension in foreign lists
  bool help = false;         // -? or -H
  std::vector<std::string> lists;  // -F<list>, in command-line order
  std::string config_name;   // "Tarnel.Cfg" unless an argument names another
};
