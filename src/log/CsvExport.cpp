/*
 * Turns the log's QSOs into one CSV text and writes it to a file. exportCSV asks for the path and
 * calls writeCSV, which encodes the text from csvContent as UTF-8 and hands it to LogExportFile.
 * The header and the rows are built separately, so a column added to one needs its partner at the
 * same place in the other.
 */
#include "log/CsvExport.h"

#include <algorithm>
#include <QFileInfo>

#include "log/Log.h"
#include "log/LogExportFile.h"
#include "model/TransientQso.h"

namespace CsvExport {

// Inner quotes are doubled before the outer pair goes on, so say "hi" becomes "say ""hi""". A
// value with none of the four characters comes back unchanged.
QString quoted(const QString& value)
{
    bool needsQuotes = false;
    for (const QChar c : value)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r') {
            needsQuotes = true;
            break;
        }
    if (!needsQuotes)
        return value;
    QString out = value;
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + out + u'"';
}

// Looks at the first character alone: -5 dB becomes '-5 dB, while 5-9 stays as it is.
QString neutralised(const QString& value)
{
    if (!value.isEmpty() &&
        (value.front() == u'=' || value.front() == u'+' || value.front() == u'-' || value.front() == u'@'))
        return u'\'' + value;
    return value;
}

namespace {
QString text(const QString& value)
{
    // The order matters: after quoting, the first character could be a double quote and the
    // formula test would miss. Thus =A1,B1 becomes "'=A1,B1".
    return quoted(neutralised(value));
}
QLatin1String flag(const PersistentQso& q, quint32 mask)
{
    return q.testFlag(mask) ? QLatin1String("x") : QLatin1String("");
}
} // namespace

QString csvContent(const Log& log)
{
    const QList<PersistentQso>& qsos = log.persistentQsos();
    // One such QSO gives the whole sheet the Radio and Run columns, so the rows keep the same
    // number of fields as the header.
    const bool so2r =
        std::any_of(qsos.cbegin(), qsos.cend(), [](const PersistentQso& q) { return q.isSO2RQso(); });

    QString out;
    // A starting size to save reallocations, 160256 characters for 1000 QSOs; longer text still
    // fits.
    out.reserve(256 + qsos.size() * 160);
    out += QLatin1String("UTC Date,UTC Time,Band,Mode,RX Freq,TX Freq,Sent,Rcvd,Dupe,Suspect,CountryMult,"
                         "LocatorMult,OtherMult,PrefixMult,RegionMult,ZoneMult,");
    if (so2r)
        out += QLatin1String("Radio,Run,");
    out += QLatin1String("Note,Index\n");

    qint64 index = 0;
    for (const PersistentQso& q : qsos) {
        const QDateTime t = q.timeStamp.toUTC();
        const QDate d = t.date();
        const QTime c = t.time();
        // Zero-padded to fixed widths, as in 2024-03-05,07:04:09.
        out += QStringLiteral("%1-%2-%3,%4:%5:%6,")
                   .arg(d.year(), 4, 10, QLatin1Char('0'))
                   .arg(d.month(), 2, 10, QLatin1Char('0'))
                   .arg(d.day(), 2, 10, QLatin1Char('0'))
                   .arg(c.hour(), 2, 10, QLatin1Char('0'))
                   .arg(c.minute(), 2, 10, QLatin1Char('0'))
                   .arg(c.second(), 2, 10, QLatin1Char('0'));
        out += QString::number(q.band()) + u',';
        out += quoted(q.mode()) + u',';
        out += QString::number(q.mainReceiveFrequency) + u',';
        out += QString::number(q.transmitFrequency()) + u',';
        out += text(q.sentExchange.description()) + u',';
        out += text(q.receivedExchange.description()) + u',';
        out += flag(q, QsoFlag::Duplicate) + u',';
        out += flag(q, QsoFlag::Suspect) + u',';
        // The kinds run in number order, which has to match the six Mult columns of the header.
        for (int kind = 0; kind < QsoFlag::kMultKindCount; ++kind)
            out += flag(q, QsoFlag::multFlag(kind)) + u',';
        if (so2r) {
            out += (q.isRadio2Qso() ? QLatin1String("2,") : QLatin1String("1,"));
            // Run is marked for a QSO that is not a pounce QSO.
            out += (q.isPounceQso() ? QLatin1String(",") : QLatin1String("x,"));
        }
        out += text(q.notes) + u',';
        // Counts from 1 in the order of the log's list.
        out += QString::number(++index) + u'\n';
    }
    return out;
}

bool writeCSV(const Log& log, const QString& path)
{
    return LogExportFile::writeAtomically(path, csvContent(log).toUtf8(), QStringLiteral("CSV"));
}

bool exportCSV(const Log& log)
{
    QString path = LogExportFile::chooseSaveFile(log, QStringLiteral("Export CSV"), QStringLiteral("csv"));
    if (path.isEmpty())
        return false;
    // A name that already has a suffix keeps it: field becomes field.csv, but field.txt stays.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    return writeCSV(log, path);
}

} // namespace CsvExport
