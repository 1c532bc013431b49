#pragma once
// The log's QSOs as comma-separated values for spreadsheets, one line per QSO with its flags.
// Values are quoted as RFC 4180 asks, and the free texts (sent and received exchange, note)
// that begin like a spreadsheet formula get a leading "'".
#include <QString>

class Log;

namespace CsvExport {

// The value as a CSV field: in double quotes (inner quotes doubled) when it holds a comma, a
// quote or a line break.
QString quoted(const QString& value);
// The value with "'" in front when it begins with "=", "+", "-" or "@".
QString neutralised(const QString& value);

QString csvContent(const Log& log);

// Asks for the file (proposing the log's name) and writes it in UTF-8. False when cancelled or
// not written (a failed write is shown as an error alert).
bool exportCSV(const Log& log);
bool writeCSV(const Log& log, const QString& path);

} // namespace CsvExport
