#include "contest/CabrilloCategoryLines.h"

#include <QtDebug>

namespace CabrilloCategoryLines {

namespace {
void line(QString& text, const QString& content)
{
    text += content;
    text += QLatin1Char('\n');
}

QString bandLine(const QString& band)
{
    static const QHash<QString, QString> special = {
        {QStringLiteral("Three Bands"), QStringLiteral("TB")}, {QStringLiteral("HF"), QStringLiteral("ALL")},
        {QStringLiteral("VHF"), QStringLiteral("ALL")},        {QStringLiteral("125cm"), QStringLiteral("222")},
        {QStringLiteral("70cm"), QStringLiteral("432")},       {QStringLiteral("33cm"), QStringLiteral("902")},
        {QStringLiteral("23cm"), QStringLiteral("1.2G")},      {QStringLiteral("13cm"), QStringLiteral("2.3G")},
        {QStringLiteral("9cm"), QStringLiteral("3.4G")},       {QStringLiteral("6cm"), QStringLiteral("5.7G")},
    };
    auto it = special.constFind(band);
    return QStringLiteral("CATEGORY-BAND: ") + (it != special.cend() ? *it : band.toUpper());
}
} // namespace

QString& append(QString& text, const CabrilloCategory& c)
{
    line(text, QStringLiteral("CALLSIGN: ") + c.call);
    line(text, QStringLiteral("CATEGORY-ASSISTED: ") + c.assisted.toUpper());
    line(text, bandLine(c.band));

    static const QHash<QString, QString> modes = {
        {QStringLiteral("CW"), QStringLiteral("CW")},     {QStringLiteral("SSB"), QStringLiteral("SSB")},
        {QStringLiteral("RTTY"), QStringLiteral("RTTY")}, {QStringLiteral("PSK"), QStringLiteral("DIGI")},
        {QStringLiteral("DIGI"), QStringLiteral("DIGI")}, {QStringLiteral("FM"), QStringLiteral("FM")},
        {QStringLiteral("Mixed"), QStringLiteral("MIXED")},
    };
    auto mode = modes.constFind(c.mode);
    if (mode != modes.cend())
        line(text, QStringLiteral("CATEGORY-MODE: ") + *mode);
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
