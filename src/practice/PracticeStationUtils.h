#pragma once
// Which of the stations calling the operator the typed call means, and the record a called
// station keeps of each caller.
#include <QMap>
#include <QString>
#include <memory>

#include "practice/PracticeStation.h"

// One station calling another, as the called station remembers it.
class QrzStationEntry {
public:
    static std::shared_ptr<QrzStationEntry> entryForCallingStation(const PracticeStationPtr& calling,
                                                                    const PracticeStationPtr& called);
    PracticeStationPtr station;
    quint64 callingFrequency = 0;
    double pitchOffsetInCents = 0;
    // The band of the calling frequency (20 for 14,025,000 Hz).
    quint64 band() const;
};
using QrzStationEntryPtr = std::shared_ptr<QrzStationEntry>;
// Callers by call, in call order (the order every search below visits them and breaks ties in).
using QrzStations = QMap<QString, QrzStationEntryPtr>;

namespace PracticeStationUtils {
// The caller on the band that the typed call designates: its exact call, else the first whose
// call matches the typed call as a pattern ("?" one character, "*" any run; case and accents
// ignored), else (with "PracticeMaxMatchedCallsign" on) the best character match of at least
// "PracticeMaxMatchedThreshold", else a call containing or contained in the typed one, else
// the least edit distance. Nothing when no caller is on the band.
QrzStationEntryPtr closestCallerTo(const QString& typed, quint64 band, const QrzStations& callers);
QrzStationEntryPtr generatorForPartialMatchToCall(const QString& typed, const QrzStations& callers);
QrzStationEntryPtr generatorForMinimumDistanceToCall(const QString& typed, const QrzStations& callers);
QrzStationEntryPtr generatorForMaximumMatchedToCall(const QString& typed, quint64 threshold,
                                                    const QrzStations& callers);
// The typed text as a pattern, matched literally apart from "?" and "*".
bool matchesWildcard(const QString& pattern, const QString& call);
} // namespace PracticeStationUtils
