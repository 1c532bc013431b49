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

QString bandLine(const QString& band)
{
    static const QHash<QString, QString> groups = {
        {QStringLiteral("Three Bands"), QStringLiteral("TB")},
        {QStringLiteral("HF"), QStringLiteral("ALL")},
        {QStringLiteral("VHF"), QStringLiteral("ALL")},
    };
    QString value = groups.value(band);
    if (value.isNull())
        value = Bands::cabrilloBandForBand(Bands::bandForBandName(band));
    return QStringLiteral("CATEGORY-BAND: ") + (value.isNull() ? band.toUpper() : value);
}
} // namespace

QString& append(QString& text, const CabrilloCategory& c)
{
    line(text, QStringLiteral("CALLSIGN: ") + c.call);
    line(text, QStringLiteral("CATEGORY-ASSISTED: ") + c.assisted.toUpper());
    line(text, bandLine(c.band));

    const QString mode = QLConstants::cabrilloCategoryModeText(c.mode);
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
    if (c.overlay == QLatin1String("Tribander-wires"))
        line(text, QStringLiteral("CATEGORY-OVERLAY: TB-WIRES"));
    else if (c.overlay == QLatin1String("Wires-only"))
        line(text, QStringLiteral("CATEGORY-OVERLAY: WIRE-ONLY"));
    else if (c.overlay == QLatin1String("RSGB Club Calls Club Station"))
        line(text, QStringLiteral("CLUB-OVERLAY: CLUB-STATION"));
    else if (c.overlay == QLatin1String("RSGB Club Calls Member Station"))
        line(text, QStringLiteral("CLUB-OVERLAY: MEMBER"));
    else if (c.overlay == QLatin1String("RSGB Club Calls Nonmember"))
        line(text, QStringLiteral("CLUB-OVERLAY: NONE"));
    else
        line(text, QStringLiteral("CATEGORY-OVERLAY: ") + c.overlay.toUpper());
    return text;
}

} // namespace CabrilloCategoryLines
