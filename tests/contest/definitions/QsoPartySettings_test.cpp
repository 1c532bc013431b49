/*
 * Walks a table of expected settings and checks one party rules class per row against it. A row is
 * first matched with the contest catalogue, then its class is built for the own call W1XYZ and
 * asked for identity, counties, exchange, bands, points, multipliers and practice generator. Row
 * fields that are unset or empty either skip a check or stand for a default, so a new row has to
 * follow those conventions. A failed ASSERT leaves the whole test, and the rows after it are not
 * checked.
 */
#include "DefinitionsFixture.h"

#include "../kit/QsoPartySettings.h"
#include "../kit/QsoPartySettingsWestToMidwest.h"
#include "contest/ContestInformation.h"
#include "contest/definitions/QsoPartyBases.h"
#include "log/LogContestRules.h"
#include "support/RulesClassName.h"

using namespace ContestKit;

namespace {
// Compares tables by key alone, so a difference in the values goes unnoticed. A null table gives
// the empty set and thus equals an empty table.
QSet<QString> keysOf(const std::shared_ptr<const RegionTable>& table)
{
    QSet<QString> keys;
    if (table)
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            keys.insert(it.key());
    return keys;
}
} // namespace

// Every party class the catalogue makes has the settings of its row.
TEST_F(DefinitionsTest, QsoPartySettingsTable)
{
    ContestInformation::sharedContestInformation();
    QList<PartySettingsRow> rows = qsoPartyRows();
    rows << westToMidwestPartyRows();
    // Without a lower bound, an empty or truncated row list would let the loop pass with little or
    // nothing checked.
    ASSERT_GE(rows.size(), 15);
    for (const PartySettingsRow& row : rows) {
        SCOPED_TRACE(row.className.toStdString());
        // An uncatalogued class can only be built by its class name, so the other branch proves
        // that no contest name resolves to it. Names that resolve to no class are accepted there.
        if (row.catalogued) {
            // The catalogue's entry makes the class.
            EXPECT_EQ(ContestInformation::cabrilloContestNameForContestName(row.contestName), row.cabrilloName);
            EXPECT_EQ(ContestInformation::groupNameForContestName(row.contestName), row.group);
            const auto adapter = LogContestRules::fromCatalogue(&log, row.contestName);
            ASSERT_TRUE(adapter);
            EXPECT_EQ(rulesClassName(*adapter), row.className);
        } else {
            // No catalogue name leads to the class.
            for (const QString& name : ContestInformation::allContestNames()) {
                const auto cls = ContestInformation::rulesClassForContestName(name);
                EXPECT_FALSE(cls && cls->className == row.className) << name.toStdString();
            }
        }

        auto rules = make(row.className, row.contestName, QStringLiteral("W1XYZ"));
        ASSERT_TRUE(rules);
        const auto* party = dynamic_cast<const QsoPartyIdentity*>(rules.get());
        // A Single row must not carry the party identity interface at all, while the other sides
        // must have it before their state and region data can be read.
        if (row.side == PartySide::Single) {
            EXPECT_FALSE(party);
        } else {
            ASSERT_TRUE(party);
            EXPECT_EQ(party->stateCode(), row.stateCode);
            EXPECT_EQ(party->stateName(), row.stateName);
            EXPECT_EQ(party->regionCodes(), row.regionCodes);
            EXPECT_EQ(party->countyInfoKind(), row.countyInfoKind);
            EXPECT_EQ(party->bonusCalls()->size(), 0) << "the shipped file names no station";
        }
        // Comparing both casts with the side works in both directions: an Inside class must not
        // also be an Outside one, and a Single class must be neither.
        EXPECT_EQ(dynamic_cast<const QsoPartyInside*>(rules.get()) != nullptr, row.side == PartySide::Inside);
        EXPECT_EQ(dynamic_cast<const QsoPartyOutside*>(rules.get()) != nullptr, row.side == PartySide::Outside);
        // The row states its counties in one of three ways: a full table compared by keys, a bare
        // count, or nothing, which demands a null table. With a count, a missing table is taken as
        // 0 and so fails against any nonzero number.
        if (row.counties)
            EXPECT_EQ(keysOf(rules->counties()), keysOf(std::make_shared<const RegionTable>(*row.counties)));
        else if (row.countyCount)
            EXPECT_EQ(rules->counties() ? rules->counties()->size() : 0, row.countyCount);
        else
            EXPECT_FALSE(rules->counties());

        // Exchange.
        EXPECT_EQ(rules->activeSentExchangeFieldTags(), row.sentTags);
        // Null means that the row makes no claim about the description. An empty but non-null
        // string is still compared.
        if (!row.sentDescription.isNull()) {
            EXPECT_EQ(rules->sentExchangeDescription(), row.sentDescription);
        }
        EXPECT_EQ(rules->activeQsoEntryFieldTags(), row.entryTags);
        // Tests whether the optional is set, not its value, so a row holding false does demand
        // that no serial is sent.
        if (row.sentSerial) {
            EXPECT_EQ(rules->hasSentSerial(), *row.sentSerial);
        }
        EXPECT_EQ(rules->receivedInfoTip(), row.receivedInfoTip);
        EXPECT_TRUE(rules->hasRovers());
        EXPECT_TRUE(rules->qsosArePerBand());
        EXPECT_TRUE(rules->qsosArePerMode());

        // Bands, modes and points.
        EXPECT_EQ(rules->contestBands(), row.bands);
        EXPECT_EQ(rules->contestQsoModeNames(), row.modes);
        // A lookup with value() gives a default for an absent mode instead of failing, so the
        // sizes are compared first to expose a row with too few or too many point entries.
        EXPECT_EQ(row.pointsPerMode.size(), row.modes.size());
        for (const QString& mode : row.modes) {
            SCOPED_TRACE(mode.toStdString());
            EXPECT_EQ(rules->qsoPoints(qso(row.viableCall, 20, mode).info(row.viableInfo)), row.pointsPerMode.value(mode));
        }
        // The same call and info that score above must give -1 in a mode the party does not
        // accept, which shows that the mode alone rejects the QSO.
        EXPECT_EQ(rules->qsoPoints(qso(row.viableCall, 20, row.modeOutside).info(row.viableInfo)), -1);

        // Multipliers.
        if (const auto* inside = dynamic_cast<const QsoPartyInside*>(rules.get())) {
            EXPECT_EQ(inside->dxExchange(), row.dxExchange);
            // An empty list in the row stands for the usual four home codes. A row with its own
            // list replaces them here rather than adding to them.
            const QStringList home = row.excludedCodes.isEmpty() ? QStringList{"K", "VE", "KH6", "KL"} : row.excludedCodes;
            EXPECT_EQ(rules->excludedCountryCodes(), home);
        }
        // Since a null table counts as empty, a party without region multipliers passes when its
        // recipe yields no keys.
        EXPECT_EQ(keysOf(rules->regionMultipliers()), regionKeys(row.regionRecipe));
        const auto countries = rules->countryMultipliers();
        switch (row.countries) {
        case CountryMults::None:
            EXPECT_FALSE(countries);
            break;
        // DL proves that the table still holds foreign countries. The four usual home codes must
        // be absent even if the row names its own exclusions, which are checked in addition.
        case CountryMults::WithoutHome:
            ASSERT_TRUE(countries);
            EXPECT_TRUE(countries->contains("DL"));
            for (const char* home : {"K", "VE", "KH6", "KL"})
                EXPECT_FALSE(countries->contains(home)) << home;
            for (const QString& home : row.excludedCodes)
                EXPECT_FALSE(countries->contains(home)) << home.toStdString();
            break;
        // Hawaii and Alaska stay countries of their own here, unlike in the case above; only K and
        // VE are taken out.
        case CountryMults::WithoutUSAndCanada:
            ASSERT_TRUE(countries);
            EXPECT_TRUE(countries->contains("DL"));
            EXPECT_TRUE(countries->contains("KH6"));
            EXPECT_TRUE(countries->contains("KL"));
            EXPECT_FALSE(countries->contains("K"));
            EXPECT_FALSE(countries->contains("VE"));
            break;
        case CountryMults::All:
            ASSERT_TRUE(countries);
            EXPECT_TRUE(countries->contains("DL"));
            EXPECT_TRUE(countries->contains("K"));
            break;
        }
        EXPECT_EQ(rules->countryMultiplierLimit(), row.countryLimit);
        EXPECT_EQ(rules->multipliersArePerBand(), row.multipliersPerBand);
        EXPECT_EQ(rules->multipliersArePerMode(), row.multipliersPerMode);
        EXPECT_EQ(rules->powerMultipliers(), row.power);

        // Simulator and bonus slots.
        auto* generator = dynamic_cast<QsoPartyPracticeGenerator*>(rules->practiceGenerator());
        // The cast also gives null for a generator of another type, so a row without generator
        // settings rules out the party generator but not a different one.
        if (!row.generator) {
            EXPECT_FALSE(generator);
        } else {
            ASSERT_TRUE(generator);
            // The generator has to point back to the very rules object that handed it out, not to
            // an equal copy.
            EXPECT_EQ(generator->contestRules(), rules.get());
            EXPECT_EQ(generator->partyStates(), row.generator->partyStates);
            EXPECT_EQ(generator->countyFormat(), row.generator->countyFormat);
            EXPECT_EQ(generator->reportType(), row.generator->reportType);
            EXPECT_EQ(generator->maxCountyLines(), row.generator->maxCountyLines);
            EXPECT_EQ(generator->allowStateElision(), row.generator->allowStateElision);
            EXPECT_EQ(generator->dxExchange(), row.generator->dxExchange);
            EXPECT_EQ(generator->stateProvinceExchange(), row.generator->stateProvinceExchange);
        }
        // Slots are looked up by Cabrillo name and not through the rules object, so uncatalogued
        // rows are covered too.
        EXPECT_EQ(QsoPartyBonusStations::slotCount(row.cabrilloName), row.bonusSlots);
    }
}
