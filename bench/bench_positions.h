#pragma once
// The operating position over a log however a benchmark holds it: the tests' helpers, one copy.
#include "../tests/support/Positions.h"
