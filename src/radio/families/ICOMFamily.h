#pragma once
// The ICOM family of the type table: each model row (devices/civ/CivModelRows.h) as a line of
// the type menu.
#include "devices/civ/CivModelRows.h"
#include "radio/RadioModel.h"

namespace IcomFamily {

// A row as a line of the type table.
RadioModel typeRow(const Row& row);

} // namespace IcomFamily
