#pragma once
// What the recorder needs of the log: names, the event's start and the calls.
#include <QDateTime>
#include <QString>

struct RecordingContext {
    QString contestName;
    QDateTime eventStart; // invalid: the recorder uses the day the recording starts
    QString ownCall;      // the sent exchange's call
    QString hostCall;     // the category's host call; empty: none
};
