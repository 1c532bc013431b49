/*
 * Defines the rules of four state QSO parties: New Jersey and New York for both sides,
 * Pennsylvania and Vermont for outside stations. Each initialize runs its base, lets
 * PartySetup::identify set the state and its counties, and then chooses the multipliers. From
 * outside, the counties are the region multipliers; from inside, states and provinces join them.
 * Points come from small tables by mode, and the helpers for New Jersey and New York keep the
 * inside and outside classes of a party alike.
 */
#include "contest/definitions/NortheastQsoParties.h"

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/PartySetup.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Bands.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(NewJerseyQsoPartyInNewJersey);
QL_REGISTER_CONTEST_RULES(NewJerseyQsoPartyOutsideNewJersey);
QL_REGISTER_CONTEST_RULES(NewYorkQsoPartyInNewYork);
QL_REGISTER_CONTEST_RULES(NewYorkQsoPartyOutsideNewYork);
QL_REGISTER_CONTEST_RULES(PennsylvaniaQsoPartyOutsidePennsylvania);
QL_REGISTER_CONTEST_RULES(VermontQsoPartyOutsideVermont);

using namespace DefinitionSupport;

namespace {

// ---- New Jersey

template <class Rules>
void newJerseyParty(Rules& rules)
{
    // Written as a template so that the inside and outside classes, which have different bases,
    // can share it. Call it after the base's initialize and before anything reads counties().
    PartySetup::identify(rules, QStringLiteral("NJ"), QStringLiteral("New Jersey"), QStringLiteral("InfoKindNJCounty"),
                         UnitedStatesCounties::newJerseyCounties());
    rules.setPowerMultipliers(PartySetup::power(2, 4));
}

void newJerseyEvents(ContestRulesBase& rules)
{
    rules.setContestBands({80, 40, 20, 15, 10, 6});
}

qint64 newJerseyPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    // SSB is the one mode listed, at 1 point; the 2 passed along is for the modes that are not in
    // the table.
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 1}};
    return PartySetup::pointsByMode(rules, qso, points, 2);
}

// ---- New York

void newYorkEvents(ContestRulesBase& rules)
{
    rules.setContestBands({160, 80, 40, 20, 15, 10, 6, 2, 70});
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

// Digital QSOs score 3 whichever digital mode name they carry; "Data" is the one the contest's
// modes list, so it is the one that reaches the score.
qint64 newYorkPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 1},
                                               {QStringLiteral("CW"), 2},
                                               {QStringLiteral("FSK"), 3},
                                               {QStringLiteral("PSK"), 3},
                                               {QStringLiteral("Data"), 3}};
    // Here -1 takes the place of New Jersey's 2, so a mode that is not listed earns no points
    // instead of a default.
    return PartySetup::pointsByMode(rules, qso, points, -1);
}

} // namespace

// ---- New Jersey --------------------------------------------------------------------------

void NewJerseyQsoPartyInNewJersey::initialize()
{
    QsoPartyInside::initialize();
    newJerseyParty(*this);
    // The joined table is this contest's own, so NJ can be taken out without touching the shared
    // list of states. New Jersey contacts count by county instead, and the counties are added
    // next.
    auto regions = joinedTables({&UnitedStatesStates::fiftyStates()});
    regions->remove(QStringLiteral("NJ"));
    regions->insert(*joinedTables({&CanadianProvinces::provinces(), &UnitedStatesCounties::newJerseyCounties()}));
    setRegionMultipliers(regions);
    setCountryMultipliers(countryTable(0, excludedCountryCodes()));
    // Caps the country multipliers at one: contacts with three different countries add 1 to the
    // multipliers, not 3.
    setCountryMultiplierLimit(1);
    partyPracticeGenerator()->setMaxCountyLines(0);
}

void NewJerseyQsoPartyInNewJersey::configureEvents()
{
    newJerseyEvents(*this);
}

qint64 NewJerseyQsoPartyInNewJersey::qsoPoints(const TransientQso& qso) const
{
    return newJerseyPoints(*this, qso);
}

void NewJerseyQsoPartyOutsideNewJersey::initialize()
{
    QsoPartyOutside::initialize();
    newJerseyParty(*this);
    // Reads the county table that newJerseyParty has just set, so the two calls cannot change
    // places.
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setMaxCountyLines(0);
}

void NewJerseyQsoPartyOutsideNewJersey::configureEvents()
{
    newJerseyEvents(*this);
}

qint64 NewJerseyQsoPartyOutsideNewJersey::qsoPoints(const TransientQso& qso) const
{
    return newJerseyPoints(*this, qso);
}

// ---- New York ----------------------------------------------------------------------------

void NewYorkQsoPartyInNewYork::initialize()
{
    QsoPartyInside::initialize();
    PartySetup::identify(*this, QStringLiteral("NY"), QStringLiteral("New York"), QStringLiteral("InfoKindNYCounty"),
                         UnitedStatesCounties::newYorkCounties());
    // The home state is not removed here as it is for New Jersey, so NY stands in the table beside
    // its own counties. No country table is set.
    setRegionMultipliers(joinedTables({&UnitedStatesStates::fiftyStates(), &CanadianProvinces::provinces(),
                                       &UnitedStatesCounties::newYorkCounties()}));
    partyPracticeGenerator()->setMaxCountyLines(1);
}

void NewYorkQsoPartyInNewYork::configureEvents()
{
    newYorkEvents(*this);
}

qint64 NewYorkQsoPartyInNewYork::qsoPoints(const TransientQso& qso) const
{
    return newYorkPoints(*this, qso);
}

void NewYorkQsoPartyOutsideNewYork::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("NY"), QStringLiteral("New York"), QStringLiteral("InfoKindNYCounty"),
                         UnitedStatesCounties::newYorkCounties());
    // Depends on identify having set the counties first.
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setMaxCountyLines(1);
}

void NewYorkQsoPartyOutsideNewYork::configureEvents()
{
    newYorkEvents(*this);
}

qint64 NewYorkQsoPartyOutsideNewYork::qsoPoints(const TransientQso& qso) const
{
    return newYorkPoints(*this, qso);
}

// ---- Pennsylvania ------------------------------------------------------------------------

void PennsylvaniaQsoPartyOutsidePennsylvania::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("PA"), QStringLiteral("Pennsylvania"),
                         QStringLiteral("InfoKindPennsylvaniaCounty"), UnitedStatesCounties::pennsylvaniaCounties());
    // One tag list serves both the sent exchange and the entry fields, which keeps the two in the
    // same order. The serial stands where other parties have a report.
    const QList<int> tags{EntryField::Call, EntryField::Serial, EntryField::Info};
    setActiveSentExchangeFieldTags(tags);
    setSentExchangeDescription(QStringLiteral("Call   Serial   ARRL Section/'DX'"));
    setSentInfoTip(QStringLiteral("ARRL Section/'DX'"));
    setHasSentSerial(true);
    setActiveQsoEntryFieldTags(tags);
    setRegionMultipliers(counties());
    // bonusPoints reads this list later through bonusCalls(), so it has to be loaded during setup.
    loadBonusCalls(QStringLiteral("PA-QSO-PARTY"));
    QsoPartyPracticeGenerator* generator = partyPracticeGenerator();
    // Makes practice stations send a serial number, to match the entry fields set above.
    generator->setReportType(QsoPartyPracticeGenerator::SerialNumber);
    generator->setStateProvinceExchange(1);
}

void PennsylvaniaQsoPartyOutsidePennsylvania::configureEvents()
{
    setContestBands({160, 80, 40, 20, 15, 10, 6, 2, 70, 222, 902, 1200});
}

qint64 PennsylvaniaQsoPartyOutsidePennsylvania::qsoPoints(const TransientQso& qso) const
{
    static const QHash<QString, qint64> points{{QStringLiteral("CW"), 2}, {QStringLiteral("SSB"), 1}, {QStringLiteral("FM"), 1}};
    const qint64 p = PartySetup::pointsByMode(*this, qso, points, -1);
    // Returns before the doubling, so a -1 stays -1 and does not become -2.
    if (p <= 0)
        return p;
    const RulesLogContext* context = log();
    // The power category is compared without regard to case. At QRP a CW contact goes from 2 to 4
    // and an SSB or FM one from 1 to 2; with no log attached nothing is doubled.
    const bool qrp = context && context->categoryPower().compare(QLatin1String("QRP"), Qt::CaseInsensitive) == 0;
    return qrp ? 2 * p : p;
}

// The bonus grows with every matching contact, not with each station: three contacts with bonus
// stations give 600.
qint64 PennsylvaniaQsoPartyOutsidePennsylvania::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return 200 * PartySetup::qsosWithAny(*bonusCalls(), qsos);
}

// Cabrillo holds one contact per line, so a control character such as a line break in a field
// would split the record. The cleaned copy is made just for contacts that need it, and the others
// are written as they are.
void PennsylvaniaQsoPartyOutsidePennsylvania::appendCabrillo(QString& text, const TransientQso& qso) const
{
    if (hasControlCharacters(qso))
        appendRecordWithSerialToCabrillo(text, cabrilloSafe(qso));
    else
        appendRecordWithSerialToCabrillo(text, qso);
}

// ---- Vermont -----------------------------------------------------------------------------

void VermontQsoPartyOutsideVermont::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("VT"), QStringLiteral("Vermont"), QStringLiteral("InfoKindVermontCounty"),
                         UnitedStatesCounties::vermontCounties());
    // As with the other outside parties, the counties set by identify are the multipliers, so
    // identify comes first.
    setRegionMultipliers(counties());
    setPowerMultipliers(PartySetup::power(1.5, 2));
    QsoPartyPracticeGenerator* generator = partyPracticeGenerator();
    generator->setReportType(QsoPartyPracticeGenerator::SometimesFiveNN);
    generator->setMaxCountyLines(0);
}

void VermontQsoPartyOutsideVermont::configureEvents()
{
    // Takes the program's common list of contest bands instead of its own, so a change to that
    // list reaches this contest too.
    setContestBands(Bands::contestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

qint64 VermontQsoPartyOutsideVermont::qsoPoints(const TransientQso& qso) const
{
    // Same scale as New Jersey: 1 for SSB and 2 for modes not in the table, which here covers CW
    // and Data.
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 1}};
    return PartySetup::pointsByMode(*this, qso, points, 2);
}
