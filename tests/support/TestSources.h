#pragma once

#include <QString>

// The folder of the tests' own files in the source tree (fixtures, golden files).
QString testSourceFolder();
