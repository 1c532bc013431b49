#pragma once
#include <optional>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// One QTC of a series: a QSO of the sending station's log passed on to the receiving one.
struct LoggedQtc {
    QString qsoCall;                     // "" in a blank received row
    std::optional<int> qsoHourMinute;    // hours x 100 + minutes; none in a blank received row
    std::optional<qint64> qsoSerial;     // none in a blank received row
    qint64 qsoRowId = 0;                 // the reported QSO of a sent QTC; 0 for a received one
};

// One QTC series of the log (the WAE contest), with its QTCs.
struct LoggedQtcSeries {
    quint64 frequency = 0; // hertz, when the series was opened
    QString mode;
    QString receivedByCall, sentByCall;
    qint64 seriesCount = 0, seriesNumber = 0;
    QDateTime timeStamp;
    QList<LoggedQtc> qtcs;
};

// What a rules object reads of the log that owns it. The log implements it; rules may call
// it from the main thread and from worker threads (the score queue, the entry lines'
// partial-call queues), so an implementation answers from values safe to read there.
//
// Absent texts are null QStrings; empty ones are empty but not null.
class RulesLogContext {
public:
    virtual ~RulesLogContext() = default;

    // The category record: the sent exchange's call, info and grid, and the category band
    // ("All", "Three Bands", "20m" ...).
    virtual QString categorySentCall() const = 0;
    virtual QString categorySentInfo() const = 0;
    virtual QString categorySentGrid() const = 0;
    virtual QString categoryBand() const = 0;
    // The category power ("HIGH", "LOW", "QRP"; as the log's category record holds it).
    virtual QString categoryPower() const { return {}; }
    // The soapbox text of the log's summary.
    virtual QString soapbox() const { return {}; }
    // The start of the log's contest event; invalid when the log has none.
    virtual QDateTime contestStartDate() const { return {}; }

    // The QSO mode names the log's mode category allows.
    virtual QStringList logsQsoModeNames() const = 0;
    // The distinct station names of the log, sorted case-insensitively (made by the Cabrillo
    // writer before it asks for QSO lines).
    virtual QStringList stationNames() const = 0;
    // The log's worked calls and rover calls.
    virtual bool isWorkedCall(const QString& call) const = 0;
    virtual bool isRoverCall(const QString& call) const = 0;
    // The grid squares (the first four characters of a received grid, upper case) of the
    // log's counted QSOs, by band number.
    virtual QHash<quint64, QSet<QString>> workedGridSquares() const { return {}; }
    // The log's QTC series with their QTCs, in the order of their time stamps.
    virtual QList<LoggedQtcSeries> qtcSeries() const { return {}; }
    // The transmit frequency (hertz) of the log's last QSO with the call (upper case) at or
    // before the time; 0 when there is none.
    virtual quint64 lastQsoFrequencyWith(const QString& call, const QDateTime& atOrBefore) const
    {
        (void)call;
        (void)atOrBefore;
        return 0;
    }
};
