#pragma once
#include <memory>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Error.h"

// The band table: which band a frequency lies in, band names and edges, the band lists of
// contests, the user's phone sub-band edges and the Cabrillo texts of a band. A band is
// known by its number (160 for 160 m; 222, 70, 902, 1200, 2300, 3300, 5650 above 2 m); 0 is
// no band. Frequencies are unsigned 64-bit hertz.
//
// The phone sub-band table starts from twelve defaults and is replaced from the application
// folder's "PhoneBandLowerEdgeFrequencies.txt" at first use and by imports. It is replaced
// as a whole, so readers on any thread see either the old or the new table.
class Bands {
public:
    using PhoneTable = QHash<QString, quint64>;

    static const QStringList& allBandNames();
    static const QList<quint64>& allBands();
    static const QList<quint64>& hfContestBands();
    static const QList<quint64>& contestBands();
    static const QList<quint64>& contestBandsTo23cm(); // the contest bands from 160 m to 23 cm

    static QString bandNameForBand(quint64 band);        // null text when unknown
    static quint64 bandForBandName(const QString& name); // 0 when unknown (exact comparison)
    static quint64 bandEdgeForBand(quint64 band);
    static quint64 phoneBandEdgeForBand(quint64 band);
    static quint64 bandForFrequency(quint64 hz);
    static bool isInPhoneSubBand(quint64 hz);

    // The band's CATEGORY-BAND text ("160M", "432", "1.2G"); null text when unknown.
    static QString cabrilloBandForBand(quint64 band);
    // What a QSO line writes for a frequency above 30 MHz in a band from 6 m up ("50", "1.2G"):
    // null text for any other frequency, which is written in kilohertz.
    static QString cabrilloDesignatorForFrequency(quint64 hz);
    // The same designator as a view of the band table (null for a frequency in kilohertz).
    static QLatin1String cabrilloDesignatorTextForFrequency(quint64 hz);
    // The frequency a QSO line's designator that is no number stands for ("1.2G" is 1296 MHz);
    // 0 for any other text. Case is ignored.
    static quint64 frequencyForCabrilloDesignator(const QString& designator);
    static QString categoryBandNameForCabrilloBand(const QString& cabrilloBand);

    // Reads a phone sub-band edges file into the table; false (table unchanged) when the file
    // cannot be read.
    static bool loadPhoneBandEdgesFromURL(const QString& path);
    // Reads it and keeps it as the application folder's copy (unless it is that copy).
    static bool changePhoneBandEdgesFromURL(const QString& path);
    // The file the program writes: a comment and one "name : edge" line per band.
    static QByteArray phoneBandEdgesFileData();
    static bool exportPhoneBandEdgesToURL(const QString& path, QLError* error = nullptr);

    static QString phoneBandEdgesFileName() { return QStringLiteral("PhoneBandLowerEdgeFrequencies.txt"); }
    static std::shared_ptr<const PhoneTable> phoneTable();
    static PhoneTable defaultPhoneTable();

    // Tests: back to the defaults and the application folder's file, as at a fresh start.
    static void reinitializeForTesting();

private:
    static void ensureInitialized();
};
