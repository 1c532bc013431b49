#pragma once
// Whether a station can take part in QTC traffic with this log: a value the log publishes
// with its flag context, so flag computation on any thread reads one consistent answer.
#include <QSet>
#include <QString>

struct QtcEligibility {
    bool entrantIsInEurope = false;
    // Stations whose quota of QTCs with this log is used up.
    QSet<QString> canNotDoQtcsCalls;

    // No for an invalid call, for a station on the entrant's own side of Europe's border and
    // for a station whose quota is used up; yes otherwise.
    bool canDoQtcs(const QString& call) const;
};
