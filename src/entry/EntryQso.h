#pragma once
// The QSO the entry lines work on, and the few ways they reach into it. Entry-field tags
// name values of the QSO: 10 the sent report, 13 the notes, every other one a field of the
// received exchange.
#include <QString>

#include "log/LogQso.h"
#include "model/EntryFieldTags.h"

using EntryQso = QsoRecord;
using EntryExchange = LogExchange;

namespace EntryTags {

// The value of a tag; null for tags above 13.
inline QString* valueForTag(EntryQso& q, int tag)
{
    EntryExchange& r = q.receivedExchange;
    switch (tag) {
    case Call: return &r.call;
    case Zone: return &r.zone;
    case Info: return &r.info;
    case Serial: return &r.serial;
    case Precedence: return &r.precedence;
    case Check: return &r.check;
    case Name: return &r.name;
    case Power: return &r.power;
    case ClubStatus: return &r.clubStatus;
    case ClubName: return &r.clubName;
    case SentReport: return &q.sentExchange.report;
    case ReceivedReport: return &r.report;
    case Grid: return &r.grid;
    case Notes: return &q.notes;
    default: return nullptr;
    }
}
inline QString valueForTag(const EntryQso& q, int tag)
{
    QString* v = valueForTag(const_cast<EntryQso&>(q), tag);
    return v ? *v : QString();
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
