#pragma once
// The log's QSOs as an ADIF 2.2.3 file (tagged ADI form) for logbook programs: a header, then
// one record per QSO in time order. The file is 7-bit ASCII: other characters are written as
// "\uXXXX" (a backslash as "\\"), and every length counts the characters as written.
#include <QByteArray>
#include <QString>

class Countries;
class Log;

namespace AdifExport {

QString header(const QString& displayName);
// The 7-bit form of a text.
QString escaped(const QString& text);
// "<NAME:length>value " with the value in its 7-bit form.
QString field(const char* name, const QString& value);
// Megahertz with six decimals, right-aligned in at least ten characters ("%10.6f").
QString frequencyText(quint64 hertz);
// "20M", "1.25M", "70CM"; empty for no band.
QString bandText(uint band);

// The whole file for the log, countries looked up in the given database.
QString adifContent(const Log& log, const Countries& countries);

// Asks for the file (proposing the log's name) and writes it. False when cancelled or not
// written (a failed write is shown as an error alert).
bool exportADIF(const Log& log);
bool writeADIF(const Log& log, const QString& path, const Countries& countries);

} // namespace AdifExport
