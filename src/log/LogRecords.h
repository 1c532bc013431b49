#pragma once
// The singleton and small records of a log store. Plain values: the store
// reads and writes them as columns.
#include <optional>
#include <QDateTime>
#include <QList>
#include <QUuid>
#include <QString>

#include "contest/ContestEventTemplate.h"
#include "model/TransientQso.h"

struct ContestCategory {
    QString assisted, band, mode, hostCall, operatorType, overlay, power, station, time, transmitter;
    Exchange sentExchange;
};

struct ContestEvent {
    qint64 eventIndex = 0;
    QDateTime startDate; // invalid when none
    double duration = 0;
    double minimumOffTime = 600;
    double maximumOnTime = 0;
    QString categoryMode, categoryBand;

    QDateTime endDate() const
    {
        return startDate.isValid() ? startDate.addMSecs(qint64(duration * 1000.0)) : QDateTime();
    }
};

struct Me {
    QString address, call, city, clubName, country, email, location, name, postalCode, state;
};

struct Summary {
    bool certificate = false;
    QString contestName, sentInfoTemplate, soapbox;
    qint64 nextSerialNumber = 1;
    qint64 nextQtcSeriesNumber = 0;
};

struct MorseMessage {
    qint64 number = 0;
    QString label, content;
};

struct Operator {
    QString call;
};

// One QTC: a QSO of the sending station's log passed on in a series. A sent QTC names the
// reported QSO; a received one holds what the operator typed (a blank row has no values).
struct QtcRecord {
    qint64 rowId = 0;    // 0 until stored
    QUuid qsoIdentifier; // the reported QSO; null for a received QTC
    QString qsoCall;     // "" in a blank received row
    std::optional<int> qsoHourMinute;
    std::optional<qint64> qsoSerial;
};

// One QTC series with its QTCs in send order.
struct QtcSeriesRecord {
    qint64 rowId = 0; // 0 until stored
    QDateTime timeStamp;
    quint64 frequency = 0; // hertz
    QString mode, receivedByCall, sentByCall;
    qint64 seriesCount = 0, seriesNumber = 0;
    QList<QtcRecord> qtcs;
};
