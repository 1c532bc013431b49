/*
 * Sets up and scores the New Mexico, Nevada, Texas and Washington parties, each with one rules
 * class for stations inside the state and one for those outside. Helpers in the unnamed namespace
 * hold what both sides share, such as bands, points and bonus, so the class methods mostly forward
 * to them. initialize() runs the base set-up, then identifies the state and its counties, and only
 * then builds multiplier tables from them. Two parties also look at the whole log: New Mexico for
 * county activations and rover repeats, Washington for its bonus station.
 */
#include "contest/definitions/SouthwestQsoParties.h"

#include <QSet>

#include "contest/ContestScoreCounts.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/PartySetup.h"
#include "contest/definitions/QsoPartyTables.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

// The two sides of a party are separate rules classes, so each is registered by itself.
QL_REGISTER_CONTEST_RULES(NewMexicoQsoPartyInNewMexico);
QL_REGISTER_CONTEST_RULES(NewMexicoQsoPartyOutsideNewMexico);
QL_REGISTER_CONTEST_RULES(NevadaQsoPartyInNevada);
QL_REGISTER_CONTEST_RULES(NevadaQsoPartyOutsideNevada);
QL_REGISTER_CONTEST_RULES(TexasQsoPartyInTexas);
QL_REGISTER_CONTEST_RULES(TexasQsoPartyOutsideTexas);
QL_REGISTER_CONTEST_RULES(SalmonRunInWashington);
QL_REGISTER_CONTEST_RULES(SalmonRunOutsideWashington);

using namespace DefinitionSupport;

namespace {

const QString kDxcc = QStringLiteral("State/Province/DXCC");
const QString kInsideDxccTip = QStringLiteral("County/State/Province/DXCC");

// Call, report and what an outside station sends.
void outsideSentExchange(ContestRulesBase& rules, const QString& description, const QString& tip)
{
    rules.setSentExchangeDescription(description);
    rules.setSentInfoTip(tip);
}

// "SSB" 2, any other mode 3.
qint64 phoneTwoOtherThree(const ContestRulesBase& rules, const TransientQso& qso)
{
    // Only the exception is listed; the 3 passed below is the value for a mode not in the table,
    // so CW needs no entry.
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 2}};
    return PartySetup::pointsByMode(rules, qso, points, 3);
}

// ---- New Mexico

template <class Rules>
void newMexicoParty(Rules& rules)
{
    // Also supplies the county table, so the outside class can call counties() only after this
    // function has run.
    PartySetup::identify(rules, QStringLiteral("NM"), QStringLiteral("New Mexico"),
                         QStringLiteral("InfoKindNewMexicoCounty"), UnitedStatesCounties::newMexicoCounties());
    rules.setPowerMultipliers(PartySetup::power(2, 5));
}

// One function for both sides keeps the bands and modes of the party from drifting apart.
void newMexicoEvents(ContestRulesBase& rules)
{
    rules.setContestBands({160, 80, 40, 20, 15, 10, 6, 2});
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FM"), QStringLiteral("FSK"),
                                  QStringLiteral("PSK"), QStringLiteral("Data")});
}

qint64 newMexicoPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    // Lists the mode that differs; other modes take the fallback of 2, so a CW QSO brings twice
    // what an SSB one does.
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 1}};
    return PartySetup::pointsByMode(rules, qso, points, 2);
}

// ---- Nevada

const QStringList& nevadaHomeCountries()
{
    // The inside class uses this list twice, as its excluded countries and as the gap in its
    // country multipliers. Taking both from one place keeps a home country from being excluded in
    // one and counted in the other.
    static const QStringList codes{"K",   "VE",  "KL",  "KP1", "KP2", "KP3", "KP4",  "KP5", "KH0", "KH1",
                                   "KH2", "KH3", "KH4", "KH5", "KH6", "KH7K", "KH8", "KH8/s", "KH9"};
    return codes;
}

void nevadaEvents(ContestRulesBase& rules)
{
    rules.setContestBands({80, 40, 20, 15, 10, 6, 2, 70, 222, 902, 1200});
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

// Both sides pass their practice generator through here, so simulated exchanges put the state
// before the county and do not drop it.
void nevadaGenerator(QsoPartyPracticeGenerator* generator)
{
    generator->setReportType(QsoPartyPracticeGenerator::AlwaysFiveNN);
    generator->setCountyFormat(QsoPartyPracticeGenerator::StateBeforeCounty);
    generator->setStateProvinceExchange(1);
    generator->setAllowStateElision(false);
}

// Below 50 MHz "SSB" 2 and any other mode 3; from 50 MHz on 1 whatever the mode.
qint64 nevadaPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    // Must stay ahead of the frequency test, or a QSO that is not viable would still earn a point
    // on the higher bands.
    if (!rules.maybeViable(qso))
        return -1;
    // The frequency is in hertz and the limit itself belongs to the upper range. A CW QSO at
    // 14,050,000 brings 3, while one at 50,000,000 or 144,050,000 brings 1.
    if (qso.transmitFrequency() >= 50000000)
        return 1;
    return qso.mode() == QLatin1String("SSB") ? 2 : 3;
}

// ---- Texas and the Salmon Run

void texasEvents(ContestRulesBase& rules)
{
    // No mode names are set for Texas, so those the base provides stay in force.
    rules.setContestBands({160, 80, 40, 20, 15, 10, 6, 2, 70});
}

void salmonRunEvents(ContestRulesBase& rules)
{
    rules.setContestBands({160, 80, 40, 20, 15, 10, 6});
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

// 500 for a CW QSO with the bonus station, 500 for an SSB one.
qint64 salmonRunBonus(const QStringList& calls, const QList<const TransientQso*>& qsos)
{
    // An empty list means no bonus station is known; the return also keeps first() from being
    // called on an empty list.
    if (calls.isEmpty())
        return 0;
    // Only the first call of the list counts, and it has to match the logged call exactly.
    const QString& station = calls.first();
    bool cw = false, ssb = false;
    for (const TransientQso* qso : qsos) {
        // Null entries, duplicates and suspect QSOs cannot earn the bonus.
        if (!qso || qso->isDuplicateQso() || qso->isSuspectQso() || qso->receivedExchange.call() != station)
            continue;
        // These are flags, not counters, so further QSOs in the same mode add nothing.
        cw = cw || qso->mode() == QLatin1String("CW");
        ssb = ssb || qso->mode() == QLatin1String("SSB");
    }
    // Three CW QSOs and one SSB QSO with the station give 1000, which is also the most possible;
    // CW alone gives 500.
    return (cw ? 500 : 0) + (ssb ? 500 : 0);
}

} // namespace

// ---- New Mexico --------------------------------------------------------------------------

void NewMexicoQsoPartyInNewMexico::initialize()
{
    QsoPartyInside::initialize();
    newMexicoParty(*this);
    setReceivedInfoTip(kInsideDxccTip);
    setDxExchange(1);
    // New Mexico is not removed from the states, so its state code and its county codes are in the
    // table side by side.
    setRegionMultipliers(joinedTables({&CanadianProvinces::provinces(), &UnitedStatesStates::fiftyStates(),
                                       &UnitedStatesCounties::newMexicoCounties()}));
    // The excluded codes come from the base, one reason its initialize() has to run before this
    // line.
    setCountryMultipliers(countryTable(0, excludedCountryCodes()));
    partyPracticeGenerator()->setMaxCountyLines(1);
}

void NewMexicoQsoPartyInNewMexico::configureEvents()
{
    newMexicoEvents(*this);
}

qint64 NewMexicoQsoPartyInNewMexico::qsoPoints(const TransientQso& qso) const
{
    return newMexicoPoints(*this, qso);
}

// County activation: 5000 for each New Mexico county the station sent from in 15 or more of
// the counted QSOs. One pass over the QSOs, counting by sent county.
qint64 NewMexicoQsoPartyInNewMexico::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    const RegionTable& nmCounties = UnitedStatesCounties::newMexicoCounties();
    // Builds a tally from sent info to number of QSOs. Duplicates, suspect QSOs and those without
    // sent info are left out before counting, so they cannot help a county reach the threshold.
    const QHash<QString, qint64> sentFrom = QsoPartyTables::countBySentInfo(qsos, [](const TransientQso& qso) {
        return !qso.isDuplicateQso() && !qso.isSuspectQso() && !qso.sentExchange.info().isEmpty();
    });
    qint64 activated = 0;
    for (auto it = sentFrom.cbegin(); it != sentFrom.cend(); ++it) {
        // The county test drops sent info that is not a New Mexico county, however often it was
        // sent. With counts of 15, 14 and 20 for three counties, two are activated and the bonus
        // is 10000.
        if (it.value() > 14 && nmCounties.contains(it.key()))
            ++activated;
    }
    return 5000 * activated;
}

void NewMexicoQsoPartyInNewMexico::adjustScoreMultipliers(ScoreCounts& counts) const
{
    // A prefix test, so category names that continue after "Rover" match as well. Other stations
    // keep their multipliers untouched.
    if (!counts.categoryStation.startsWith(QStringLiteral("Rover")))
        return;
    // The received info of this contest is the county: a region multiplier of a New Mexico
    // county whose sent and received pair was already counted is a repeat.
    const RegionTable& nmCounties = UnitedStatesCounties::newMexicoCounties();
    QSet<QString> seen;
    qint64 repeats = 0;
    counts.forEachCounted([&](const TransientQso& qso) {
        // Only QSOs already marked as region multipliers are looked at, because the total is
        // lowered below and a QSO that never raised it must not be taken off.
        if (!qso.testFlag(QsoFlag::RegionMultiplier))
            return;
        const QString received = qso.receivedExchange.info();
        // States and provinces are never treated as repeats, even when a rover meets them again
        // from the same county.
        if (!nmCounties.contains(received))
            return;
        // The sent county is part of the key, so the same county received after the rover has
        // moved still counts. If one pair turns up in three marked QSOs, the first is kept and two
        // are subtracted.
        const QString pair = qso.sentExchange.info() + received;
        if (seen.contains(pair))
            repeats++;
        seen.insert(pair);
    });
    const QString all = QStringLiteral("ALL");
    // Only the overall total is corrected; the other entries of the table keep their values, so
    // they may add up to more than this one.
    counts.mults[all][all][all] -= repeats;
}

void NewMexicoQsoPartyOutsideNewMexico::initialize()
{
    QsoPartyOutside::initialize();
    newMexicoParty(*this);
    // counties() is filled by newMexicoParty() above; swapping the two would take the table before
    // it is set.
    setRegionMultipliers(counties());
    QsoPartyPracticeGenerator* generator = partyPracticeGenerator();
    generator->setDxExchange(1);
    generator->setMaxCountyLines(1);
}

void NewMexicoQsoPartyOutsideNewMexico::configureEvents()
{
    newMexicoEvents(*this);
}

qint64 NewMexicoQsoPartyOutsideNewMexico::qsoPoints(const TransientQso& qso) const
{
    return newMexicoPoints(*this, qso);
}

// ---- Nevada ------------------------------------------------------------------------------

void NevadaQsoPartyInNevada::initialize()
{
    QsoPartyInside::initialize();
    PartySetup::identify(*this, QStringLiteral("NV"), QStringLiteral("Nevada"), QStringLiteral("InfoKindNevadaCounty"),
                         UnitedStatesCounties::nevadaCounties());
    setReceivedInfoTip(QStringLiteral("County/Section/DX"));
    setExcludedCountryCodes(nevadaHomeCountries());
    // Sections take the place of states and provinces here, with the Nevada counties added to the
    // same table.
    setRegionMultipliers(joinedTables({&Multipliers::arrlSections(), &UnitedStatesCounties::nevadaCounties()}));
    setCountryMultipliers(countryTable(0, nevadaHomeCountries()));
    nevadaGenerator(partyPracticeGenerator());
}

void NevadaQsoPartyInNevada::configureEvents()
{
    nevadaEvents(*this);
}

qint64 NevadaQsoPartyInNevada::qsoPoints(const TransientQso& qso) const
{
    return nevadaPoints(*this, qso);
}

void NevadaQsoPartyOutsideNevada::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("NV"), QStringLiteral("Nevada"), QStringLiteral("InfoKindNevadaCounty"),
                         UnitedStatesCounties::nevadaCounties());
    outsideSentExchange(*this, QStringLiteral("Call   Report   ARRL Section/'DX'"), QStringLiteral("ARRL Section/'DX'"));
    // Set on the outside class only. A county worked on 80 and again on 40 gives two multipliers.
    setMultipliersArePerBand(true);
    setRegionMultipliers(counties());
    nevadaGenerator(partyPracticeGenerator());
}

void NevadaQsoPartyOutsideNevada::configureEvents()
{
    nevadaEvents(*this);
}

qint64 NevadaQsoPartyOutsideNevada::qsoPoints(const TransientQso& qso) const
{
    return nevadaPoints(*this, qso);
}

// ---- Texas -------------------------------------------------------------------------------

void TexasQsoPartyInTexas::initialize()
{
    QsoPartyInside::initialize();
    PartySetup::identify(*this, QStringLiteral("TX"), QStringLiteral("Texas"), QStringLiteral("InfoKindTXCounty"),
                         UnitedStatesCounties::texasCounties());
    setReceivedInfoTip(kInsideDxccTip);
    setDxExchange(1);
    auto regions = joinedTables({&UnitedStatesStates::fiftyStates()});
    // Texas stations count by county, so the state itself must not be a multiplier as well. The
    // table is completed before it is handed to setRegionMultipliers() below.
    regions->remove(QStringLiteral("TX"));
    regions->insert(*joinedTables({&CanadianProvinces::provinces(), &UnitedStatesCounties::texasCounties()}));
    setRegionMultipliers(regions);
}

void TexasQsoPartyInTexas::configureEvents()
{
    texasEvents(*this);
}

qint64 TexasQsoPartyInTexas::qsoPoints(const TransientQso& qso) const
{
    // Both sides of Texas and of the Salmon Run share this scale, so changing the helper for one
    // party changes the other too.
    return phoneTwoOtherThree(*this, qso);
}

void TexasQsoPartyOutsideTexas::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("TX"), QStringLiteral("Texas"), QStringLiteral("InfoKindTXCounty"),
                         UnitedStatesCounties::texasCounties());
    // Two blanks after "Call", as the sponsor's form has it.
    outsideSentExchange(*this, QStringLiteral("Call  Report   State/Province/DXCC"), kDxcc);
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setDxExchange(1);
}

void TexasQsoPartyOutsideTexas::configureEvents()
{
    texasEvents(*this);
}

qint64 TexasQsoPartyOutsideTexas::qsoPoints(const TransientQso& qso) const
{
    return phoneTwoOtherThree(*this, qso);
}

// ---- Salmon Run --------------------------------------------------------------------------

void SalmonRunInWashington::initialize()
{
    QsoPartyInside::initialize();
    PartySetup::identify(*this, QStringLiteral("WA"), QStringLiteral("Washington"), QStringLiteral("InfoKindWACounty"),
                         UnitedStatesCounties::washingtonCounties());
    setReceivedInfoTip(kInsideDxccTip);
    setDxExchange(1);
    auto regions = joinedTables({&UnitedStatesCounties::washingtonCounties(), &UnitedStatesStates::fiftyStates()});
    // As in Texas, the home state gives way to its counties: "WA" is no multiplier, while a
    // neighbouring state such as "OR" remains one.
    regions->remove(QStringLiteral("WA"));
    regions->insert(CanadianProvinces::provinces());
    setRegionMultipliers(regions);
    setCountryMultipliers(countryTable(0, excludedCountryCodes()));
    // The cap applies to countries alone; a log with fourteen of them counts ten, while counties,
    // states and provinces are not limited by it.
    setCountryMultiplierLimit(10);
    // The outside class loads its bonus calls under the same name, so both sides look for the same
    // station.
    loadBonusCalls(QStringLiteral("WA-SALMON-RUN"));
    partyPracticeGenerator()->setMaxCountyLines(0);
}

void SalmonRunInWashington::configureEvents()
{
    salmonRunEvents(*this);
}

qint64 SalmonRunInWashington::qsoPoints(const TransientQso& qso) const
{
    return phoneTwoOtherThree(*this, qso);
}

qint64 SalmonRunInWashington::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // Dereferences the list of bonus calls, so loadBonusCalls() in initialize() has to have run
    // before a score is asked for.
    return salmonRunBonus(*bonusCalls(), qsos);
}

void SalmonRunOutsideWashington::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("WA"), QStringLiteral("Washington"), QStringLiteral("InfoKindWACounty"),
                         UnitedStatesCounties::washingtonCounties());
    outsideSentExchange(*this, QStringLiteral("Call   Report   State/Province/DXCC"), kDxcc);
    // From outside only Washington counties count, so neither a country table nor its limit is
    // set.
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("WA-SALMON-RUN"));
    QsoPartyPracticeGenerator* generator = partyPracticeGenerator();
    generator->setDxExchange(1);
    generator->setMaxCountyLines(0);
}

void SalmonRunOutsideWashington::configureEvents()
{
    salmonRunEvents(*this);
}

qint64 SalmonRunOutsideWashington::qsoPoints(const TransientQso& qso) const
{
    return phoneTwoOtherThree(*this, qso);
}

qint64 SalmonRunOutsideWashington::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // Same bonus as inside, and it likewise relies on the calls loaded in initialize().
    return salmonRunBonus(*bonusCalls(), qsos);
}
