/*
 * Writes a log's category record as Cabrillo header lines and turns band and overlay values from
 * such lines back into the stored names. append works through the record in one fixed order,
 * passing the band through bandValue and the overlay through kOverlayWords. The two reading
 * functions use the same mapping and table, so a change there affects both directions.
 */
#include "contest/CabrilloCategoryLines.h"

#include <QtDebug>

#include "model/Bands.h"
#include "model/QLConstants.h"

namespace CabrilloCategoryLines {

namespace {
void line(QString& text, const QString& content)
{
    text += content;
    text += QLatin1Char('\n');
}

QString bandValue(const QString& band)
{
    static const QHash<QString, QString> groups = {
        {QStringLiteral("Three Bands"), QStringLiteral("TB")},
        {QStringLiteral("HF"), QStringLiteral("ALL")},
        {QStringLiteral("VHF"), QStringLiteral("ALL")},
    };
    // A missing key gives a null string, which hands over to the next lookup: first the group
    // names, then the single bands, then the stored name in upper case.
    QString value = groups.value(band);
    if (value.isNull())
        value = Bands::cabrilloBandForBand(Bands::bandForBandName(band));
    return value.isNull() ? band.toUpper() : value;
}

QString bandLine(const QString& band)
{
    return QStringLiteral("CATEGORY-BAND: ") + bandValue(band);
}

// The overlays written in words of their own: the overlay, the line's keyword and its value.
struct OverlayWords {
    const char* overlay;
    const char* keyword;
    const char* value;
};
constexpr OverlayWords kOverlayWords[] = {
    {"Tribander-wires", "CATEGORY-OVERLAY", "TB-WIRES"},
    {"Wires-only", "CATEGORY-OVERLAY", "WIRE-ONLY"},
    {"RSGB Club Calls Club Station", "CLUB-OVERLAY", "CLUB-STATION"},
    {"RSGB Club Calls Member Station", "CLUB-OVERLAY", "MEMBER"},
    {"RSGB Club Calls Nonmember", "CLUB-OVERLAY", "NONE"},
};
} // namespace

QString bandForValue(const QString& value, const QString& current)
{
    const QString upper = value.toUpper();
    // Both "HF" and "VHF" write "ALL", so the value alone cannot tell them apart; with "VHF" as
    // the current band, "all" matches and "VHF" stays.
    if (!current.isEmpty() && bandValue(current) == upper)
        return current;
    if (upper == QLatin1String("TB"))
        return QStringLiteral("Three Bands");
    return Bands::categoryBandNameForCabrilloBand(value);
}

QString overlayForValue(const QString& keyword, const QString& value)
{
    for (const OverlayWords& w : kOverlayWords)
        if (keyword.compare(QLatin1String(w.keyword), Qt::CaseInsensitive) == 0 &&
            value.compare(QLatin1String(w.value), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(w.overlay);
    return {};
}

QString& append(QString& text, const CabrilloCategory& c)
{
    line(text, QStringLiteral("CALLSIGN: ") + c.call);
    line(text, QStringLiteral("CATEGORY-ASSISTED: ") + c.assisted.toUpper());
    line(text, bandLine(c.band));

    const QString mode = QLConstants::cabrilloCategoryModeText(c.mode);
    // A mode without a Cabrillo text loses its line and logs a warning; the remaining lines are
    // still written.
    if (!mode.isNull())
        line(text, QStringLiteral("CATEGORY-MODE: ") + mode);
    else
        qWarning().noquote() << QStringLiteral("Unhandled category-mode: %1").arg(c.mode);

    line(text, QStringLiteral("CATEGORY-OPERATOR: ") + c.operatorType.toUpper());
    line(text, QStringLiteral("CATEGORY-POWER: ") + c.power.toUpper());
    line(text, QStringLiteral("CATEGORY-STATION: ") + c.station.toUpper());
    if (c.time != QLatin1String("Not Applicable"))
        line(text, QStringLiteral("CATEGORY-TIME: ") + c.time.toUpper());
    line(text, QStringLiteral("CATEGORY-TRANSMITTER: ") + c.transmitter.toUpper());

    if (c.overlay == QLatin1String("None"))
        return text;
    // A row must equal the stored overlay exactly, case included, and the first match ends the
    // function. An overlay outside the table, such as "Rookie", falls through to
    // "CATEGORY-OVERLAY: ROOKIE".
    for (const OverlayWords& w : kOverlayWords) {
        if (c.overlay == QLatin1String(w.overlay)) {
            line(text, QLatin1String(w.keyword) + QLatin1String(": ") + QLatin1String(w.value));
            return text;
        }
    }
    line(text, QStringLiteral("CATEGORY-OVERLAY: ") + c.overlay.toUpper());
    return text;
}

} // namespace CabrilloCategoryLines
