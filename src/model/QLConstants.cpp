#include "model/QLConstants.h"
#include "platform/UserDefaults.h"

#include <QLocale>
#include <QTimeZone>

namespace {
struct ModeRow {
    const char* name;
    const char* cabrilloMode;
    const char* categoryName;
};
constexpr ModeRow kModes[] = {
    {"CW", "CW", "CW"},    {"SSB", "PH", "SSB"},   {"FSK", "RY", "RTTY"}, {"PSK", "PS", "PSK"},
    {"NS", "DG", "Mixed"}, {"Data", "DG", "DIGI"}, {"FM", "PH", "FM"},
};
constexpr int kModeCount = 7;
} // namespace

QLConstants::QLConstants()
    : m_callsignRegex(QStringLiteral(
          "^[1-9A-Z?]{0,1}[A-Z?]([0-9?]{1,2}[A-Z?]{0,1}){0,1}/[1-9A-Z?]{0,1}[A-Z?][0-9?]+[A-Z?]+"
          "|^[1-9A-Z?]{0,1}[A-Z?][0-9?]{1,}[A-Z?]{1,}$"
          "|^[1-9A-Z?]{0,1}[A-Z?][0-9?]+[A-Z?]+/[0-9A-Z?]{0,1}([A-Z?]([0-9?][A-Z?]{0,1}){0,1}){0,1}(/"
          "[A-Z?]){0,1}$"
          "|^[1-9A-Z?]{0,1}[A-Z?][0-9?]+[A-Z?]+/[A-Z?]{3}$")),
      m_qsoModeNames{QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"),
                     QStringLiteral("PSK")}
{
    m_callsignRegex.optimize();
}

const QLConstants& QLConstants::sharedConstants()
{
    static const QLConstants instance;
    return instance;
}

QString QLConstants::qsoModeNameFromQsoMode(quint64 mode)
{
    if (mode >= kModeCount)
        return {};
    return QString::fromLatin1(kModes[mode].name);
}

quint64 QLConstants::qsoModeFromQsoModeName(const QString& name)
{
    for (int i = 0; i < kModeCount; ++i)
        if (name == QLatin1String(kModes[i].name))
            return quint64(i);
    return CW;
}

QString QLConstants::qsoModeNameFromCabrilloMode(const QString& m)
{
    if (m == QLatin1String("CW"))
        return QStringLiteral("CW");
    if (m == QLatin1String("PH"))
        return QStringLiteral("SSB");
    if (m == QLatin1String("PS"))
        return QStringLiteral("PSK");
    if (m == QLatin1String("RY"))
        return QStringLiteral("FSK");
    if (m == QLatin1String("DG"))
        return QStringLiteral("Data");
    if (m == QLatin1String("FM"))
        return QStringLiteral("FM");
    return QStringLiteral("NS");
}

QString QLConstants::cabrilloModeFromQsoModeName(const QString& name)
{
    for (int i = 0; i < kModeCount; ++i)
        if (name == QLatin1String(kModes[i].name))
            return QString::fromLatin1(kModes[i].cabrilloMode);
    return QStringLiteral("CW");
}

QString QLConstants::cabrilloModeNameFromQsoModeName(const QString& name)
{
    return QString::fromLatin1(kModes[qsoModeFromQsoModeName(name)].categoryName);
}

QString QLConstants::qsoModeNameFromCabrilloCategoryModeName(const QString& n)
{
    if (n == QLatin1String("CW"))
        return QStringLiteral("CW");
    if (n == QLatin1String("SSB"))
        return QStringLiteral("SSB");
    if (n == QLatin1String("RTTY"))
        return QStringLiteral("FSK");
    if (n == QLatin1String("PSK"))
        return QStringLiteral("PSK");
    if (n == QLatin1String("DIGI"))
        return QStringLiteral("Data");
    if (n == QLatin1String("FM"))
        return QStringLiteral("FM");
    return QStringLiteral("NS");
}

quint64 QLConstants::qsoModeFromRadioMode(quint64 radioMode)
{
    static constexpr quint64 kTable[] = {NS, SSB, SSB, CW, CW, Data, Data, NS, FM, NS, FSK, PSK};
    if (radioMode >= std::size(kTable))
        return CW;
    return kTable[radioMode];
}

quint64 QLConstants::radioModeFromQsoMode(qint64 qsoMode, quint64 transmitFrequency)
{
    switch (qsoMode) {
    case CW:
        return UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband")) ? 4 : 3;
    case SSB:
        return transmitFrequency < 14000000ULL ? 1 : 2;
    case FSK:
        return 10;
    case PSK:
        return 11;
    case NS:
        return 9;
    case Data:
        return 5;
    case FM:
        return 8;
    default:
        return 0;
    }
}

QString QLConstants::cabrilloCategoryBandNameFromBandNumber(quint64 band)
{
    switch (band) {
    case 160:
        return QStringLiteral("160M");
    case 80:
        return QStringLiteral("80M");
    case 60:
        return QStringLiteral("60M");
    case 40:
        return QStringLiteral("40M");
    case 30:
        return QStringLiteral("30M");
    case 20:
        return QStringLiteral("20M");
    case 17:
        return QStringLiteral("17M");
    case 15:
        return QStringLiteral("15M");
    case 12:
        return QStringLiteral("12M");
    case 10:
        return QStringLiteral("10M");
    case 6:
        return QStringLiteral("6M");
    case 4:
        return QStringLiteral("4M");
    case 2:
        return QStringLiteral("2M");
    case 222:
        return QStringLiteral("222");
    case 70:
        return QStringLiteral("432");
    case 902:
        return QStringLiteral("902");
    case 1200:
        return QStringLiteral("1.2G");
    case 2300:
        return QStringLiteral("2.3G");
    case 3300:
        return QStringLiteral("3.4G");
    case 5650:
        return QStringLiteral("5.7G");
    default:
        return QLatin1String("");
    }
}

QString QLConstants::dateTimeStringForDate(const QDateTime& date)
{
    // A fresh formatter per call: the en_US locale and UTC, never the machine's own.
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(date.toUTC(), QStringLiteral("yyyy-MM-dd HHmm"));
}
