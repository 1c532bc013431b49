/*
 * Builds a CSV table of running multiplier totals, one line per contest hour and one column per
 * band, and writes it to a file the user picks. tableContent first sorts each QSO's count into its
 * hour, then sums down the hours. The export function only settles the path; writeTable does the
 * writing, so it can also be called with a known path.
 */
#include "log/MultipliersByHour.h"

#include <array>
#include <QFileInfo>

#include "log/Log.h"
#include "log/LogExportFile.h"

namespace MultipliersByHour {

namespace {
const uint kBands[] = {160, 80, 40, 20, 15, 10};

int countOf(const PersistentQso& q)
{
    return (q.testFlag(QsoFlag::CountryMultiplier) ? 1 : 0) + (q.testFlag(QsoFlag::ZoneMultiplier) ? 1 : 0);
}
} // namespace

int multiplierCountForQsos(const QList<PersistentQso>& qsos, uint band)
{
    int n = 0;
    for (const PersistentQso& q : qsos)
        if (q.band() == band)
            n += countOf(q);
    return n;
}

QString tableContent(const Log& log)
{
    const ContestEvent& event = log.contestEvent();
    const QDateTime start = event.startDate;
    const qint64 duration = qint64(event.duration);
    // Whole hours only: 172800 seconds give 48 lines, 5400 give 1. Anything under an hour still
    // gets one line.
    qint64 lines = duration / 3600;
    if (lines < 1)
        lines = 1;

    // Each QSO adds its count to its hour; the lines are the running sums from the start.
    QList<std::array<int, 6>> perHour(lines, std::array<int, 6>{});
    if (start.isValid()) {
        for (const PersistentQso& q : log.persistentQsos()) {
            const qint64 seconds = start.msecsTo(q.timeStamp);
            // Needed before the division, which rounds towards zero: a QSO 30 minutes before the
            // start would otherwise land in hour 0.
            if (seconds < 0)
                continue;
            const qint64 hour = seconds / 3600000;
            if (hour >= lines)
                continue;
            for (int b = 0; b < 6; ++b)
                if (q.band() == kBands[b])
                    perHour[hour][b] += countOf(q);
        }
    }

    QString out = QStringLiteral("Hour, 160m, 80m, 40m, 20m, 15m, 10m\n");
    std::array<int, 6> running{};
    for (qint64 n = 0; n < lines; ++n) {
        out += n + 1 < 10 ? QStringLiteral("0%1").arg(n + 1) : QString::number(n + 1);
        for (int b = 0; b < 6; ++b) {
            running[b] += perHour[n][b];
            out += u',' + QString::number(running[b]);
        }
        out += u'\n';
    }
    return out;
}

bool writeTable(const Log& log, const QString& path)
{
    return LogExportFile::writeAtomically(path, tableContent(log).toUtf8(),
                                          QStringLiteral("multipliers table"));
}

bool exportMultiplersTable(const Log& log)
{
    QString path =
        LogExportFile::chooseSaveFile(log, QStringLiteral("Export Multipliers Table"), QStringLiteral("csv"));
    if (path.isEmpty())
        return false;
    // A name typed without an extension gets one, so "export" becomes "export.csv" while
    // "export.txt" stays.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    return writeTable(log, path);
}

} // namespace MultipliersByHour
