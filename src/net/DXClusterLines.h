#pragma once
// Reading what a DXSpider node sends: "DX de" spot lines in fixed columns, "WWV de"
// announcements and the rows of the forecast table, and writing the spot filter the node is
// sent. Pure functions over their inputs; the cluster client gives them the settings and the
// time, so they can be driven line by line.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "model/Activity.h"

namespace DXClusterLines {

// How a spot without a mode word in its comment gets its mode.
enum class ModeChoice { PhoneSubBand, CW, SSB, None };

// Everything a spot line is judged by besides its own text.
struct SpotContext {
    QDateTime now;                    // UTC
    qint64 ageThresholdMinutes = 60;  // "ActivityAgeThreshold"
    bool ignoreBandEdge = true;       // "IgnoreBandEdgeAnnouncements"
    ModeChoice modeChoice = ModeChoice::PhoneSubBand;
    QString myCall;                   // "MyCall", the entry's sent call
    std::function<bool(const QString&)> isRejected; // may be empty
};

// The header line of the forecast table ("sh/wwv 1").
inline const QString kForecastHeader =
    QStringLiteral("Date        Hour   SFI   A   K Forecast                              Logger");

// Lines at most this long (in characters) are shorter than a spot line.
constexpr int kShortestSpotLine = 74;

// The entry a "DX de" line gives, or none with *diagnostic set to why it was dropped.
std::optional<Activity> parseSpot(const QString& line, const SpotContext& context, QString* diagnostic);

// The time of day HHMM (the first four characters) on the day of now. A time more than an
// hour ahead of now is taken as yesterday's (a spot sent just before midnight and read just
// after it); a time less far ahead stays today's.
QDateTime dateFromString(const QString& hhmm, const QDateTime& now);

// The mode a spot's comment points to (the skimmer's mode column, or the words of a human
// spotter), and the comment as it is kept: a skimmer's loses its mode column.
struct ModeGuess {
    QString mode;
    QString comment;
    bool choiceMissing = false; // no known spot-mode choice was set
};
ModeGuess guessMode(const QString& comment, bool skimmer, quint64 transmitHz, ModeChoice choice);

// The frequency a "QSX" comment names on the band of receiveHz, or none.
std::optional<double> splitFrequency(const QString& comment, quint64 receiveHz);

// Reads the leading decimal number of text (spaces before it allowed); 0 when there is none.
double leadingNumber(QStringView text);

// The three-line report of a "WWV de" line, or none when the line does not hold one.
std::optional<QString> reportFromAnnouncement(const QString& line, const QDateTime& now);
// The report of the first row under the forecast header, or none for a short row.
std::optional<QString> reportFromForecast(const QString& row);

// The spot filter with "<buddies>" and "<rejects>" filled in: the root calls of the buddies
// (none named "new buddy") and the rejected calls, each only when it is a valid call; calls
// left out are listed in *leftOut. No rejected call gives "BOGUS".
QString spotFilter(const QString& filterTemplate, const QStringList& buddyCalls, const QStringList& rejectedCalls,
                   QStringList* leftOut = nullptr);

} // namespace DXClusterLines
