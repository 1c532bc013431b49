#pragma once
// The QSO the entry lines work on, and the few ways they reach into it. Entry-field tags
// name values of the QSO: 10 the sent report, 13 the notes, every other one a field of the
// received exchange.
#include <QString>

#include "model/TransientQso.h"
#include "model/EntryFieldTags.h"

namespace EntryTags {

// The exchange field a tag names in the received exchange; -1 for the sent report, the notes
// and tags above 13.
inline int receivedFieldForTag(int tag)
{
    if (tag == ReceivedReport)
        return Exchange::Report;
    if (tag == SentReport)
        return -1;
    return exchangeFieldForTag(tag);
}

// Whether a tag names a value of the QSO (the tags 0 to 13).
inline bool hasValueForTag(int tag)
{
    return tag == SentReport || tag == Notes || receivedFieldForTag(tag) >= 0;
}

// The value of a tag; null for a tag without one.
inline QString valueForTag(const TransientQso& q, int tag)
{
    if (tag == SentReport)
        return q.sentExchange.report();
    if (tag == Notes)
        return q.notes;
    const int f = receivedFieldForTag(tag);
    return f >= 0 ? q.receivedExchange.text(Exchange::Field(f)) : QString();
}

// Sets the value of a tag; false (and nothing changed) for a tag without one.
inline bool setValueForTag(TransientQso& q, int tag, const QString& value)
{
    if (tag == SentReport) {
        q.sentExchange.setReport(value);
        return true;
    }
    if (tag == Notes) {
        q.notes = value;
        return true;
    }
    const int f = receivedFieldForTag(tag);
    if (f < 0)
        return false;
    q.receivedExchange.setText(Exchange::Field(f), value);
    return true;
}
} // namespace EntryTags

namespace EntryModes {
// "CW" 0, "SSB" 1, "FSK" 2, "PSK" 3, "NS" 4, "Data" 5, "FM" 6; any other text 0.
int qsoModeFromQsoModeName(const QString& name);
QString qsoModeNameFromQsoMode(int mode);  // empty above 6
int qsoModeFromRadioMode(int radioMode);
// "599" or "59" by QSO mode; empty for a number outside 0 to 6.
QString defaultReportForQsoMode(int mode);
} // namespace EntryModes
