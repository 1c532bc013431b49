#pragma once
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The QSO mode vocabulary of the program: the seven QSO modes, their conversions to and from
// radio modes and Cabrillo texts, the Cabrillo band and date-time texts, and the pattern that
// recognises the shape of a complete call sign. The mode names are stored in every QSO, so
// they are part of the log document's format.
//
// QSO modes: 0 "CW", 1 "SSB", 2 "FSK", 3 "PSK", 4 "NS" (catch-all), 5 "Data", 6 "FM".
// Radio modes: 0 none, 1 LSB, 2 USB, 3 CW-L, 4 CW-U, 5 data, 6 data reversed, 7 AM, 8 FM,
// 9 other, 10 FSK, 11 PSK.
class QLConstants {
public:
    enum QsoMode : quint64 { CW = 0, SSB = 1, FSK = 2, PSK = 3, NS = 4, Data = 5, FM = 6 };

    static const QLConstants& sharedConstants();

    // The compiled call-sign pattern (case-sensitive: only upper-case letters match).
    const QRegularExpression& callsignRegex() const { return m_callsignRegex; }
    // "CW", "SSB", "FSK", "PSK".
    const QStringList& qsoModeNames() const { return m_qsoModeNames; }

    static QString qsoModeNameFromQsoMode(quint64 mode);        // null text above 6
    static quint64 qsoModeFromQsoModeName(const QString& name); // exact; 0 otherwise
    static QString qsoModeNameFromCabrilloMode(const QString& cabrilloMode);
    static QString cabrilloModeFromQsoModeName(const QString& name);
    // The same mode word as a view of the mode table, for a QSO line built in place.
    static QLatin1String cabrilloModeTextFromQsoModeName(const QString& name);
    static QString cabrilloModeNameFromQsoModeName(const QString& name);
    static QString qsoModeNameFromCabrilloCategoryModeName(const QString& categoryModeName);
    // A category mode as a log stores it ("RTTY", "PSK", "Mixed") and its CATEGORY-MODE text
    // ("RTTY", "DIGI", "MIXED"). Null text for a name the table does not know; a text it does
    // not know comes back unchanged.
    static QString cabrilloCategoryModeText(const QString& categoryModeName);
    static QString categoryModeNameFromCabrilloText(const QString& text);
    static quint64 qsoModeFromRadioMode(quint64 radioMode);
    // Reads "PreferCwUpperSideband" at every call.
    static quint64 radioModeFromQsoMode(qint64 qsoMode, quint64 transmitFrequency);
    static QString cabrilloCategoryBandNameFromBandNumber(quint64 band); // empty when unknown
    // "yyyy-MM-dd HHmm" in UTC, whatever the process time zone and locale.
    static QString dateTimeStringForDate(const QDateTime& date);

    static bool isPhoneModeName(const QString& name)
    {
        return name == QLatin1String("SSB") || name == QLatin1String("FM");
    }

private:
    QLConstants();
    QRegularExpression m_callsignRegex;
    QStringList m_qsoModeNames;
};
