#pragma once
// The interface lives with the rules, which answer it; the Cabrillo writer asks for it here.
#include "contest/CabrilloQtcSource.h"
