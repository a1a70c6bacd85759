#include "common/version.h"

const char* const VERSION = "V 1.20";
