#pragma once
// The log's entry lines live with the other entry-line code.
#include "entry/QsoEntryController.h"
