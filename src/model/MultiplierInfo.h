#pragma once
#include <array>
#include <memory>
#include <QByteArray>
#include <QString>

#include "platform/Error.h"

// One thing that can count as a multiplier or locate a station: a country of the country
// file, an entry of a region table, an item of a check sheet.
//
// "Absent" texts (code, prefix, and a name missing from an archive) are null QStrings;
// "empty" ones are empty but not null. Records shared through tables are immutable
// (held as std::shared_ptr<const MultiplierInfo>); users that change a record copy it.
class MultiplierInfo {
public:
    MultiplierInfo(); // name and continent "Unknown", area and IOTA empty, no code or prefix

    QString code;
    QString prefix;
    QString name;
    quint64 cqZone = 0;
    quint64 ituZone = 0;
    QString continent;
    QString area;
    QString iota;
    double latitude = 0;
    double longitude = 0;
    double utOffset = 0;
    bool isWaeCountry = false;

    // Worked counts per band, in declaration order: 160 80 40 30 20 17 15 12 10 6 4 2
    // 222 70 902 1200 2300 3300 5650 (band numbers as the band table gives them).
    static constexpr int kBandCount = 19;
    static constexpr std::array<int, kBandCount> kCountBands = {
        160, 80, 40, 30, 20, 17, 15, 12, 10, 6, 4, 2, 222, 70, 902, 1200, 2300, 3300, 5650};
    std::array<quint64, kBandCount> workedCounts{};

    static int countIndexForBand(int band); // -1 when the band has no count (60 m, 0, ...)
    quint64 workedCountForBand(int band) const;
    void setWorkedCountForBand(int band, quint64 count);
    void incrementWorkedCountForBand(int band);
    quint64 totalWorkedCount() const;

    // Text strictly between the first "(" and the first ")" of name when 1 to 3 characters.
    QString regionCode() const;

    // A new record with copies of the texts, zones, coordinates, UT offset and WAE flag, and
    // the worked counts of the sixteen contest bands (30, 17 and 12 m stay 0).
    MultiplierInfo copy() const;

    // Keyed archive (CBOR, class "MultiplierInfo"); worked counts are not archived.
    QByteArray archive() const;
    static std::shared_ptr<MultiplierInfo> unarchive(const QByteArray& data, QLError* error = nullptr);
    // The same, for embedding in other archives.
    class QCborMap toCbor() const;
    static std::shared_ptr<MultiplierInfo> fromCbor(const class QCborMap& map, QLError* error = nullptr);

    QString description() const;
};

using MultiplierInfoPtr = std::shared_ptr<const MultiplierInfo>;
