#pragma once
#include <QString>
#include <QStringList>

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

    // The QSO mode names the log's mode category allows.
    virtual QStringList logsQsoModeNames() const = 0;
    // The distinct station names of the log, sorted case-insensitively (made by the Cabrillo
    // writer before it asks for QSO lines).
    virtual QStringList stationNames() const = 0;
    // The log's worked calls and rover calls.
    virtual bool isWorkedCall(const QString& call) const = 0;
    virtual bool isRoverCall(const QString& call) const = 0;
};
