#pragma once
// Logs for the fuzz programs, made and opened through the log's own public operations with the
// catalogue's real rules.
#include <QString>
#include <memory>

#include "log/Log.h"

namespace FuzzLogs {

// What a log of the program runs with, less peers and windows.
LogEnvironment environment();

// A new log of the catalogue contest at path (an earlier file there is removed first).
std::unique_ptr<Log> create(const QString& path, const QString& contestName);
// Opens the log file at path; null (error filled) when it is refused.
std::unique_ptr<Log> open(const QString& path, QLError* error);
// Removes a log file and the files SQLite keeps beside it.
void remove(const QString& path);

// Waits for the scores and runs the main thread's queued work.
void settle();

// The catalogue name whose Cabrillo contest name is `cabrilloName` (case ignored), the first in
// sorted order when several share it, else "General Logging".
QString contestForCabrilloName(const QString& cabrilloName);

} // namespace FuzzLogs
