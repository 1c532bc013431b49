#pragma once
// The table of multipliers by contest hour: for every hour of the contest period, the country
// and zone multipliers worked since the start on each of the six HF contest bands.
#include <QList>
#include <QString>

#include "log/PersistentQso.h"

class Log;

namespace MultipliersByHour {

// Country-multiplier flags plus zone-multiplier flags among the QSOs on that band (a QSO with
// both counts 2).
int multiplierCountForQsos(const QList<PersistentQso>& qsos, uint band);

QString tableContent(const Log& log);

// Asks for the file (proposing the log's name) and writes it in UTF-8. False when cancelled or
// not written (a failed write is shown as an error alert).
bool exportMultiplersTable(const Log& log);
bool writeTable(const Log& log, const QString& path);

} // namespace MultipliersByHour
