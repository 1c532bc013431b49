#pragma once
// The singleton and small records of a log store. Plain values: the store
// reads and writes them as columns.
#include <QDateTime>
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

struct QtcSeriesRecord {
    qint64 rowId = 0;
    QDateTime timeStamp;
};
