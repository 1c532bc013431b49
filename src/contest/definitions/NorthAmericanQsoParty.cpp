/*
 * Sets up a contest exchanging name and location, sorts each contact into a region or country
 * multiplier, and writes its Cabrillo line. The entity of the received call drives the sorting:
 * four entities count by state or province, and other North American ones by country. The CW class
 * adds event limits, its mode and a practice generator on top of the shared setup. The region
 * table built here also serves the North American Sprint.
 */
#include "contest/definitions/NorthAmericanQsoParty.h"

#include "contest/RulesRegistry.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(NorthAmericanQsoParty);
QL_REGISTER_CONTEST_RULES(NorthAmericanQsoPartyCW);
QL_REGISTER_CONTEST_RULES(NorthAmericanQsoPartySSB);

using namespace DefinitionSupport;

namespace {
// The same four codes are left out of the country table in initialize. Keep the two lists in step,
// or an entity could count both ways or not at all.
bool isNorthRegionEntity(const QString& code)
{
    return code == QLatin1String("VE") || code == QLatin1String("K") || code == QLatin1String("KH6")
           || code == QLatin1String("KL");
}
} // namespace

std::shared_ptr<RegionTable> northAmericanRegionTable()
{
    return joinedTables({&UnitedStatesStates::fiftyStatesAndDC(), &CanadianProvinces::provinces()});
}

void NorthAmericanQsoParty::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Name   State/Province/Country"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Name, EntryField::Info});
    setSentInfoTip(QStringLiteral("State/Province/Country"));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Name, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("State/Province/Country"));
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setRegionMultipliers(northAmericanRegionTable());
    // The predicate keeps just the North American countries, matching the continent test in
    // couldBeCountryMultiplier.
    setCountryMultipliers(countryTable(0, {QStringLiteral("K"), QStringLiteral("KH6"), QStringLiteral("KL"), QStringLiteral("VE")},
                                       [](const MultiplierInfo& c) { return c.continent == QLatin1String("NA"); }));
}

bool NorthAmericanQsoParty::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return isNorthRegionEntity(entityCode(*this, qso.receivedExchange.call()));
}

// The region test comes first so that no contact can be both kinds of multiplier. A call that
// resolves to no info is no country multiplier either.
bool NorthAmericanQsoParty::couldBeCountryMultiplier(const TransientQso& qso) const
{
    if (couldBeRegionMultiplier(qso))
        return false;
    const MultiplierInfoPtr info = infoForQso(qso);
    return info && info->continent == QLatin1String("NA");
}

// The first match wins. Canada is decided by the call's entity alone, whatever info was received,
// while DC needs its own test because it is not one of the fifty states.
QString NorthAmericanQsoParty::infoKind(const TransientQso& qso) const
{
    if (entityCode(*this, qso.receivedExchange.call()) == QLatin1String("VE"))
        return QStringLiteral("InfoKindProvince");
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    if (qso.receivedExchange.info() == QLatin1String("DC"))
        return QStringLiteral("InfoKindDistrictOfColumbia");
    if (couldBeCountryMultiplier(qso))
        return QStringLiteral("InfoKindCountryCode");
    return {};
}

QStringList NorthAmericanQsoParty::possibleInfoKinds(const TransientQso& qso) const
{
    if (couldBeRegionMultiplier(qso))
        return {QStringLiteral("InfoKindDistrictOfColumbia"), QStringLiteral("InfoKindState")};
    return {QStringLiteral("InfoKindCountryCode")};
}

// Writes the contact as one line of space-separated columns, sent side before received side. The
// widths fix the column positions, so a change to one shifts everything after it.
void NorthAmericanQsoParty::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += field(s.name(), 10) + QLatin1Char(' ') + field(s.info(), 3) + QLatin1Char(' ') + field(r.call(), 15)
            + QLatin1Char(' ') + field(r.name(), 10) + QLatin1Char(' ') + field(r.info(), 3) + QLatin1Char('\n');
}

void NorthAmericanQsoPartyCW::initialize()
{
    NorthAmericanQsoParty::initialize();
    // Runs after the shared setup, so the mode and limits are added to finished base settings.
    configureEvents();
}

void NorthAmericanQsoPartyCW::configureEvents()
{
    setEventLimits(*this, 36000, 1800);
    setContestQsoModeNames({QStringLiteral("CW")});
}

PracticeExchangeGenerator* NorthAmericanQsoPartyCW::practiceGenerator() const
{
    // The slot takes a non-const rules object while this method is const, hence the cast.
    return m_generator.get(const_cast<NorthAmericanQsoPartyCW*>(this));
}
