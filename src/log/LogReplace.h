#pragma once
// What a whole-log replace (LogReplace.cpp) leaves behind it.

namespace LogReplace {
// The QSO records a replace let go of are freed on a worker thread; returns once every record
// let go of so far is freed.
void waitForReplacedQsosFreed();
} // namespace LogReplace
