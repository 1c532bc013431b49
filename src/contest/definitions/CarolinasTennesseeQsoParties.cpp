/*
 * Configures and scores the party rules of three states. Helpers in the unnamed namespace hold
 * what the inside and outside classes of one party have in common, and the class methods mostly
 * pass their rules object or bonus calls on to them. Each initialize() runs its base, identifies
 * the party and then replaces what differs, such as multiplier tables and exchange fields. The
 * bonus methods read the calls that initialize() loaded. The three parties count bonuses
 * differently: by station, by station with band and mode, or by QSO.
 */
#include "contest/definitions/CarolinasTennesseeQsoParties.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/PartySetup.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(NorthCarolinaQsoPartyInNorthCarolina);
QL_REGISTER_CONTEST_RULES(NorthCarolinaQsoPartyOutsideNorthCarolina);
QL_REGISTER_CONTEST_RULES(SouthCarolinaQsoPartyOutsideSouthCarolina);
QL_REGISTER_CONTEST_RULES(TennesseeQsoPartyInTennessee);
QL_REGISTER_CONTEST_RULES(TennesseeQsoPartyOutsideTennessee);

using namespace DefinitionSupport;

namespace {

// Shared by the North and South Carolina parties, so a change here reaches both. Tennessee names
// its own shorter list.
const QStringList kAllModes{QStringLiteral("CW"),  QStringLiteral("SSB"), QStringLiteral("FM"),
                            QStringLiteral("FSK"), QStringLiteral("PSK"), QStringLiteral("Data")};

// ---- North Carolina

template <class Rules>
void northCarolinaParty(Rules& rules)
{
    PartySetup::identify(rules, QStringLiteral("NC"), QStringLiteral("North Carolina"),
                         QStringLiteral("InfoKindNorthCarolinaCounty"), UnitedStatesCounties::northCarolinaCounties());
}

void northCarolinaEvents(ContestRulesBase& rules)
{
    rules.setContestBands({160, 80, 40, 20, 15, 10, 6, 2});
    rules.setContestQsoModeNames(kAllModes);
}

// Applied to the generators of both North Carolina classes, so that practice runs alike on either
// side.
void northCarolinaGenerator(QsoPartyPracticeGenerator* generator)
{
    generator->setReportType(QsoPartyPracticeGenerator::SometimesFiveNN);
    generator->setMaxCountyLines(1);
}

qint64 northCarolinaPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 2}, {QStringLiteral("FM"), 2}, {QStringLiteral("CW"), 3}};
    // Modes missing from the table earn the 5 given here. Of the modes this party allows, these
    // are FSK, PSK and Data.
    return PartySetup::pointsByMode(rules, qso, points, 5);
}

qint64 northCarolinaBonus(const QStringList& calls, const QList<const TransientQso*>& qsos)
{
    // The key is the call alone, so a bonus station worked again on another band or mode still
    // counts once.
    const qsizetype worked = PartySetup::distinctWithAny(calls, qsos, [](const TransientQso& q) {
        return q.receivedExchange.call();
    });
    // Five stations give 250, six give 300 + 200 = 500. The 6 is the full set of bonus stations
    // and must follow the length of the list if that changes.
    return 50 * worked + (worked == 6 ? 200 : 0);
}

// Sent information, call and received information, always on one line.
void northCarolinaLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso)
{
    // The QSO is copied and cleaned only when one of its texts would break the line; otherwise the
    // original is passed on without a copy.
    if (hasControlCharacters(qso))
        rules.appendRecordToCabrillo(text, cabrilloSafe(qso));
    else
        rules.appendRecordToCabrillo(text, qso);
}

// ---- Tennessee

void tennesseeEvents(ContestRulesBase& rules)
{
    rules.setContestBands({160, 80, 40, 20, 15, 10, 6, 2, 70});
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

// Each QSO with the first call of the list counts, repeats on other bands or modes included: four
// such QSOs give 400. An empty list gives 0.
qint64 tennesseeBonus(const QStringList& calls, const QList<const TransientQso*>& qsos)
{
    return 100 * PartySetup::qsosWithAny(calls.mid(0, 1), qsos);
}

} // namespace

// ---- North Carolina ----------------------------------------------------------------------

void NorthCarolinaQsoPartyInNorthCarolina::initialize()
{
    QsoPartyInside::initialize();
    northCarolinaParty(*this);
    loadBonusCalls(QStringLiteral("NC-QSO-PARTY"));
    // joinedTables() returns a table of its own, so the removal and insertion below leave the
    // shared state and province tables as they are.
    auto regions = joinedTables({&CanadianProvinces::fourteenProvinces(), &UnitedStatesStates::fiftyStatesAndDC()});
    // Stations in the home state count by county, so the state itself must not be a multiplier. It
    // goes out before the counties go in; the other way round, a county under the same code would
    // be lost.
    regions->remove(QStringLiteral("NC"));
    regions->insert(UnitedStatesCounties::northCarolinaCounties());
    setRegionMultipliers(regions);
    setCountryMultipliers(countryTable(0, excludedCountryCodes()));
    // All countries stay in the table to be recognised, but together they add one multiplier.
    setCountryMultiplierLimit(1);
    northCarolinaGenerator(partyPracticeGenerator());
}

void NorthCarolinaQsoPartyInNorthCarolina::configureEvents()
{
    northCarolinaEvents(*this);
}

qint64 NorthCarolinaQsoPartyInNorthCarolina::qsoPoints(const TransientQso& qso) const
{
    return northCarolinaPoints(*this, qso);
}

qint64 NorthCarolinaQsoPartyInNorthCarolina::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return northCarolinaBonus(*bonusCalls(), qsos);
}

void NorthCarolinaQsoPartyInNorthCarolina::appendCabrillo(QString& text, const TransientQso& qso) const
{
    northCarolinaLine(*this, text, qso);
}

void NorthCarolinaQsoPartyOutsideNorthCarolina::initialize()
{
    QsoPartyOutside::initialize();
    northCarolinaParty(*this);
    loadBonusCalls(QStringLiteral("NC-QSO-PARTY"));
    // One list serves both directions, because this party exchanges no signal reports. It's set
    // after the base has run, so that it replaces the fields chosen there.
    const QList<int> tags{EntryField::Call, EntryField::Info};
    setActiveSentExchangeFieldTags(tags);
    setSentExchangeDescription(QStringLiteral("Call   State/Province/DX"));
    setActiveQsoEntryFieldTags(tags);
    // Only the counties count from outside, and identify() must have received them before this
    // line.
    setRegionMultipliers(counties());
    northCarolinaGenerator(partyPracticeGenerator());
}

void NorthCarolinaQsoPartyOutsideNorthCarolina::configureEvents()
{
    northCarolinaEvents(*this);
}

qint64 NorthCarolinaQsoPartyOutsideNorthCarolina::qsoPoints(const TransientQso& qso) const
{
    return northCarolinaPoints(*this, qso);
}

qint64 NorthCarolinaQsoPartyOutsideNorthCarolina::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return northCarolinaBonus(*bonusCalls(), qsos);
}

void NorthCarolinaQsoPartyOutsideNorthCarolina::appendCabrillo(QString& text, const TransientQso& qso) const
{
    northCarolinaLine(*this, text, qso);
}

// ---- South Carolina ----------------------------------------------------------------------

void SouthCarolinaQsoPartyOutsideSouthCarolina::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("SC"), QStringLiteral("South Carolina"),
                         QStringLiteral("InfoKindSouthCarolinaCounty"), UnitedStatesCounties::southCarolinaCounties());
    setReceivedInfoTip(QStringLiteral("SC County"));
    // Unlike the other parties here, a county counts anew for each mode: the same county on CW and
    // SSB makes two multipliers, on 40 and 20 m CW just one.
    setMultipliersArePerMode(true);
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("SC-QSO-PARTY"));
}

void SouthCarolinaQsoPartyOutsideSouthCarolina::configureEvents()
{
    setContestBands({160, 80, 40, 20, 15, 10, 6});
    setContestQsoModeNames(kAllModes);
}

qint64 SouthCarolinaQsoPartyOutsideSouthCarolina::qsoPoints(const TransientQso& qso) const
{
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 1}, {QStringLiteral("FM"), 1}};
    // Only the voice modes are listed. CW and the digital modes all take the 2 passed as the value
    // for other modes.
    return PartySetup::pointsByMode(*this, qso, points, 2);
}

qint64 SouthCarolinaQsoPartyOutsideSouthCarolina::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return 250 * PartySetup::distinctWithAny(*bonusCalls(), qsos, [](const TransientQso& q) {
               // The key joins call, band and mode. A bonus station worked on 40 m CW, 40 m SSB
               // and again on 40 m CW makes two keys, so 500 points. Giving arg() all three texts
               // at once keeps a percent sign in a call from being taken as a place marker.
               return QStringLiteral("%1_%2_%3").arg(q.receivedExchange.call(), QString::number(q.band()), q.mode());
           });
}

// ---- Tennessee ---------------------------------------------------------------------------

const RegionTable& TennesseeQsoPartyInTennessee::retitledCounties()
{
    // The initialisation of a static local runs once, even with several threads, and the reference
    // returned stays valid until the program ends.
    static const RegionTable table = [] {
        RegionTable copies;
        const RegionTable& shared = UnitedStatesCounties::tennesseeCounties();
        copies.reserve(shared.size());
        for (auto it = shared.cbegin(); it != shared.cend(); ++it) {
            // The table holds pointers to records, so copying the table alone would still share
            // them. Each record is copied before its title changes, or the new title would show
            // wherever the shared counties are used.
            auto copy = std::make_shared<MultiplierInfo>(*it.value());
            copy->area = QStringLiteral("TN Counties");
            copies.insert(it.key(), std::move(copy));
        }
        return copies;
    }();
    return table;
}

void TennesseeQsoPartyInTennessee::initialize()
{
    QsoPartyInside::initialize();
    PartySetup::identify(*this, QStringLiteral("TN"), QStringLiteral("Tennessee"), QStringLiteral("InfoKindTNCounty"),
                         UnitedStatesCounties::tennesseeCounties());
    setReceivedInfoTip(QStringLiteral("County/State/Province/DXCC"));
    setDxExchange(1);
    setMultipliersArePerBand(true);
    // Same steps as for North Carolina: a private joined table, the home state taken out, then the
    // counties put in, which win over an equal code.
    auto regions = joinedTables({&CanadianProvinces::provinces(), &UnitedStatesStates::conusStates()});
    regions->remove(QStringLiteral("TN"));
    regions->insert(retitledCounties());
    setRegionMultipliers(regions);
    // Only the United States and Canada leave the country table: Hawaii and Alaska count as
    // countries here.
    setCountryMultipliers(countryTable(0, {QStringLiteral("K"), QStringLiteral("VE")}));
    loadBonusCalls(QStringLiteral("TN-QSO-PARTY"));
}

void TennesseeQsoPartyInTennessee::configureEvents()
{
    tennesseeEvents(*this);
}

qint64 TennesseeQsoPartyInTennessee::qsoPoints(const TransientQso& qso) const
{
    // A flat 3 in every mode, so no mode table is needed; -1 marks a QSO that is not viable.
    return maybeViable(qso) ? 3 : -1;
}

qint64 TennesseeQsoPartyInTennessee::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return tennesseeBonus(*bonusCalls(), qsos);
}

void TennesseeQsoPartyOutsideTennessee::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("TN"), QStringLiteral("Tennessee"), QStringLiteral("InfoKindTNCounty"),
                         UnitedStatesCounties::tennesseeCounties());
    setMultipliersArePerBand(true);
    // Takes the shared county records with their own title; the retitled copies belong to the
    // inside party.
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("TN-QSO-PARTY"));
    // Here the value goes to the practice generator alone, while the inside class sets it on the
    // rules object.
    partyPracticeGenerator()->setDxExchange(1);
}

void TennesseeQsoPartyOutsideTennessee::configureEvents()
{
    tennesseeEvents(*this);
}

qint64 TennesseeQsoPartyOutsideTennessee::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 3 : -1;
}

qint64 TennesseeQsoPartyOutsideTennessee::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    return tennesseeBonus(*bonusCalls(), qsos);
}
