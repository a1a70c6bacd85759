#include "common/banner.h"

// The programs show no banner yet.
void header(Program) {}
void end_str(Program) {}
void hidecur() {}
void showcur() {}
