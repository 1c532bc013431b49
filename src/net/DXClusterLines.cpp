/*
 * Turns raw cluster text into spots and reports, and fills in the filter text sent back. A spot
 * line goes through parseSpot, which cuts it by fixed columns, drops it at the first failed check,
 * and takes its time from dateFromString, its mode from guessMode and, for a human QSX comment,
 * its transmit frequency from splitFrequency. The number readers are lenient: text without digits
 * counts as 0, and the callers decide what 0 means. Nothing but constant tables is kept between
 * calls.
 */
#include "net/DXClusterLines.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

#include "model/Bands.h"
#include "model/Callsigns.h"

namespace DXClusterLines {

namespace {
QString quoted(const QString& line)
{
    QString l = line;
    while (l.endsWith(QLatin1Char('\n')) || l.endsWith(QLatin1Char('\r')))
        l.chop(1);
    return l;
}

bool inBand(double hz, quint64 band)
{
    // The negated test also turns away NaN, and the upper bound keeps the cast to quint64 in
    // range, as converting a double that does not fit is undefined behaviour.
    if (!(hz > 0) || hz >= 1e15)
        return false;
    return Bands::bandForFrequency(quint64(hz)) == band;
}

qint64 leadingInteger(QStringView text)
{
    const double d = leadingNumber(text);
    // Clamped first so that a long run of digits still fits. The fraction is cut toward zero:
    // "-3.7" gives -3.
    return qint64(std::trunc(std::clamp(d, -1e15, 1e15)));
}
} // namespace

// Scans sign, digits and one decimal point by hand and converts just that slice, so "14.025abc"
// gives 14.025. An exponent is not read: "1e5" gives 1.
double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    bool digits = false;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        ++i, digits = true;
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++i, digits = true;
    }
    if (!digits)
        return 0;
    bool ok = false;
    const double d = text.mid(start, i - start).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QDateTime dateFromString(const QString& hhmm, const QDateTime& now)
{
    const QDateTime utcNow = now.toUTC();
    const int hour = int(leadingInteger(QStringView(hhmm).left(2)));
    const int minute = int(leadingInteger(QStringView(hhmm).mid(2, 2)));
    const QTime time(hour, minute, 0);
    if (!time.isValid())
        return {};
    QDateTime at(utcNow.date(), time, Qt::UTC);
    // Read at 00:05 UTC, "2358" first lands 23 h 53 min ahead and so moves back a day. Exactly one
    // hour ahead still counts as today.
    if (at.toSecsSinceEpoch() - utcNow.toSecsSinceEpoch() > 3600)
        at = at.addDays(-1);
    return at;
}

ModeGuess guessMode(const QString& comment, bool skimmer, quint64 transmitHz, ModeChoice choice)
{
    ModeGuess g;
    g.mode = QStringLiteral("CW");
    g.comment = comment;
    const QString upper = comment.toUpper();
    if (skimmer) {
        if (upper.contains(QLatin1String("CW")))
            g.mode = QStringLiteral("CW");
        if (upper.contains(QLatin1String("RTTY")))
            g.mode = QStringLiteral("FSK");
        else if (upper.contains(QLatin1String("PSK")))
            g.mode = QStringLiteral("PSK");
        else if (upper.contains(QLatin1String("FT")))
            g.mode = QStringLiteral("Data");
        // Dropping the four characters of the mode column moves the signal level to the front,
        // where parseSpot reads it.
        g.comment = comment.mid(4);
        return g;
    }
    struct Rule {
        QStringList words;
        const char* mode;
    };
    // Order matters, as the first rule with a matching word wins: "FT8 USB" is Data, not SSB.
    static const Rule rules[] = {
        {{QStringLiteral("RTTY")}, "FSK"},
        {{QStringLiteral("PSK")}, "PSK"},
        {{QStringLiteral("FT8"), QStringLiteral("FT4"), QStringLiteral("F/H"), QStringLiteral("FH"),
          QStringLiteral("FOX HOUND")},
         "Data"},
        {{QStringLiteral("JT")}, "Data"},
        {{QStringLiteral("OTHER")}, "NS"},
        {{QStringLiteral("SSB"), QStringLiteral("LSB"), QStringLiteral("USB")}, "SSB"},
    };
    for (const Rule& r : rules) {
        for (const QString& w : r.words) {
            if (upper.contains(w)) {
                g.mode = QLatin1String(r.mode);
                return g;
            }
        }
    }
    switch (choice) {
    case ModeChoice::PhoneSubBand:
        g.mode = Bands::isInPhoneSubBand(transmitHz) ? QStringLiteral("SSB") : QStringLiteral("CW");
        break;
    case ModeChoice::CW:
        g.mode = QStringLiteral("CW");
        break;
    case ModeChoice::SSB:
        g.mode = QStringLiteral("SSB");
        break;
    case ModeChoice::None:
        // The mode stays CW, so the caller gets a usable value along with the flag.
        g.choiceMissing = true;
        break;
    }
    return g;
}

// Takes the second piece of the comment and tries it as MHz, then as kHz, then as kHz above the
// edge of the receive band. With a band edge of 14000000 Hz, "QSX 14.205", "QSX 14205" and "QSX
// 205" would all mean 14205000 Hz.
std::optional<double> splitFrequency(const QString& comment, quint64 receiveHz)
{
    static const QRegularExpression space(QStringLiteral("\\s"));
    const QStringList pieces = comment.split(space);
    if (pieces.size() < 2)
        return std::nullopt;
    QString second = pieces.at(1);
    // Accepts a decimal comma: "14,205" reads as 14.205.
    second.replace(QLatin1Char(','), QLatin1Char('.'));
    const double d = leadingNumber(second);
    if (d == 0)
        return std::nullopt;
    const quint64 band = Bands::bandForFrequency(receiveHz);
    if (inBand(d * 1e6, band))
        return d * 1e6;
    if (inBand(d * 1e3, band))
        return d * 1e3;
    const double hz = double(Bands::bandEdgeForBand(band)) + d * 1e3;
    if (!(hz > 0) || hz >= 1e15)
        return std::nullopt;
    return hz;
}

// Columns count from 0: frequency at 16 to 23, call at 26 to 37, comment at 39 to 68, time at 70
// to 73. The first failed check ends the parse, so *diagnostic holds a single reason.
std::optional<Activity> parseSpot(const QString& line, const SpotContext& context, QString* diagnostic)
{
    auto drop = [&](const QString& text) -> std::optional<Activity> {
        if (diagnostic)
            *diagnostic = text;
        return std::nullopt;
    };
    // A line of exactly 74 characters passes, as the last slice read, the time, is then complete.
    if (line.size() < kShortestSpotLine)
        return drop(QStringLiteral("Too-short DX announcement: %1").arg(quoted(line)));
    const QString call = line.mid(26, 12).trimmed();
    if (context.isRejected && context.isRejected(call))
        return drop(QStringLiteral("Ignoring spot for rejected call %1").arg(call));
    if (call.endsWith(QLatin1String("/B")))
        return drop(QStringLiteral("Ignoring beacon spot %1").arg(call));
    // This also stops an empty call, left when the column holds only spaces.
    static const QRegularExpression callText(QStringLiteral("^[A-Za-z0-9/]{1,12}$"));
    if (!callText.match(call).hasMatch())
        return drop(QStringLiteral("Ignoring DX announcement without a spotted call: %1").arg(quoted(line)));
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // Covers a missing colon too, as indexOf then gives -1. In "DX de N0CALL-#:" the colon is at
    // 14, so the spotter is the 8 characters from column 6, "N0CALL-#".
    if (colon < 6)
        return drop(QStringLiteral("Ignoring DX announcement without a spotter: %1").arg(quoted(line)));
    const QString source = line.mid(6, colon - 6);
    const QString comment = line.mid(39, 30);

    const double kHz = leadingNumber(QStringView(line).mid(16, 8));
    // Adding half a hertz makes the cast round to the nearest Hz, so a product just under 14025300
    // is not cut to 14025299.
    const double rounded = kHz * 1000.0 + 0.5;
    const quint64 hz = rounded > 0 && rounded < 1e15 ? quint64(rounded) : 0;
    const quint64 band = Bands::bandForFrequency(hz);
    if (band == 0)
        return drop(QStringLiteral("Ignoring spot outside the bands: %1").arg(quoted(line)));
    if (hz == Bands::bandEdgeForBand(band) && context.ignoreBandEdge)
        return drop(QStringLiteral("Ignoring band-edge spot: %1").arg(quoted(line)));

    Activity a;
    a.receivedExchange.setCall(call);
    a.sentExchange.setCall(context.myCall);
    a.sourceCall = source;
    a.mainReceiveFrequency = hz;
    a.setTransmitFrequency(hz);

    const QDateTime when = dateFromString(line.mid(70, 4), context.now);
    if (!when.isValid())
        return drop(QStringLiteral("Ignoring DX announcement with no time of day: %1").arg(quoted(line)));
    // Whole minutes: with a threshold of 60, a spot 60 min 59 s old is kept and one of 61 min is
    // dropped. A time slightly ahead of now gives a zero or negative age.
    const qint64 age = (context.now.toSecsSinceEpoch() - when.toSecsSinceEpoch()) / 60;
    if (age > context.ageThresholdMinutes)
        return drop(QStringLiteral("Encountered stale (%1 min) spot: %2").arg(age).arg(quoted(line)));
    a.timeStamp = when;

    const bool skimmer = source.contains(QLatin1String("-#"));
    const ModeGuess guess = guessMode(comment, skimmer, a.transmitFrequency(), context.modeChoice);
    // The entry is still returned here, so a caller can get both a spot and a diagnostic.
    if (guess.choiceMissing && diagnostic)
        *diagnostic = QStringLiteral("None of expected SpotModeGuessing choices was set");
    a.setMode(guess.mode);
    a.info = guess.comment;
    const bool phone = guess.mode == QLatin1String("SSB") || guess.mode == QLatin1String("FM");
    a.receivedExchange.setReport(phone ? QStringLiteral("59") : QStringLiteral("599"));

    // The mode column is already gone, so "CW  24 dB" arrives as "24 dB" and gives 24.
    if (skimmer && guess.comment.contains(QLatin1String("dB")))
        a.signalLevel = double(leadingInteger(QStringView(guess.comment).left(2)));

    // A QSX without a readable frequency does not drop the spot; transmit then stays equal to
    // receive.
    if (!skimmer && comment.contains(QLatin1String("QSX"))) {
        if (const auto tx = splitFrequency(comment, a.mainReceiveFrequency))
            a.setTransmitFrequency(quint64(*tx));
    }
    return a;
}

std::optional<QString> reportFromAnnouncement(const QString& line, const QDateTime& now)
{
    // The C locale gives English month names whatever the system language is.
    QString report = QLocale::c().toString(now.toUTC().date(), QStringLiteral("yyyy-MMM-dd "));
    const qsizetype z = line.indexOf(QLatin1Char('Z'));
    if (z < 0 || line.size() - z - 1 < 3)
        return std::nullopt;
    report += line.mid(z + 1, 3) + QLatin1Char('\n');
    // The last comma parts the figures from the text: "SFI=120, A=5, K=1, No Storms" puts "No
    // Storms" on a line of its own.
    const qsizetype comma = line.lastIndexOf(QLatin1Char(','));
    if (comma < 0 || comma + 1 >= line.size())
        return std::nullopt;
    const QString tail = line.mid(comma + 2).trimmed();
    const QString head = line.left(comma);
    const qsizetype sfi = head.indexOf(QLatin1String("SFI="));
    if (sfi < 0)
        return std::nullopt;
    report += head.mid(sfi) + QLatin1Char('\n') + tail;
    return report;
}

// The slices follow the positions in kForecastHeader: date and hour fill 0 to 15, SFI starts at
// 19, A stands at 25, K at 29 and the forecast text at 31. A blank number column gives 0.
std::optional<QString> reportFromForecast(const QString& row)
{
    if (row.size() < 71)
        return std::nullopt;
    return row.left(16) + QStringLiteral("Z\n")
           + QStringLiteral("SFI=%1, A=%2, K=%3\n")
                 .arg(leadingInteger(QStringView(row).mid(19, 6)))
                 .arg(leadingInteger(QStringView(row).mid(24, 4)))
                 .arg(leadingInteger(QStringView(row).mid(28, 2)))
           + row.mid(31, 38);
}

// Only the first occurrence of each token is filled in. A list whose token is absent is not looked
// at, so its invalid calls do not reach *leftOut.
QString spotFilter(const QString& filterTemplate, const QStringList& buddyCalls, const QStringList& rejectedCalls,
                   QStringList* leftOut)
{
    QString text = filterTemplate;
    auto take = [leftOut](const QString& call) {
        if (Callsigns::isValid(call))
            return true;
        if (leftOut)
            *leftOut << call;
        return false;
    };
    const QString buddiesToken = QStringLiteral("<buddies>");
    if (const qsizetype at = text.indexOf(buddiesToken); at >= 0) {
        QStringList roots;
        QSet<QString> seen;
        roots.reserve(buddyCalls.size());
        for (const QString& call : buddyCalls) {
            // Skipped before take, so this entry is not reported as left out.
            if (call == QLatin1String("new buddy"))
                continue;
            if (!take(call))
                continue;
            // Calls that share a root are listed once, in order of first appearance.
            const QString root = Callsigns::rootCall(call);
            if (!seen.contains(root)) {
                seen.insert(root);
                roots << root;
            }
        }
        text.replace(at, buddiesToken.size(), roots.join(QLatin1Char(',')));
    }
    const QString rejectsToken = QStringLiteral("<rejects>");
    if (const qsizetype at = text.indexOf(rejectsToken); at >= 0) {
        QStringList calls;
        calls.reserve(rejectedCalls.size());
        for (const QString& call : rejectedCalls)
            if (take(call))
                calls << call;
        // Rejected calls go in whole, not as roots, and repeats are kept.
        text.replace(at, rejectsToken.size(), calls.isEmpty() ? QStringLiteral("BOGUS") : calls.join(QLatin1Char(',')));
    }
    return text;
}

} // namespace DXClusterLines
