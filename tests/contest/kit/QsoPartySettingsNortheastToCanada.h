/*
 * Appends one PartySettingsRow per contest and side to a list that the caller passes in. A local
 * helper fills the fields that follow from the side, and each block then overrides what differs
 * for its contest before appending a copy of the row, so an assignment placed after the append
 * would be lost. Contests with both sides loop over true and then false, which puts the inside row
 * directly before the outside row; the others build the outside row alone. The rows hold plain
 * pointers to region tables and own none of them, so the tables must outlive the list.
 */
#pragma once
// The settings rows of the Northeast, Carolinas and Tennessee, Southwest and Washington,
// Mid-Atlantic, Western Canadian and Canadian provincial parties (see QsoPartySettings.h).
#include "QsoPartySettings.h"
#include "contest/regions/Multipliers.h"

namespace ContestKit {

// Adds to the end of the list and neither clears it nor looks at what it holds, so a second call
// with the same list would append the whole set again.
inline void appendNortheastToCanadianRows(QList<PartySettingsRow>& rows)
{
    using C = UnitedStatesCounties;
    // Taking these addresses works because the functions return references to tables that live
    // elsewhere; one that returned its table by value would not compile here. The state tables
    // with and without DC are kept apart because the recipes below differ in which of the two they
    // use.
    const RegionTable* states = &UnitedStatesStates::fiftyStates();
    const RegionTable* statesAndDC = &UnitedStatesStates::fiftyStatesAndDC();
    const RegionTable* provinces = &CanadianProvinces::provinces();
    const QStringList cwSsb{"CW", "SSB"};
    // Used by North Carolina, South Carolina and New Mexico, whose point tables give a value for
    // each of the six. A mode added here needs an entry in those three tables as well.
    const QStringList sixModes{"CW", "SSB", "FM", "FSK", "PSK", "Data"};
    const QString insideSent = QStringLiteral("Call   Report   County");
    const QString outsideSent = QStringLiteral("Call   Report   State/Province/'DX'");
    const QString insideTip = QStringLiteral("County/State/Province/'DX'");
    const QString dxccTip = QStringLiteral("County/State/Province/DXCC");
    // Reads the first key without testing for an empty table, so the table passed in must hold at
    // least one entry.
    auto firstKey = [](const RegionTable& table) { return table.cbegin().key(); };
    // High is fixed at 1 and the arguments set the other two: power(2, 4) for New Jersey gives
    // High 1, Low 2 and QRP 4. The values are doubles so that Vermont's 1.5 for Low is kept.
    auto power = [](double low, double qrp) { return QHash<QString, double>{{"High", 1}, {"Low", low}, {"QRP", qrp}}; };
    // The fields every party row of a side shares.
    auto row = [&](bool inside, const QString& cls, const QString& contest, const QString& cabrillo, const QString& group,
                   const QString& code, const QString& name, const QString& kind, const RegionTable* counties) {
        // Starts from a default row, so a field that neither this helper nor a block assigns keeps
        // the struct's own default. Bands, modes, points and the region recipe are not set here;
        // each block has to supply them.
        PartySettingsRow r;
        r.className = cls; r.contestName = contest; r.cabrilloName = cabrillo; r.group = group;
        r.side = inside ? PartySide::Inside : PartySide::Outside;
        r.stateCode = code; r.stateName = name; r.countyInfoKind = kind; r.counties = counties;
        r.sentTags = reportTags(); r.sentDescription = inside ? insideSent : outsideSent; r.entryTags = reportEntryTags();
        r.receivedInfoTip = inside ? insideTip : QStringLiteral("County");
        r.viableCall = "K1ABC";
        // An inside row pairs the call above with MA, an outside row with the first key of its
        // county table. The null test is there for the Canadian Prairies, which pass no table:
        // their outside row gets an empty string here and is given a district key in its own
        // block.
        r.viableInfo = inside ? QStringLiteral("MA") : (counties ? firstKey(*counties) : QString());
        return r;
    };
    const QString nz = QStringLiteral("QSO Party N-Z");
    const QString am = QStringLiteral("QSO Party A-M");

    // ---- Northeast
    for (bool inside : {true, false}) {
        PartySettingsRow r = row(inside, inside ? "NewJerseyQsoPartyInNewJersey" : "NewJerseyQsoPartyOutsideNewJersey",
                                 inside ? "New Jersey QSO Party In New Jersey" : "New Jersey QSO Party Outside New Jersey",
                                 "NJQP", nz, "NJ", "New Jersey", "InfoKindNJCounty", &C::newJerseyCounties());
        r.bands = {80, 40, 20, 15, 10, 6}; r.modes = cwSsb; r.pointsPerMode = {{"CW", 2}, {"SSB", 1}};
        // The list type is spelled out in both branches because a bare braced list cannot be an
        // operand of the conditional operator. The second inside step has a null table and only
        // the code NJ, so code that walks a recipe must test the table pointer before using it.
        r.regionRecipe = inside ? QList<RegionStep>{{states}, {nullptr, "NJ"}, {provinces}, {&C::newJerseyCounties()}}
                                : QList<RegionStep>{{&C::newJerseyCounties()}};
        // Country multipliers belong to the inside row alone. The outside row gets None and a
        // limit of 0, which leaves the county table as its one source of multipliers.
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None; r.countryLimit = inside ? 1 : 0;
        r.power = power(2, 4);
        // The values are matched by position, so a member inserted in the middle of
        // PartyGeneratorSettings would shift the meaning of the numbers in every block that uses
        // this form. Values left off at the end keep the struct's defaults.
        r.generator = PartyGeneratorSettings{{"NJ"}, 2, 1, 0};
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row(inside, inside ? "NewYorkQsoPartyInNewYork" : "NewYorkQsoPartyOutsideNewYork",
                                 inside ? "New York QSO Party In New York" : "New York QSO Party Outside New York",
                                 "NY-QSO-PARTY", nz, "NY", "New York", "InfoKindNYCounty", &C::newYorkCounties());
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2, 70}; r.modes = {"CW", "SSB", "Data"};
        // Data is worth more than CW here, 3 against 2. The keys must be spelled exactly as in the
        // mode list, because QHash finds a key only by an equal string.
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}, {"Data", 3}};
        // Unlike New Jersey, there is no step that carries just the state code, and the block
        // leaves the country and power settings at the struct's defaults for both sides.
        r.regionRecipe = inside ? QList<RegionStep>{{states}, {provinces}, {&C::newYorkCounties()}}
                                : QList<RegionStep>{{&C::newYorkCounties()}};
        r.generator = PartyGeneratorSettings{{"NY"}, 2, 1, 1};
        rows << r;
    }
    {
        PartySettingsRow r = row(false, "PennsylvaniaQsoPartyOutsidePennsylvania", "Pennsylvania QSO Party Outside Pennsylvania",
                                 "PA-QSO-PARTY", nz, "PA", "Pennsylvania", "InfoKindPennsylvaniaCounty",
                                 &C::pennsylvaniaCounties());
        // Replaces the report exchange that the helper filled in with one built on a serial
        // number. The sent tags, the description and the entry tags describe the same exchange, so
        // they have to change together.
        r.sentTags = serialTags(); r.sentDescription = "Call   Serial   ARRL Section/'DX'"; r.entryTags = serialTags();
        r.sentSerial = true;
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2, 70, 222, 902, 1200}; r.modes = cwSsb;
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}};
        r.regionRecipe = {{&C::pennsylvaniaCounties()}};
        // Positional values cannot be skipped, so the ones in the middle are written out in order
        // to reach the seventh.
        r.generator = PartyGeneratorSettings{{"PA"}, 2, 3, -1, false, 0, 1};
        r.bonusSlots = 2;
        rows << r;
    }
    {
        PartySettingsRow r = row(false, "VermontQsoPartyOutsideVermont", "Vermont QSO Party Outside Vermont", "VT-QSO-PARTY", nz,
                                 "VT", "Vermont", "InfoKindVermontCounty", &C::vermontCounties());
        r.bands = Bands::contestBands(); r.modes = {"CW", "SSB", "Data"};
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}, {"Data", 2}};
        // With one side only there is no choice between two recipes, and a plain assignment
        // accepts the bare braced list.
        r.regionRecipe = {{&C::vermontCounties()}};
        r.power = power(1.5, 2);
        r.generator = PartyGeneratorSettings{{"VT"}, 2, 2, 0};
        rows << r;
    }
    // ---- Carolinas and Tennessee
    for (bool inside : {true, false}) {
        PartySettingsRow r = row(inside, inside ? "NorthCarolinaQsoPartyInNorthCarolina" : "NorthCarolinaQsoPartyOutsideNorthCarolina",
                                 inside ? "North Carolina QSO Party In North Carolina" : "North Carolina QSO Party Outside North Carolina",
                                 "NC-QSO-PARTY", nz, "NC", "North Carolina", "InfoKindNorthCarolinaCounty",
                                 &C::northCarolinaCounties());
        // Outside stations send no report in this party, so both tag lists shrink to two entries
        // to match the two-part description. The inside row keeps the helper's call, report and
        // county.
        if (!inside) {
            r.sentTags = {0, 2}; r.sentDescription = "Call   State/Province/DX"; r.entryTags = {0, 2};
        }
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2}; r.modes = sixModes;
        r.pointsPerMode = {{"CW", 3}, {"SSB", 2}, {"FM", 2}, {"FSK", 5}, {"PSK", 5}, {"Data", 5}};
        // The inside recipe names the fourteenProvinces table and the states with DC, not the
        // provinces and states tables used for New Jersey. Swapping in those shorter names would
        // change the regions that the row expects.
        r.regionRecipe = inside ? QList<RegionStep>{{&CanadianProvinces::fourteenProvinces()}, {statesAndDC}, {nullptr, "NC"},
                                                    {&C::northCarolinaCounties()}}
                                : QList<RegionStep>{{&C::northCarolinaCounties()}};
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None; r.countryLimit = inside ? 1 : 0;
        r.generator = PartyGeneratorSettings{{"NC"}, 2, 2, 1};
        r.bonusSlots = 6;
        rows << r;
    }
    {
        PartySettingsRow r = row(false, "SouthCarolinaQsoPartyOutsideSouthCarolina", "South Carolina QSO Party Outside South Carolina",
                                 "SC-QSO-PARTY", nz, "SC", "South Carolina", "InfoKindSouthCarolinaCounty",
                                 &C::southCarolinaCounties());
        r.receivedInfoTip = "SC County";
        r.bands = {160, 80, 40, 20, 15, 10, 6}; r.modes = sixModes;
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}, {"FM", 1}, {"FSK", 2}, {"PSK", 2}, {"Data", 2}};
        r.regionRecipe = {{&C::southCarolinaCounties()}};
        r.multipliersPerMode = true;
        // Only the state code is given, so the remaining generator settings keep the struct's
        // defaults.
        r.generator = PartyGeneratorSettings{{"SC"}};
        r.bonusSlots = 2;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row(inside, inside ? "TennesseeQsoPartyInTennessee" : "TennesseeQsoPartyOutsideTennessee",
                                 inside ? "Tennessee QSO Party In Tennessee" : "Tennessee QSO Party Outside Tennessee",
                                 "TN-QSO-PARTY", nz, "TN", "Tennessee", "InfoKindTNCounty", &C::tennesseeCounties());
        // Tennessee, New Mexico, Texas and Washington all pair this DXCC tip with a dxExchange of
        // 1 on the inside row, while their outside rows keep the helper's tip and a dxExchange of
        // 0. A change to one of the pair should be checked against the other.
        if (inside)
            r.receivedInfoTip = dxccTip;
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2, 70}; r.modes = {"CW", "SSB", "Data"};
        r.pointsPerMode = {{"CW", 3}, {"SSB", 3}, {"Data", 3}};
        r.dxExchange = inside ? 1 : 0;
        // The inside row takes conusStates where other inside rows take all fifty states, and
        // below it WithoutUSAndCanada where others take WithoutHome. Lines copied from another
        // state's block would therefore change what this row expects.
        r.regionRecipe = inside ? QList<RegionStep>{{provinces}, {&UnitedStatesStates::conusStates()}, {nullptr, "TN"},
                                                    {&C::tennesseeCounties()}}
                                : QList<RegionStep>{{&C::tennesseeCounties()}};
        r.countries = inside ? CountryMults::WithoutUSAndCanada : CountryMults::None;
        r.multipliersPerBand = true;
        r.generator = PartyGeneratorSettings{{"TN"}, 2, 1, -1, false, 1};
        r.bonusSlots = 1;
        rows << r;
    }
    // ---- Southwest and Washington
    for (bool inside : {true, false}) {
        PartySettingsRow r = row(inside, inside ? "NewMexicoQsoPartyInNewMexico" : "NewMexicoQsoPartyOutsideNewMexico",
                                 inside ? "New Mexico QSO Party In New Mexico" : "New Mexico QSO Party Outside New Mexico",
                                 "NM-QSO-PARTY", nz, "NM", "New Mexico", "InfoKindNewMexicoCounty", &C::newMexicoCounties());
        if (inside)
            r.receivedInfoTip = dxccTip;
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2}; r.modes = sixModes;
        // FM scores with CW and the digital modes here, 2 points against 1 for SSB, whereas in
        // both Carolina tables it scores the same as SSB.
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}, {"FM", 2}, {"FSK", 2}, {"PSK", 2}, {"Data", 2}};
        r.dxExchange = inside ? 1 : 0;
        r.regionRecipe = inside ? QList<RegionStep>{{provinces}, {states}, {&C::newMexicoCounties()}}
                                : QList<RegionStep>{{&C::newMexicoCounties()}};
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None;
        r.power = power(2, 5);
        r.generator = PartyGeneratorSettings{{"NM"}, 2, 1, 1, false, 1};
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row(inside, inside ? "NevadaQsoPartyInNevada" : "NevadaQsoPartyOutsideNevada",
                                 inside ? "Nevada QSO Party In Nevada" : "Nevada QSO Party Outside Nevada", "NV-QSO-PARTY", nz,
                                 "NV", "Nevada", "InfoKindNevadaCounty", &C::nevadaCounties());
        // Only the outside row is marked as catalogued. The inside row is still appended, so code
        // that reads the list will meet it and can tell it apart by this flag.
        r.catalogued = !inside;
        if (inside) {
            r.receivedInfoTip = "County/Section/DX";
            // Set on the inside row alone, the one that has country multipliers turned on below.
            // The outside row uses CountryMults::None and keeps the default list.
            r.excludedCodes = {"K",   "VE",  "KL",  "KP1", "KP2", "KP3",  "KP4", "KP5",   "KH0", "KH1",
                               "KH2", "KH3", "KH4", "KH5", "KH6", "KH7K", "KH8", "KH8/s", "KH9"};
        } else {
            r.sentDescription = "Call   Report   ARRL Section/'DX'";
        }
        r.bands = {80, 40, 20, 15, 10, 6, 2, 70, 222, 902, 1200}; r.modes = {"CW", "SSB", "Data"};
        r.pointsPerMode = {{"CW", 3}, {"SSB", 2}, {"Data", 3}}; // below 50 MHz
        // ARRL sections take the place of the separate state and province tables, which agrees
        // with the County/Section/DX tip set above for this side.
        r.regionRecipe = inside ? QList<RegionStep>{{&Multipliers::arrlSections()}, {&C::nevadaCounties()}}
                                : QList<RegionStep>{{&C::nevadaCounties()}};
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None;
        // The sides differ here: only the outside row counts multipliers per band. Where other
        // blocks in this function set the flag, they set it for both sides.
        r.multipliersPerBand = !inside;
        r.generator = PartyGeneratorSettings{{"NV"}, 0, 1, -1, false, 0, 1};
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row(inside, inside ? "TexasQsoPartyInTexas" : "TexasQsoPartyOutsideTexas",
                                 inside ? "Texas QSO Party In Texas" : "Texas QSO Party Outside Texas", "TXQP", nz, "TX", "Texas",
                                 "InfoKindTXCounty", &C::texasCounties());
        if (inside)
            r.receivedInfoTip = dxccTip;
        else
            r.sentDescription = "Call  Report   State/Province/DXCC"; // two blanks, as the sponsor writes it
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2, 70}; r.modes = cwSsb;
        r.pointsPerMode = {{"CW", 3}, {"SSB", 2}};
        r.dxExchange = inside ? 1 : 0;
        r.regionRecipe = inside ? QList<RegionStep>{{states}, {nullptr, "TX"}, {provinces}, {&C::texasCounties()}}
                                : QList<RegionStep>{{&C::texasCounties()}};
        r.generator = PartyGeneratorSettings{{"TX"}, 2, 1, -1, false, 1};
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row(inside, inside ? "SalmonRunInWashington" : "SalmonRunOutsideWashington",
                                 inside ? "Salmon Run In Washington" : "Salmon Run Outside Washington", "WA-SALMON-RUN", nz, "WA",
                                 "Washington", "InfoKindWACounty", &C::washingtonCounties());
        if (inside)
            r.receivedInfoTip = dxccTip;
        else
            r.sentDescription = "Call   Report   State/Province/DXCC";
        r.bands = {160, 80, 40, 20, 15, 10, 6}; r.modes = cwSsb;
        r.pointsPerMode = {{"CW", 3}, {"SSB", 2}};
        r.dxExchange = inside ? 1 : 0;
        // The county table comes first here, where New Jersey and Texas put it last. As in those
        // two, the state's own code is a separate step with a null table.
        r.regionRecipe = inside ? QList<RegionStep>{{&C::washingtonCounties()}, {states}, {nullptr, "WA"}, {provinces}}
                                : QList<RegionStep>{{&C::washingtonCounties()}};
        // The inside limit is 10, against 1 for New Jersey, North Carolina and Quebec; 0 goes with
        // None on the outside row.
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None; r.countryLimit = inside ? 10 : 0;
        r.generator = PartyGeneratorSettings{{"WA"}, 2, 1, 0, false, 1};
        r.bonusSlots = 1;
        rows << r;
    }
    // ---- Mid-Atlantic
    {
        PartySettingsRow r = row(false, "DelawareQsoPartyOutsideDelaware", "Delaware QSO Party Outside Delaware", "DE-QSO-PARTY", am,
                                 "DE", "Delaware", "InfoKindDelawareCountyState", &C::delawareCounties());
        r.receivedInfoTip = "DE County";
        // The points are stored at full value, 20 and 10. Reducing them to the 2 and 1 of other
        // parties would keep the ratio but make every expected total ten times too small.
        r.bands = Bands::hfContestBands(); r.modes = cwSsb; r.pointsPerMode = {{"CW", 20}, {"SSB", 10}};
        r.regionRecipe = {{&C::delawareCounties()}};
        r.power = power(2, 3);
        r.generator = PartyGeneratorSettings{{"DE"}};
        rows << r;
    }
    {
        // The contest strings say Maryland-DC, while the state code, the state name and the
        // generator carry only MD and Maryland. A search by state code therefore finds this row
        // under MD and not under DC.
        PartySettingsRow r = row(false, "MarylandDCQsoPartyOutsideMarylandDC", "Maryland-DC QSO Party Outside Maryland-DC",
                                 "MDC-QSO-PARTY", am, "MD", "Maryland", "InfoKindMarylandDCCounty", &C::marylandDCCounties());
        r.receivedInfoTip = "MD County";
        r.bands = Bands::hfContestBands(); r.modes = {"CW", "SSB", "FM"};
        r.pointsPerMode = {{"CW", 3}, {"SSB", 1}, {"FM", 1}};
        r.regionRecipe = {{&C::marylandDCCounties()}};
        r.power = power(2, 3);
        r.generator = PartyGeneratorSettings{{"MD"}, 2, 1, -1, false, 1};
        r.bonusSlots = 1;
        rows << r;
    }
    // ---- Western Canadian
    for (bool inside : {true, false}) {
        // The helper and both recipes share this pointer, so the outside row's example district is
        // drawn from the same table that its recipe lists.
        const RegionTable* districts = &Multipliers::britishColumbiaDistricts();
        PartySettingsRow r = row(inside, inside ? "BritishColumbiaQsoPartyInBC" : "BritishColumbiaQsoPartyOutsideBC",
                                 inside ? "British Columbia QSO Party In BC" : "British Columbia QSO Party Outside BC",
                                 "BC-QSO-PARTY", am, "BC", "British Columbia", "InfoKindBritishColumbiaDistrict", districts);
        if (inside) {
            r.sentDescription = "Call   Report   District Code";
            r.receivedInfoTip = "District/State/Province/DX";
        } else {
            r.receivedInfoTip = "BC District";
            // VE7 is a British Columbia prefix, so this call fits the district key that the helper
            // chose as the example. The helper's K1ABC is a United States call and would not.
            r.viableCall = "VE7ABC";
        }
        r.bands = Bands::hfContestBands(); r.modes = cwSsb; r.pointsPerMode = {{"CW", 4}, {"SSB", 2}};
        r.regionRecipe = inside ? QList<RegionStep>{{districts}, {statesAndDC}, {provinces}} : QList<RegionStep>{{districts}};
        // This is the one block in the function that turns on both flags, so CW and SSB contacts
        // on the same band count their multipliers separately.
        r.multipliersPerBand = true; r.multipliersPerMode = true;
        r.generator = PartyGeneratorSettings{{"BC"}, 2, 1, 0};
        r.bonusSlots = 1;
        rows << r;
    }
    for (bool inside : {true, false}) {
        PartySettingsRow r = row(inside, inside ? "CanadianPrairiesQsoPartyInCP" : "CanadianPrairiesQsoPartyOutsideCP",
                                 inside ? "Canadian Prairies QSO Party In CP" : "Canadian Prairies QSO Party Outside CP",
                                 "CP-QSO-PARTY", am, "", "Canadian Prairies", "InfoKindCanadianPrairiesDistrict", nullptr);
        // The party spans three provinces, so no single code or county table fits. The helper was
        // given an empty code and a null table, and the three codes and the total count set here
        // stand in for them.
        r.regionCodes = {"MB", "SK", "AB"};
        // The total is taken from the tables themselves, so a district added to one of them is
        // followed without an edit here.
        r.countyCount = int(Multipliers::albertaDistricts().size() + Multipliers::manitobaDistricts().size()
                            + Multipliers::saskatchewanDistricts().size());
        if (inside) {
            r.sentDescription = "Call   Report   District";
            r.receivedInfoTip = "District/State/Province/'DX'";
        } else {
            r.receivedInfoTip = "District";
            r.viableCall = "VE5ABC";
            // The helper had no table to draw from and left this empty. VE5 is a Saskatchewan
            // prefix, so the key comes from the Saskatchewan table to agree with the call above.
            r.viableInfo = firstKey(Multipliers::saskatchewanDistricts());
        }
        r.bands = {40, 20, 15, 10}; r.modes = cwSsb; r.pointsPerMode = {{"CW", 1}, {"SSB", 1}};
        // The outside recipe needs one step for each province's district table, the same three
        // tables whose sizes were added up above.
        r.regionRecipe = inside ? QList<RegionStep>{{statesAndDC}, {provinces}}
                                : QList<RegionStep>{{&Multipliers::albertaDistricts()}, {&Multipliers::manitobaDistricts()},
                                                    {&Multipliers::saskatchewanDistricts()}};
        r.multipliersPerBand = true;
        r.generator = PartyGeneratorSettings{{"MB", "SK", "AB"}, 2, 1, 0};
        rows << r;
    }
    // ---- Canadian provincial
    for (bool inside : {true, false}) {
        const RegionTable* ontario = &Multipliers::ontarioCounties();
        PartySettingsRow r = row(inside, inside ? "OntarioQsoPartyInOntario" : "OntarioQsoPartyOutsideOntario",
                                 inside ? "Ontario QSO Party In Ontario" : "Ontario QSO Party Outside Ontario", "ON-QSO-PARTY",
                                 nz, "ON", "Ontario", "InfoKindOntarioCounty", ontario);
        if (!inside) {
            r.receivedInfoTip = "ON County";
            // VE3 is an Ontario prefix, which matches the Ontario key the helper put in the
            // example info.
            r.viableCall = "VE3ABC";
        }
        r.bands = Bands::hfContestBands(); r.modes = cwSsb; r.pointsPerMode = {{"CW", 2}, {"SSB", 1}};
        r.dxExchange = inside ? 1 : 0;
        r.regionRecipe = inside ? QList<RegionStep>{{ontario}, {statesAndDC}, {provinces}, {ontario}} : QList<RegionStep>{{ontario}};
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None;
        r.multipliersPerBand = true;
        // Unlike the blocks above, this one and Quebec assign no generator settings, so that field
        // keeps the struct's default in their rows.
        r.bonusSlots = 5;
        rows << r;
    }
    for (bool inside : {true, false}) {
        const RegionTable* quebec = &Multipliers::quebecAdminRegions();
        PartySettingsRow r = row(inside, inside ? "QuebecQsoPartyInQuebec" : "QuebecQsoPartyOutsideQuebec",
                                 inside ? "Quebec QSO Party In Quebec" : "Quebec QSO Party Outside Quebec", "QC-QSO-PARTY", nz,
                                 "QC", "Quebec", "InfoKindQuebecAdminRegion", quebec);
        // VE2 is a Quebec prefix and goes with the region key from the helper. The inside row
        // keeps K1ABC and MA, a contact from outside the province.
        if (!inside)
            r.viableCall = "VE2ABC";
        r.bands = {160, 80, 40, 20, 15, 10, 6, 2}; r.modes = {"CW", "SSB", "FM"};
        r.pointsPerMode = {{"CW", 2}, {"SSB", 1}, {"FM", 1}};
        r.regionRecipe = inside ? QList<RegionStep>{{quebec}, {statesAndDC}, {provinces}} : QList<RegionStep>{{quebec}};
        r.countries = inside ? CountryMults::WithoutHome : CountryMults::None; r.countryLimit = inside ? 1 : 0;
        r.multipliersPerBand = true;
        r.bonusSlots = 1;
        rows << r;
    }
}

} // namespace ContestKit
