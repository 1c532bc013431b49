/*
 * Translates between QSO mode numbers, mode names, Cabrillo mode words, category names and radio
 * mode numbers. Most text conversions scan one constant table whose row index is the QSO mode
 * number, and the first matching row wins where a text occurs twice. Unknown input yields a
 * fallback instead of an error: CW, NS, null text or the text itself, depending on the function.
 * The conversions are static and need no object; the one shared instance exists to hold the
 * compiled call-sign pattern and a short name list.
 */
#include "model/QLConstants.h"
#include "model/Bands.h"
#include "model/CabrilloFields.h"
#include "platform/UserDefaults.h"

namespace {
struct ModeRow {
    const char* name;
    const char* cabrilloMode;
    const char* categoryName;     // the category mode as a log stores it
    const char* cabrilloCategory; // its CATEGORY-MODE text
};
// Row order must follow the QsoMode enum, because the rows are indexed directly by mode number.
constexpr ModeRow kModes[] = {
    {"CW", "CW", "CW", "CW"},     {"SSB", "PH", "SSB", "SSB"},    {"FSK", "RY", "RTTY", "RTTY"},
    {"PSK", "PS", "PSK", "DIGI"}, {"NS", "DG", "Mixed", "MIXED"}, {"Data", "DG", "DIGI", "DIGI"},
    {"FM", "PH", "FM", "FM"},
};
// Must equal the number of rows: it bounds the index in qsoModeNameFromQsoMode and the name
// searches.
constexpr int kModeCount = 7;

const ModeRow* rowForCategoryName(const QString& categoryName)
{
    for (const auto& r : kModes)
        if (categoryName == QLatin1String(r.categoryName))
            return &r;
    return nullptr;
}
} // namespace

// Four alternatives: prefix/call, plain call, call with a short suffix, and call with three
// letters after the slash. The last is needed for "/QRP", which the short suffix form cannot
// match. A "?" may stand for a letter or a digit.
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
    // The argument is unsigned, so a negative number converted to it becomes huge and is rejected
    // here too.
    if (mode >= kModeCount)
        return {};
    return QString::fromLatin1(kModes[mode].name);
}

quint64 QLConstants::qsoModeFromQsoModeName(const QString& name)
{
    for (int i = 0; i < kModeCount; ++i)
        if (name == QLatin1String(kModes[i].name))
            return quint64(i);
    // The fallback keeps the result a valid row index, which cabrilloModeNameFromQsoModeName
    // relies on.
    return CW;
}

// Not the inverse of cabrilloModeFromQsoModeName: "FM" is written as "PH" and "PH" comes back as
// "SSB"; "NS" is written as "DG" and comes back as "Data".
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
    return QString(cabrilloModeTextFromQsoModeName(name));
}

QLatin1String QLConstants::cabrilloModeTextFromQsoModeName(const QString& name)
{
    for (int i = 0; i < kModeCount; ++i)
        if (name == QLatin1String(kModes[i].name))
            return QLatin1String(kModes[i].cabrilloMode);
    return QLatin1String("CW");
}

QString QLConstants::cabrilloModeNameFromQsoModeName(const QString& name)
{
    return QString::fromLatin1(kModes[qsoModeFromQsoModeName(name)].categoryName);
}

QString QLConstants::qsoModeNameFromCabrilloCategoryModeName(const QString& n)
{
    // "Mixed" is the category of the catch-all mode, so it too gives "NS".
    const ModeRow* r = rowForCategoryName(n);
    return QString::fromLatin1(r ? r->name : kModes[NS].name);
}

QString QLConstants::cabrilloCategoryModeText(const QString& categoryModeName)
{
    const ModeRow* r = rowForCategoryName(categoryModeName);
    return r ? QString::fromLatin1(r->cabrilloCategory) : QString();
}

QString QLConstants::categoryModeNameFromCabrilloText(const QString& text)
{
    // Stored names are tried first, so "DIGI" stays "DIGI" and never reaches the PSK row, which
    // shares that Cabrillo text. "MIXED" is no stored name and becomes "Mixed" below.
    if (rowForCategoryName(text))
        return text;
    for (const auto& r : kModes)
        if (text == QLatin1String(r.cabrilloCategory))
            return QString::fromLatin1(r.categoryName);
    return text;
}

quint64 QLConstants::qsoModeFromRadioMode(quint64 radioMode)
{
    // Indexed by radio mode 0 to 11, so the order of the entries matters.
    static constexpr quint64 kTable[] = {NS, SSB, SSB, CW, CW, Data, Data, NS, FM, NS, FSK, PSK};
    if (radioMode >= std::size(kTable))
        return CW;
    return kTable[radioMode];
}

quint64 QLConstants::radioModeFromQsoMode(qint64 qsoMode, quint64 transmitFrequency)
{
    // Each number returned for a known mode maps back to that mode through qsoModeFromRadioMode;
    // keep the two in step.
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
    return Bands::cabrilloBandForBand(band);
}

QString QLConstants::dateTimeStringForDate(const QDateTime& date)
{
    return CabrilloFields::dateTime(date);
}
