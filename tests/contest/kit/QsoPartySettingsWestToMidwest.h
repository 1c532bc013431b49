/*
 * Builds a list of settings rows from scratch on each call and returns it. A Party value carries
 * the names, codes and county table that a contest's sides have in common; one helper turns it and
 * the side into a nearly complete row, and a second spreads a short point table over the row's
 * modes. Each block overrides what differs and then appends the row. The modes must be settled
 * before the points are computed, because the point table is built from the mode list as it stands
 * at that moment.
 */
#pragma once
// The settings rows of the Western, Great Lakes, Plains, South-central and Midwestern QSO
// parties (see QsoPartySettings.h).
#include "QsoPartySettings.h"

namespace ContestKit {

// The caller gets its own copy of the rows, but the region tables they point to are shared and
// must outlive them.
inline QList<PartySettingsRow> westToMidwestPartyRows()
{
    using C = UnitedStatesCounties;
    const RegionTable* states = &UnitedStatesStates::fiftyStates();
    const RegionTable* statesAndDC = &UnitedStatesStates::fiftyStatesAndDC();
    const RegionTable* provinces = &CanadianProvinces::provinces();
    const QStringList cwSsb{"CW", "SSB"};
    const QStringList digital{"CW", "SSB", "FSK", "PSK", "Data"};
    const QString insideSent = QStringLiteral("Call   Report   County");
    const QString outsideSent = QStringLiteral("Call   Report   State/Province/'DX'");
    const QString insideTip = QStringLiteral("County/State/Province/'DX'");
    const QString dxccTip = QStringLiteral("County/State/Province/DXCC");
    // Shared by Colorado, Nebraska and Kentucky. Wisconsin writes its own table because its Low
    // value is 1.5.
    const QHash<QString, double> oneTwoThree{{"High", 1}, {"Low", 2}, {"QRP", 3}};
    const QList<quint64> hf = Bands::hfContestBands();
    const QList<quint64> toTwo{160, 80, 40, 20, 15, 10, 6, 2};
    // Three tags go with the three-part exchange that has a name in the middle, as in Colorado and
    // Minnesota. The next list drops the middle tag for Wisconsin's two-part exchange.
    const QList<int> nameTags{0, 6, 2};
    const QList<int> infoTags{0, 2};

    // What both sides share; the caller fills in what differs.
    struct Party {
        // These pointers are filled from string literals, which last as long as the program, so a
        // Party can be a temporary written directly in the call to the helper.
        const char* state;    // "Arizona"
        const char* code;     // "AZ"
        const char* cabrillo;
        const char* group;
        const char* kind;
        // Must point to a table with at least one entry. The helper takes its first key for an
        // outside row and tests neither for null nor for an empty table.
        const RegionTable* counties;
    };
    // Sets CW and SSB, the HF bands and a report exchange as defaults, so a block that agrees with
    // them says nothing. Points are not among the defaults; each block has to compute them.
    auto row = [&](const Party& p, bool inside) {
        PartySettingsRow r;
        const QString state = QString::fromLatin1(p.state);
        // The copy is needed because remove changes the string it is called on, and the spaced
        // name is used again below. North Dakota becomes NorthDakota, which gives the class name
        // NorthDakotaQsoPartyOutsideNorthDakota, while the contest name keeps the space.
        const QString compact = QString(state).remove(' ');
        r.className = inside ? compact + "QsoPartyIn" + compact : compact + "QsoPartyOutside" + compact;
        r.contestName = state + (inside ? " QSO Party In " : " QSO Party Outside ") + state;
        r.cabrilloName = p.cabrillo; r.group = p.group;
        r.side = inside ? PartySide::Inside : PartySide::Outside;
        r.stateCode = p.code; r.stateName = state; r.countyInfoKind = p.kind; r.counties = p.counties;
        r.sentTags = reportTags(); r.sentDescription = inside ? insideSent : outsideSent; r.entryTags = reportEntryTags();
        r.receivedInfoTip = inside ? insideTip : QStringLiteral("County");
        r.modes = cwSsb; r.bands = hf;
        r.viableCall = "K1ABC"; r.viableInfo = inside ? QStringLiteral("MA") : p.counties->cbegin().key();
        // An outside row is complete with the county table alone. An inside row starts with an
        // empty recipe, and each inside branch below must assign one.
        r.regionRecipe = inside ? QList<RegionStep>{} : QList<RegionStep>{{p.counties}};
        // Creating the settings here is what lets the blocks below change single members through
        // the arrow operator.
        r.generator = PartyGeneratorSettings{{p.code}};
        return r;
    };
    // Gives each mode in the list the value of its table entry, or the fallback if it has none.
    // For Arizona, the modes CW and SSB with the entry SSB 1 and the fallback 2 yield CW 2 and SSB
    // 1. Entries for modes outside the list are ignored.
    auto points = [](const QStringList& modes, std::initializer_list<std::pair<const char*, qint64>> table, qint64 otherwise) {
        QHash<QString, qint64> out;
        for (const QString& m : modes) {
            // The search does not stop at a match, so if a mode were listed twice the later entry
            // would win. The comparison is case-sensitive, and a misspelled mode would quietly get
            // the fallback.
            qint64 p = otherwise;
            for (const auto& [mode, value] : table)
                if (m == QLatin1String(mode))
                    p = value;
            out.insert(m, p);
        }
        return out;
    };

    QList<PartySettingsRow> rows;
    // ---- Western
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Arizona", "AZ", "AZ-QSO-PARTY", "QSO Party A-M", "InfoKindArizonaCounty",
                                  &C::arizonaCounties()}, inside);
        if (inside) {
            r.viableInfo = "MCP";
            // The inside recipe has no county step, which is also true of California and Idaho.
            // The other inside rows in this function list their own county or parish table.
            r.dxExchange = 1; r.regionRecipe = {{provinces}, {states}}; r.countries = CountryMults::WithoutHome;
        } else {
            r.receivedInfoTip = "AZ County";
        }
        r.bands = toTwo; r.pointsPerMode = points(r.modes, {{"SSB", 1}}, 2);
        r.multipliersPerBand = true; r.multipliersPerMode = true;
        // This is separate from the row's own dxExchange: the generator gets 1 on both sides, the
        // row only inside.
        r.generator->dxExchange = 1;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"California", "CA", "CA-QSO-PARTY", "QSO Party A-M", "InfoKindCACounty",
                                  &C::californiaCounties()}, inside);
        // Both sides exchange a serial number in place of the report, so the tags and the
        // description replace the helper's together.
        r.sentTags = serialTags(); r.entryTags = serialTags();
        r.sentDescription = inside ? "Call   Serial   County" : "Call   Serial   State/Province/DX";
        if (inside)
            r.regionRecipe = {{provinces}, {states}};
        else
            r.receivedInfoTip = "CA County";
        r.pointsPerMode = points(r.modes, {{"CW", 3}}, 2);
        r.generator->reportType = 3;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Colorado", "CO", "COQP", "QSO Party A-M", "InfoKindCOCounty", &C::coloradoCounties()},
                                 inside);
        r.sentTags = nameTags; r.entryTags = nameTags;
        r.sentDescription = inside ? "Call   Name   County" : "Call   Name   State/Province/DXCC";
        if (inside) {
            r.receivedInfoTip = dxccTip; r.dxExchange = 1;
            r.regionRecipe = {{statesAndDC}, {provinces}, {&C::coloradoCounties()}};
            r.countries = CountryMults::WithoutHome;
            r.pointsPerMode = points(r.modes, {{"SSB", 1}}, 2);
        } else {
            // The sides score differently: CW 4 and SSB 2 here, twice the inside row's 2 and 1.
            r.pointsPerMode = points(r.modes, {{"SSB", 2}}, 4);
        }
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2, 70};
        r.multipliersPerMode = true; r.power = oneTwoThree;
        // A reportType of 4 goes with the name exchange, here and in Minnesota.
        r.generator->reportType = 4; r.generator->dxExchange = 1;
        r.bonusSlots = 2;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Idaho", "ID", "ID-QSO-PARTY", "QSO Party A-M", "InfoKindIdahoCounty", &C::idahoCounties()},
                                 inside);
        if (inside) {
            r.receivedInfoTip = dxccTip; r.dxExchange = 1;
            r.regionRecipe = {{states}, {provinces}}; r.countries = CountryMults::WithoutHome;
        }
        // The new mode list has to come first; with the helper's list, Data would have no entry at
        // all. The result is CW 2, SSB 1 and Data 2.
        r.modes = {"CW", "SSB", "Data"}; r.pointsPerMode = points(r.modes, {{"SSB", 1}}, 2);
        r.multipliersPerMode = true;
        r.generator->reportType = 2; r.generator->dxExchange = 1;
        rows << r;
    }
    // ---- Great Lakes
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Michigan", "MI", "MI-QSO-PARTY", "QSO Party A-M", "InfoKindMichiganCounty",
                                  &C::michiganCounties()}, inside);
        if (inside) {
            // Here one step holds both a table and a code, while
            // QsoPartySettingsNortheastToCanada.h puts the code in a step of its own with a null
            // table.
            r.regionRecipe = {{&C::michiganCounties()}, {states, "MI"}, {provinces}};
            r.countries = CountryMults::WithoutHome;
        }
        // Both modes are listed, so the fallback of -1 is not reached. A mode added later without
        // a value would stand out as -1 and not pass for a real score.
        r.bands = {80, 40, 20, 15, 10}; r.pointsPerMode = points(r.modes, {{"SSB", 1}, {"CW", 2}}, -1);
        r.generator->maxCountyLines = 0;
        r.countryLimit = inside ? 1 : 0; // each country counts once
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Minnesota", "MN", "MN-QSO-PARTY", "QSO Party A-M", "InfoKindMNCounty",
                                  &C::minnesotaCounties()}, inside);
        r.sentTags = nameTags; r.entryTags = nameTags;
        r.sentDescription = inside ? "Call   Name   County" : "Call   Name   State/Province/DX";
        if (inside) {
            r.regionRecipe = {{&C::minnesotaCounties()}, {states, "MN"}, {provinces}};
            r.countries = CountryMults::WithoutHome;
        }
        // An empty point table gives all six modes the fallback, 2.
        r.modes = {"CW", "SSB", "FSK", "FM", "PSK", "Data"}; r.pointsPerMode = points(r.modes, {}, 2);
        r.generator->reportType = 4; r.generator->maxCountyLines = 0;
        r.countryLimit = inside ? 1 : 0; // each country counts once
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Ohio", "OH", "MRRC-OHQP", "QSO Party N-Z", "InfoKindOhio", &C::ohioCounties()}, inside);
        if (inside) {
            // The province table varies by contest: elevenProvinces here, fourteenProvinces for
            // Wisconsin, and the plain provinces table in the other inside recipes of this
            // function.
            r.regionRecipe = {{&CanadianProvinces::elevenProvinces()}, {states}, {&C::ohioCounties()}};
            r.countries = CountryMults::WithoutHome;
        }
        r.bands = {80, 40, 20, 15, 10}; r.pointsPerMode = points(r.modes, {{"CW", 2}}, 1);
        r.multipliersPerMode = true; r.generator->maxCountyLines = 0;
        r.countryLimit = inside ? 1 : 0; // each country counts once
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Wisconsin", "WI", "WIQP", "QSO Party N-Z", "InfoKindWisconsinCounty",
                                  &C::wisconsinCounties()}, inside);
        if (!inside)
            r.contestName = "Wisconson QSO Party Outside Wisconsin";
        // Neither a report nor a name is exchanged, so two tags match the two-part description on
        // both sides.
        r.sentTags = infoTags; r.entryTags = infoTags;
        r.sentDescription = inside ? "Call   County" : "Call   State/Province/DX";
        if (inside)
            r.regionRecipe = {{&CanadianProvinces::fourteenProvinces()}, {states}, {&C::wisconsinCounties()}};
        r.bands = Bands::contestBands(); r.modes = {"CW", "SSB", "Data"};
        r.pointsPerMode = points(r.modes, {{"SSB", 1}}, 2);
        r.power = {{"High", 1}, {"Low", 1.5}, {"QRP", 2}};
        r.generator->reportType = 2; r.generator->maxCountyLines = 0;
        rows << r;
    }
    // ---- Plains
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Missouri", "MO", "MO-QSO-PARTY", "QSO Party A-M", "InfoKindMOCounty",
                                  &C::missouriCounties()}, inside);
        if (inside) {
            r.regionRecipe = {{&C::missouriCounties()}, {states, "MO"}, {provinces}};
            r.countries = CountryMults::WithoutHome;
        } else {
            r.receivedInfoTip = "MO County";
        }
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2, 222, 70}; r.modes = digital;
        // Only SSB is named, so CW, FSK, PSK and Data all take the fallback of 2.
        r.pointsPerMode = points(r.modes, {{"SSB", 1}}, 2);
        r.bonusSlots = 2;
        r.countryLimit = inside ? 1 : 0; // each country counts once
        rows << r;
    }
    {
        PartySettingsRow r = row({"Nebraska", "NE", "NE-QSO-PARTY", "QSO Party N-Z", "InfoKindNebraskaCounty",
                                  &C::nebraskaCounties()}, false);
        r.receivedInfoTip = "NE County"; r.bands = Bands::contestBands();
        r.modes = {"CW", "SSB", "FM", "FSK", "PSK", "Data"};
        // CW gets 3, SSB and FM get 2, and the three modes not named, FSK, PSK and Data, fall back
        // to 1.
        r.pointsPerMode = points(r.modes, {{"CW", 3}, {"SSB", 2}, {"FM", 2}}, 1);
        r.power = oneTwoThree; r.generator->dxExchange = 1; r.bonusSlots = 7;
        rows << r;
    }
    {
        PartySettingsRow r = row({"North Dakota", "ND", "ND-QSO-PARTY", "QSO Party N-Z", "InfoKindNorthDakotaCounty",
                                  &C::northDakotaCounties()}, false);
        r.receivedInfoTip = "ND County"; r.bands = toTwo; r.modes = digital;
        r.pointsPerMode = points(r.modes, {}, 1); r.generator->dxExchange = 1;
        rows << r;
    }
    {
        PartySettingsRow r = row({"South Dakota", "SD", "SDQSOP", "QSO Party N-Z", "InfoKindSouthDakotaCounty",
                                  &C::southDakotaCounties()}, false);
        r.receivedInfoTip = "SD County"; r.bands = {160, 80, 40, 20, 15, 10, 6, 2, 222, 70};
        // This block sets no modes, so the points cover the helper's two: CW 2 and SSB 1.
        r.pointsPerMode = points(r.modes, {{"SSB", 1}}, 2); r.generator->dxExchange = 1; r.bonusSlots = 1;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Oklahoma", "OK", "OK-QSO-PARTY", "QSO Party N-Z", "InfoKindOklahomaCounty",
                                  &C::oklahomaCounties()}, inside);
        r.bands = {80, 40, 20, 15, 10, 6};
        if (inside) {
            r.contestName = "Oklahoma QSO Party In Oklahome";
            r.receivedInfoTip = dxccTip; r.dxExchange = 1;
            r.regionRecipe = {{provinces}, {states}, {&C::oklahomaCounties()}}; r.countries = CountryMults::WithoutHome;
            // The mode lists differ by side, so each branch computes its points right after
            // setting its own list. Inside, SSB gets 2 and the other three get 3; the outside list
            // adds FM at 2 and Data at 3.
            r.modes = {"CW", "SSB", "FSK", "PSK"}; r.pointsPerMode = points(r.modes, {{"SSB", 2}}, 3);
        } else {
            r.receivedInfoTip = "OK County";
            r.modes = {"CW", "SSB", "FM", "FSK", "PSK", "Data"}; r.pointsPerMode = points(r.modes, {{"SSB", 2}, {"FM", 2}}, 3);
        }
        r.generator->dxExchange = 1;
        rows << r;
    }
    // ---- South-central
    {
        PartySettingsRow r = row({"Arkansas", "AR", "AR-QSO-PARTY", "QSO Party A-M", "InfoKindArkansasCounty",
                                  &C::arkansasCounties()}, false);
        r.receivedInfoTip = "AR County"; r.bands = toTwo; r.modes = digital;
        r.pointsPerMode = points(r.modes, {}, 1); r.generator->dxExchange = 1; r.bonusSlots = 1;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Kentucky", "KY", "KYQP", "QSO Party A-M", "InfoKindKentuckyCounty",
                                  &C::kentuckyCounties()}, inside);
        if (inside)
            r.regionRecipe = {{provinces}, {statesAndDC}, {&C::kentuckyCounties()}};
        r.bands = toTwo; r.modes = {"CW", "SSB", "FM", "FSK"};
        // All four modes are named, so -1 would appear only if a mode were added to the list
        // without a value.
        r.pointsPerMode = points(r.modes, {{"SSB", 1}, {"FM", 1}, {"CW", 2}, {"FSK", 2}}, -1);
        r.power = oneTwoThree; r.bonusSlots = 1;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Louisiana", "LA", "LA-QSO-PARTY", "QSO Party A-M", "InfoKindLouisianaParish",
                                  &C::louisianaParishes()}, inside);
        if (inside) {
            // Louisiana's table holds parishes, so the helper's wording with County is replaced in
            // both texts of the inside row.
            r.sentDescription = "Call   Report   Parish"; r.receivedInfoTip = "Parish/State/Province/'DX'";
            r.regionRecipe = {{states, "LA"}, {provinces}, {&C::louisianaParishes()}};
            r.countries = CountryMults::WithoutHome;
        } else {
            r.receivedInfoTip = "Parish";
        }
        // SSB gets 2 and the other four modes 4. The new mode list must stay ahead of the call
        // that reads it.
        r.bands = toTwo; r.modes = digital; r.pointsPerMode = points(r.modes, {{"SSB", 2}}, 4);
        r.multipliersPerBand = true; r.multipliersPerMode = true; r.bonusSlots = 1;
        rows << r;
    }
    // ---- Midwestern
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Illinois", "IL", "IL-QSO-PARTY", "QSO Party A-M", "InfoKindIllinoisCounty",
                                  &C::illinoisCounties()}, inside);
        if (inside) {
            r.receivedInfoTip = dxccTip; r.dxExchange = 1;
            r.regionRecipe = {{&C::illinoisCounties()}, {states}, {provinces}}; r.countries = CountryMults::WithoutHome;
        } else {
            r.receivedInfoTip = "IL County";
        }
        r.bands = toTwo; r.pointsPerMode = points(r.modes, {{"SSB", 1}}, 2); r.generator->dxExchange = 1;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Indiana", "IN", "IN-QSO-PARTY", "QSO Party A-M", "InfoKindIndianaCounty",
                                  &C::indianaCounties()}, inside);
        // Set outside the branch, so it replaces the helper's tip on both sides; Kansas does the
        // same.
        r.receivedInfoTip = "IN County";
        if (inside)
            r.regionRecipe = {{states, "IN"}, {provinces}, {&C::indianaCounties()}};
        r.pointsPerMode = points(r.modes, {{"CW", 2}, {"SSB", 1}}, -1);
        // The value 1 for maxCountyLines differs from the 0 in Michigan, Minnesota, Ohio and
        // Wisconsin; the remaining blocks keep the struct's default.
        r.multipliersPerMode = true; r.generator->countyFormat = 0; r.generator->maxCountyLines = 1;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Iowa", "IA", "IAQP", "QSO Party A-M", "InfoKindIowaCounty", &C::iowaCounties()}, inside);
        // The outside row keeps the county-only recipe from the helper. Country multipliers are
        // not set for either side, as in Indiana and Kansas, so the struct's default applies.
        if (inside)
            r.regionRecipe = {{states, "IA"}, {provinces}, {&C::iowaCounties()}};
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2, 70, 222, 902, 1200};
        r.pointsPerMode = points(r.modes, {{"SSB", 1}}, 2);
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row({"Kansas", "KS", "KS-QSO-PARTY", "QSO Party A-M", "InfoKindKansasCounty",
                                  &C::kansasCounties()}, inside);
        r.receivedInfoTip = "KS County";
        if (inside)
            r.regionRecipe = {{states, "KS"}, {provinces}, {&C::kansasCounties()}};
        // The points come to CW 3 and SSB 2 from the helper's mode list, which this block leaves
        // as it is.
        r.bands = {80, 40, 20, 15, 10, 6}; r.pointsPerMode = points(r.modes, {{"SSB", 2}}, 3);
        rows << r;
    }
    return rows;
}

} // namespace ContestKit
