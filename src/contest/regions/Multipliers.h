#pragma once
#include <QString>
#include <QStringList>

#include "contest/regions/RegionTable.h"

// The built-in multiplier lists: sections, national societies, island groups, continents and
// the districts of several countries. Each accessor builds its table once, on its first call
// from any thread (concurrent first callers wait and all get the one complete table), and
// returns the same table object, holding the same records, for the life of the process.
// Alternate-code maps are constants. Codes are exact, case-sensitive texts.
class Multipliers {
public:
    Multipliers() = delete;

    // IARU member societies, titled "IARU Region 1/2/3"; each record carries the DXCC prefix
    // of the society's country (the union's own bodies AC, R1, R2, R3 and IARU have none).
    // Societies that share an abbreviation are keyed "<abbreviation>-<prefix>".
    static const RegionTable& iaruSocieties();
    static const AlternateCodeMap& iaruSocietiesAlternateCodes();
    // Society code for a country code (the country's DXCC prefix as the country file gives
    // it: "DL", "K", "OH0"); a null QString when no society has that prefix. Exact text.
    static QString iaruSocietyCodeForDxccCode(const QString& dxccCode);

    // ARRL and RAC sections, titled "<call area> ARRL Sections".
    static const RegionTable& arrlSections();
    static const AlternateCodeMap& arrlSectionsAlternateCodes();
    // The section codes that cover each given state (or province), in order; a code without
    // an entry passes through unchanged. A new list on every call.
    static QStringList arrlSectionsForUsStates(const QStringList& states);
    static QStringList arrlSectionsForCanadianProvinces(const QStringList& provinces);

    // IOTA island groups (titled by continent) and the six continents (no titles).
    static const RegionTable& iotaEntities();
    static const RegionTable& continents();

    // Canadian districts and Mexican states.
    static const RegionTable& albertaDistricts();
    static const RegionTable& britishColumbiaDistricts();
    static const RegionTable& manitobaDistricts();
    static const RegionTable& saskatchewanDistricts();
    static const RegionTable& ontarioCounties();
    static const RegionTable& quebecAdminRegions();
    static const RegionTable& mexicanStates();
    static const AlternateCodeMap& mexicanStatesAlternateCodes();

    // United Kingdom districts.
    static const RegionTable& unitedKingdomDistrictCodes();
    static const AlternateCodeMap& unitedKingdomDistrictAlternateCodes();

    // European national lists.
    static const RegionTable& belgianProvinces();
    static const RegionTable& dutchProvinces();
    static const RegionTable& hungarianCounties();
    static const AlternateCodeMap& hungarianCountiesAlternateCodes();
    static const RegionTable& polishProvinces();
    static const RegionTable& romanianDistricts();
    static const AlternateCodeMap& romanianDistrictsAlternateCodes();
    static const RegionTable& swissCantons();

    // The build functions behind the accessors: each call makes new tables (benchmarks).
    static RegionTable buildIaruSocieties();
    static RegionTable buildArrlSections();
    static RegionTable buildIotaEntities();
    static QList<RegionTable> buildAllLists(); // every table of this class
};
