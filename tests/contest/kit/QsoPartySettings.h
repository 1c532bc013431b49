/*
 * Builds the list of settings that each QSO-party rules class is expected to have. `qsoPartyRows`
 * fills one row at a time from shared region tables, tag lists and captions, usually making the
 * inside and outside classes of a party in one loop. Expected region multipliers are stored as a
 * recipe of steps, which `regionKeys` turns into a set of codes. Further rows come from a function
 * that is declared here and defined in the header included at the end, after the row type it
 * needs.
 */
#pragma once
// The QSO-party settings table of the contest kit: one row per party class with every setting
// its rules must have (catalogue entry, exchange, area, tables, points, multipliers, power,
// simulator generator, bonus slots). A new party adds its rows to `qsoPartyRows()`; the test
// `QsoPartySettings_test.cpp` checks each row against the class the catalogue makes.
#include <functional>
#include <optional>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/RegionTable.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Bands.h"

namespace ContestKit {

// How a party's region-multiplier table is made: tables added in turn, codes removed where
// the party says; the result is the expected key set.
struct RegionStep {
    // Not owned: the table must outlive the row. Null makes a step that only removes.
    const RegionTable* add = nullptr;
    QString remove = {};
};
// Steps run in order, so a removal affects only codes added so far, and a later table can bring
// the code back. Within one step the addition comes before the removal. A code found in two tables
// counts once, because the result is a set.
inline QSet<QString> regionKeys(const QList<RegionStep>& recipe)
{
    QSet<QString> keys;
    for (const RegionStep& step : recipe) {
        if (step.add)
            for (auto it = step.add->cbegin(); it != step.add->cend(); ++it)
                keys.insert(it.key());
        if (!step.remove.isEmpty())
            keys.remove(step.remove);
    }
    return keys;
}

// Single marks a class listed without an inside or outside counterpart, such as the generic party.
// The side is stated in the row and not derived from the contest name: the Maine row is Single
// although its name says "Outside Maine".
enum class PartySide { Inside, Outside, Single };
// Kept apart from the region recipe because the two vary independently: Georgia's inside class has
// state and province regions but None here, while Florida's inside class has WithoutHome.
enum class CountryMults { None, WithoutHome, All, WithoutUSAndCanada };

// The rows fill this by position, so a new member belongs at the end; inserting one earlier would
// shift the values of existing rows. Members left out at the end keep the defaults given here.
struct PartyGeneratorSettings {
    QStringList partyStates;
    // The rows of the two multi-state areas below pass 0, the single-state ones keep 2.
    int countyFormat = 2;
    // 3 in the Virginia rows, which exchange serials; the other rows below use 1.
    int reportType = 1;
    int maxCountyLines = -1;
    bool allowStateElision = false;
    unsigned dxExchange = 0;
    unsigned stateProvinceExchange = 0;
};

// Rows start from these defaults and assign only what differs, so changing a default changes the
// expectation of every row that does not mention the field.
struct PartySettingsRow {
    QString className;
    QString contestName;
    QString cabrilloName;
    QString group;
    PartySide side = PartySide::Inside;
    QString stateCode;           // empty for an area or a single class without one
    QString stateName;
    QStringList regionCodes;     // an area's states
    QString countyInfoKind;
    // Points to a shared table and is not owned. The inside rows of the multi-state areas leave it
    // null and give `countyCount` instead.
    const RegionTable* counties = nullptr;  // null: no county table; else its keys
    int countyCount = 0;                    // when the county table is a merged one
    QList<int> sentTags;
    QString sentDescription;     // null: not checked
    QList<int> entryTags;
    QString receivedInfoTip;
    // In metres, as in 160 or 20, not in Hz.
    QList<quint64> bands;
    QStringList modes;
    // A viable QSO for the points: call and information.
    QString viableCall;
    // Must suit the side of the class: an inside row can use a state such as "MA", while an
    // outside row needs one of the party's own counties.
    QString viableInfo;
    // Needs an entry for each mode in `modes`, including those that earn nothing positive.
    QHash<QString, qint64> pointsPerMode;   // every contest mode
    // Must not appear in `modes`; a party that accepted "NS" would need another value here.
    QString modeOutside = QStringLiteral("NS");  // a mode outside the contest's: scores -1
    unsigned dxExchange = 0;     // inside classes
    QList<RegionStep> regionRecipe;
    CountryMults countries = CountryMults::None;
    bool multipliersPerBand = false;
    bool multipliersPerMode = false;
    QHash<QString, double> power; // empty: none
    // Unset means the row describes no generator, as for the generic and Maine parties, which
    // differs from a generator with default settings.
    std::optional<PartyGeneratorSettings> generator;
    int bonusSlots = 0;
    // A class no catalogue entry names: made by its class name only.
    bool catalogued = true;
    QStringList excludedCodes;    // inside classes; empty: the base's "K", "VE", "KH6", "KL"
    int countryLimit = 0;
    // Three states: unset, expected true and expected false.
    std::optional<bool> sentSerial;
};

// Built once on first use and returned by reference; rows take their own copy. The order of the
// tags is part of the setting.
inline const QList<int>& reportTags()
{
    static const QList<int> tags{0, 10, 2};
    return tags;
}
// The sent list with 11 added between 10 and 2, so rows with reports need separate lists for
// sending and entry.
inline const QList<int>& reportEntryTags()
{
    static const QList<int> tags{0, 10, 11, 2};
    return tags;
}
// Has 3 where the report list has 10. The Virginia rows use it for both sending and entry.
inline const QList<int>& serialTags()
{
    static const QList<int> tags{0, 3, 2};
    return tags;
}

// Declared ahead because `qsoPartyRows` calls it before its definition is seen. The include at the
// bottom supplies that definition and has to stay below `PartySettingsRow`.
inline void appendNortheastToCanadianRows(QList<PartySettingsRow>& rows);

// Makes a fresh list at each call, so a caller may change its copy. Each row has its own block or
// loop pass, which keeps settings of one party from leaking into the next.
inline QList<PartySettingsRow> qsoPartyRows()
{
    using C = UnitedStatesCounties;
    // The rows keep these addresses, so the table functions must return references to lasting
    // objects, not temporaries.
    const RegionTable* states = &UnitedStatesStates::fiftyStates();
    const RegionTable* statesAndDC = &UnitedStatesStates::fiftyStatesAndDC();
    const RegionTable* provinces = &CanadianProvinces::provinces();
    // Two Canadian tables are in use and are not interchangeable: Maine, Florida and New England
    // take this one, while the generic party, Georgia, the seventh area and Virginia take
    // `provinces`.
    const RegionTable* fourteen = &CanadianProvinces::fourteenProvinces();
    const QStringList cwSsb{"CW", "SSB"};
    const QString insideSent = QStringLiteral("Call   Report   County");
    const QString outsideSent = QStringLiteral("Call   Report   State/Province/'DX'");
    const QStringList newEngland{"ME", "NH", "VT", "MA", "RI", "CT"};
    const QStringList seventhArea{"AZ", "ID", "MT", "NV", "OR", "UT", "WA", "WY"};
    const QHash<QString, double> floridaPower{{"High", 1}, {"Low", 2}, {"QRP", 3}};
    // A separate copy, so adding 6 and 2 metres leaves the band list used by the other rows as it
    // was.
    QList<quint64> genericBands = Bands::hfContestBands();
    genericBands << 6 << 2;
    const QString genericCaption = QStringLiteral("Call   RS(T)   State/Province/County/DX");

    QList<PartySettingsRow> rows;
    // ---- Generic and single classes
    {
        PartySettingsRow r;
        r.className = "GenericQsoParty"; r.contestName = "Generic QSO Party"; r.cabrilloName = "Generic-Qso-Party";
        r.group = "Generic"; r.side = PartySide::Single;
        r.sentTags = reportTags(); r.sentDescription = genericCaption; r.entryTags = reportEntryTags();
        r.receivedInfoTip = genericCaption; r.bands = genericBands; r.modes = {"CW", "SSB", "FSK", "Data", "FM"};
        r.viableCall = "K1ABC"; r.viableInfo = "MA";
        r.pointsPerMode = {{"CW", 1}, {"SSB", 1}, {"FSK", 1}, {"Data", 1}, {"FM", 1}};
        // Each inner pair of braces is one step with only its table set, so this recipe is the
        // union of the state and province codes.
        r.regionRecipe = {{states}, {provinces}}; r.countries = CountryMults::WithoutHome;
        rows << r;
    }
    {
        PartySettingsRow r;
        // `sentDescription` is left null here, so that caption is not checked for Maine.
        r.className = "MaineQsoParty"; r.contestName = "Maine QSO Party Outside Maine"; r.cabrilloName = "ME-QSO-PARTY";
        r.group = "QSO Party A-M"; r.side = PartySide::Single; r.counties = &C::maineCounties();
        r.sentTags = reportTags(); r.entryTags = reportEntryTags(); r.receivedInfoTip = "State/Province/ME County/DX";
        r.bands = Bands::hfContestBands(); r.modes = cwSsb; r.viableCall = "K1ABC"; r.viableInfo = "AND";
        r.pointsPerMode = {{"CW", 2}, {"SSB", 2}};
        // County codes join the states and provinces, so "AND" from the viable QSO can be a region
        // as well as "MA".
        r.regionRecipe = {{fourteen}, {states}, {&C::maineCounties()}}; r.countries = CountryMults::All;
        r.multipliersPerBand = true; r.multipliersPerMode = true;
        rows << r;
    }
    {
        PartySettingsRow r;
        r.className = "HawaiiQsoParty"; r.contestName = "Hawaii QSO Party Outside Hawaii"; r.cabrilloName = "HI-QSO-PARTY";
        r.group = "QSO Party A-M"; r.side = PartySide::Outside; r.stateCode = "HI"; r.stateName = "Hawaii";
        r.countyInfoKind = "InfoKindHawaiiQthId"; r.counties = &C::hawaiiCounties();
        r.sentTags = reportTags(); r.sentDescription = outsideSent; r.entryTags = reportEntryTags();
        r.receivedInfoTip = "HI County"; r.bands = Bands::hfContestBands(); r.modes = {"CW", "SSB", "Data"};
        r.viableCall = "KH6ABC"; r.viableInfo = "HIL"; r.pointsPerMode = {{"CW", 3}, {"SSB", 2}, {"Data", 3}};
        r.regionRecipe = {{&C::hawaiiCounties()}}; r.multipliersPerBand = true;
        // The inner braces are the list of states; everything else keeps its default, giving
        // county format 2, report type 1, line limit -1, no elision and both exchanges 0.
        r.generator = PartyGeneratorSettings{{"HI"}};
        rows << r;
    }
    // ---- Southeastern
    {
        PartySettingsRow r;
        r.className = "AlabamaQsoPartyOutsideAlabama"; r.contestName = "Alabama QSO Party Outside Alabama";
        r.cabrilloName = "AL-QSO-PARTY"; r.group = "QSO Party A-M"; r.side = PartySide::Outside;
        r.stateCode = "AL"; r.stateName = "Alabama"; r.countyInfoKind = "InfoKindALCounty"; r.counties = &C::alabamaCounties();
        r.sentTags = reportTags(); r.sentDescription = outsideSent; r.entryTags = reportEntryTags();
        r.receivedInfoTip = "AL County"; r.bands = {80, 40, 20, 15, 10}; r.modes = cwSsb;
        // Takes the first key of the table rather than a fixed county, so the row follows changes
        // to the table. The table must not be empty, as there would be no key to read.
        r.viableCall = "K1ABC"; r.viableInfo = C::alabamaCounties().cbegin().key();
        r.pointsPerMode = {{"CW", 2}, {"SSB", 2}}; r.regionRecipe = {{&C::alabamaCounties()}};
        // By position: county format 2, report type 1, `maxCountyLines` 0, no state elision,
        // `dxExchange` 1. The last member stays 0.
        r.generator = PartyGeneratorSettings{{"AL"}, 2, 1, 0, false, 1};
        rows << r;
    }
    // Adds the inside row first, then the outside row. Settings without a condition are shared by
    // both, so an edit to one of them changes both expectations.
    for (bool inside : {true, false}) {
        PartySettingsRow r;
        r.className = inside ? "FloridaQsoPartyInFlorida" : "FloridaQsoPartyOutsideFlorida";
        r.contestName = inside ? "Florida QSO Party In Florida" : "Florida QSO Party Outside Florida";
        r.cabrilloName = "FCG-FQP"; r.group = "QSO Party A-M"; r.side = inside ? PartySide::Inside : PartySide::Outside;
        r.stateCode = "FL"; r.stateName = "Florida"; r.countyInfoKind = "InfoKindFLCounty"; r.counties = &C::floridaCounties();
        r.sentTags = reportTags(); r.sentDescription = inside ? insideSent : outsideSent; r.entryTags = reportEntryTags();
        r.receivedInfoTip = inside ? "County/State/Province/DXCC" : "FL County";
        r.bands = {40, 20, 15, 10}; r.modes = cwSsb; r.viableCall = "K1ABC"; r.viableInfo = inside ? "MA" : "ALC";
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}};
        // This is the rules' own setting and applies to the inside class only; the generator's
        // `dxExchange` below is 1 on both sides.
        r.dxExchange = inside ? 1 : 0;
        // The list type is spelled out because a bare braced list cannot be an operand of the
        // conditional operator.
        r.regionRecipe = inside ? QList<RegionStep>{{fourteen}, {statesAndDC}} : QList<RegionStep>{{&C::floridaCounties()}};
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None;
        r.multipliersPerMode = true; r.power = floridaPower;
        r.generator = PartyGeneratorSettings{{"FL"}, 2, 1, -1, false, 1};
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r;
        r.className = inside ? "GeorgiaQsoPartyInGeorgia" : "GeorgiaQsoPartyOutsideGeorgia";
        r.contestName = inside ? "Georgia QSO Party In Georgia" : "Georgia QSO Party Outside Georgia";
        r.cabrilloName = "GA-QSO-PARTY"; r.group = "QSO Party A-M"; r.side = inside ? PartySide::Inside : PartySide::Outside;
        r.stateCode = "GA"; r.stateName = "Georgia"; r.countyInfoKind = "InfoKindGACounty"; r.counties = &C::georgiaCounties();
        r.sentTags = reportTags(); r.sentDescription = inside ? insideSent : outsideSent; r.entryTags = reportEntryTags();
        r.receivedInfoTip = inside ? "County/State/Province/'DX'" : "County";
        r.bands = {160, 80, 40, 20, 15, 10, 6}; r.modes = {"CW", "SSB", "Data"};
        r.viableCall = "K1ABC"; r.viableInfo = inside ? "MA" : C::georgiaCounties().cbegin().key();
        // Data is among the contest's modes, yet its expected score is -1, the same value as for a
        // mode outside the contest.
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}, {"Data", -1}};
        // `countries` is not set on either side, so even the inside class expects no country
        // multipliers.
        r.regionRecipe = inside ? QList<RegionStep>{{statesAndDC}, {provinces}} : QList<RegionStep>{{&C::georgiaCounties()}};
        r.multipliersPerMode = true;
        r.generator = PartyGeneratorSettings{{"GA"}};
        rows << r;
    }
    // ---- New England and the seventh call area
    for (bool inside : {true, false}) {
        // An area has no single state code: `stateCode` stays empty and `regionCodes` lists the
        // member states.
        PartySettingsRow r;
        r.className = inside ? "NewEnglandQsoPartyInNewEngland" : "NewEnglandQsoPartyOutsideNewEngland";
        r.contestName = inside ? "New England QSO Party In New England" : "New England QSO Party Outside New England";
        r.cabrilloName = "NEQP"; r.group = "QSO Party N-Z"; r.side = inside ? PartySide::Inside : PartySide::Outside;
        r.stateName = "New England"; r.regionCodes = newEngland; r.countyInfoKind = "InfoKindNEQPStateCounty";
        // The sides are checked differently: the outside class against the keys of a table, the
        // inside class by the number of counties alone.
        r.counties = inside ? nullptr : &C::neqpCounties(); r.countyCount = inside ? 422 : 0;
        r.sentTags = reportTags(); r.sentDescription = inside ? "Call   Report   NEQP StateCounty" : outsideSent;
        r.entryTags = reportEntryTags(); r.receivedInfoTip = inside ? "County/State/Province/DX" : "NEQP StateCounty";
        // Outside, the county carries its state in front: "CTCAP" begins with CT, one of the
        // area's states.
        r.bands = {80, 40, 20, 15, 10}; r.modes = cwSsb; r.viableCall = "K1ABC"; r.viableInfo = inside ? "MA" : "CTCAP";
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}};
        r.regionRecipe = inside ? QList<RegionStep>{{states}, {fourteen}} : QList<RegionStep>{{&C::neqpCounties()}};
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None;
        // The second value sets county format 0 instead of the default 2; the rest keep their
        // defaults.
        r.generator = PartyGeneratorSettings{newEngland, 0};
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r;
        r.className = inside ? "SeventhCallAreaQsoPartyInW7" : "SeventhCallAreaQsoPartyOutsideW7";
        r.contestName = inside ? "Seventh Call Area QSO Party In W7" : "Seventh Call Area QSO Party Outside W7";
        r.cabrilloName = "7QP"; r.group = "QSO Party N-Z"; r.side = inside ? PartySide::Inside : PartySide::Outside;
        r.stateName = "7QP"; r.regionCodes = seventhArea; r.countyInfoKind = "InfoKind7QP";
        r.counties = inside ? nullptr : &C::seventhCallAreaCounties(); r.countyCount = inside ? 422 : 0;
        r.sentTags = reportTags(); r.sentDescription = inside ? insideSent : outsideSent; r.entryTags = reportEntryTags();
        r.receivedInfoTip = "7QP StateCounty"; r.bands = {160, 80, 40, 20, 15, 10};
        r.modes = {"CW", "SSB", "FSK", "PSK", "Data"}; r.viableCall = "K7ABC"; r.viableInfo = inside ? "MA" : "AZAPH";
        r.pointsPerMode = {{"CW", 3}, {"SSB", 3}, {"FSK", 4}, {"PSK", 4}, {"Data", 4}};
        r.regionRecipe = inside ? QList<RegionStep>{{states}, {provinces}} : QList<RegionStep>{{&C::seventhCallAreaCounties()}};
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None;
        // Report type 1 and line limit -1 repeat the defaults only to reach the fifth position,
        // `allowStateElision`, which is true in no other row of this function.
        r.generator = PartyGeneratorSettings{seventhArea, 0, 1, -1, true};
        rows << r;
    }
    // ---- Virginia and West Virginia
    for (bool inside : {true, false}) {
        PartySettingsRow r;
        r.className = inside ? "VirginiaQsoPartyInVirginia" : "VirginiaQsoPartyOutsideVirginia";
        r.contestName = inside ? "Virginia QSO Party In Virginia" : "Virginia QSO Party Outside Virginia";
        r.cabrilloName = "VA-QSO-PARTY"; r.group = "QSO Party N-Z"; r.side = inside ? PartySide::Inside : PartySide::Outside;
        r.stateCode = "VA"; r.stateName = "Virginia"; r.countyInfoKind = "InfoKindVirginiaRegion";
        // Serials replace signal reports, so both tag lists, the captions and the generator's
        // report type differ from the other parties.
        r.counties = &C::virginiaCounties(); r.sentTags = serialTags();
        r.sentDescription = inside ? "Call   Serial   County" : "Call   Serial   State/Province/'DX'";
        r.entryTags = serialTags(); r.receivedInfoTip = inside ? "County/State/Province/'DX'" : "County";
        r.bands = Bands::contestBands(); r.modes = {"CW", "SSB", "Data"};
        r.viableCall = "K1ABC"; r.viableInfo = inside ? "MA" : "FFX";
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}, {"Data", 1}};
        // The order matters: VA is taken out after the states have put it in, then provinces and
        // counties are added. Placed first, the removal would find nothing and VA would stay in
        // the expected set.
        r.regionRecipe = inside ? QList<RegionStep>{{states}, {nullptr, "VA"}, {provinces}, {&C::virginiaCounties()}}
                                : QList<RegionStep>{{&C::virginiaCounties()}};
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None;
        // By position: county format 2, report type 3, `maxCountyLines` 0.
        r.generator = PartyGeneratorSettings{{"VA"}, 2, 3, 0};
        rows << r;
    }
    {
        // Only the outside class has a row here, so no loop is needed.
        PartySettingsRow r;
        r.className = "WestVirginiaQsoPartyOutsideWestVirginia"; r.contestName = "West Virginia QSO Party Outside West Virginia";
        r.cabrilloName = "WVQP"; r.group = "QSO Party N-Z"; r.side = PartySide::Outside;
        r.stateCode = "WV"; r.stateName = "West Virginia"; r.countyInfoKind = "InfoKindWestVirginiaCounty";
        r.counties = &C::westVirginiaCounties(); r.sentTags = reportTags(); r.sentDescription = outsideSent;
        r.entryTags = reportEntryTags(); r.receivedInfoTip = "WV County"; r.bands = {80, 40, 20, 15, 10};
        r.modes = {"CW", "SSB", "FSK", "PSK", "Data"}; r.viableCall = "K1ABC";
        r.viableInfo = C::westVirginiaCounties().cbegin().key();
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}, {"FSK", 2}, {"PSK", 2}, {"Data", 2}};
        r.regionRecipe = {{&C::westVirginiaCounties()}};
        r.generator = PartyGeneratorSettings{{"WV"}, 2, 1, -1, false, 1};
        // The other rows of this function keep 0.
        r.bonusSlots = 1;
        rows << r;
    }
    // Receives the list by reference and extends it in place, after the rows made above.
    appendNortheastToCanadianRows(rows);
    return rows;
}

} // namespace ContestKit

#include "QsoPartySettingsNortheastToCanada.h"
