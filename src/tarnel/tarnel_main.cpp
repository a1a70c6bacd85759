// SPDX-License-Identifier: GPL-2.0-or-later
// tarnel: reports the board's undescribed files to the sysop.
#include <ctime>

#include "common/banner.h"
#include "tarnel/driver.h"

int main(int argc, char** argv) {
  return run_program(Program::Tarnel, [&] { return run_tarnel(argc, argv, std::time(nullptr)); });
}
