/*
 * Defines the exchange, multipliers, points and Cabrillo lines of four RTTY and digital contests.
 * Each initialize() runs the base initializer and then sets fields, bands, modes and multiplier
 * tables; the scoring and multiplier methods later read those settings for one QSO at a time.
 * Points mostly depend on how the other station's country relates to one's own, except in
 * WorldWideDigiDXContest, which scores distance. Where a country counts by its prefixes or states,
 * it is taken out of the country table so that it does not count twice.
 */
#include "contest/definitions/RttyDigitalContests.h"

#include <cmath>
#include <QDebug>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/MakrothenJARTS.h"
#include "contest/definitions/WorldwideSupport.h"
#include "contest/regions/Multipliers.h"
#include "model/Bands.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(SARTGWWRTTY);
QL_REGISTER_CONTEST_RULES(WorldWideDigiDXContest);
QL_REGISTER_CONTEST_RULES(YBDXRTTYContest);
QL_REGISTER_CONTEST_RULES(MexicoInternationalRTTYContest);

using namespace DefinitionSupport;
using namespace WorldwideSupport;

namespace {
const QList<quint64> kRttyBands{80, 40, 20, 15, 10};

// Call this after ContestRulesBase::initialize(), whose settings it replaces. It leaves the
// multiplier tables to the caller. The Mexican contest does not use it, because its exchange
// carries no report.
void setRttySerialContest(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    rules.setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
    rules.setHasSentSerial(true);
    rules.setContestQsoModeNames({QStringLiteral("FSK")});
    rules.setContestBands(kRttyBands);
    rules.setQsosArePerBand(true);
    rules.setQsosArePerMode(false);
    // A multiplier counts again on each band but not in a second mode.
    rules.setMultipliersArePerBand(true);
    rules.setMultipliersArePerMode(false);
}
} // namespace

// ---- SARTG -------------------------------------------------------------------------------------------

void SARTGWWRTTY::configureEvents()
{
    // Off the air from hour 8 to 16 and from hour 24 to 32 of the contest.
    setMandatoryOffPeriods({{28800, 28800}, {86400, 28800}});
}

void SARTGWWRTTY::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setRttySerialContest(*this);
    setCountryMultipliers(countryTable(0));
    // Call areas are not listed in advance: the table starts empty and is filled through
    // updateOtherMultipliers() as QSOs come in.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

bool SARTGWWRTTY::couldBeOtherMultiplier(const TransientQso& qso) const
{
    // The base's conditions must hold and the station's country must be one that is divided into
    // call areas; elsewhere the country alone counts.
    return ContestRulesBase::couldBeOtherMultiplier(qso) && CallAreaMultipliers::isCallAreaCountry(*this, qso);
}

QString SARTGWWRTTY::otherMultiplierCode(const TransientQso& qso, QLError* error) const
{
    return CallAreaMultipliers::code(*this, qso, error);
}

void SARTGWWRTTY::updateOtherMultipliers(const TransientQso& qso)
{
    CallAreaMultipliers::update(*this, qso);
}

// Emptied before the log replays its QSOs, so a deleted QSO's call area leaves the sheets.
void SARTGWWRTTY::resetOtherMultipliers()
{
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

// -1 marks a QSO that cannot be scored, which differs from a valid one worth nothing. The ladder
// is 5 points in one's own country, 10 on one's own continent and 15 beyond it; a German station
// working France gets 10, and working Japan 15.
qint64 SARTGWWRTTY::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    switch (relationOf(*this, qso)) {
    // Without both countries there is no relation to score, so the QSO is not given the 15 points
    // of another continent.
    case Relation::Unknown:
        return -1;
    case Relation::SameCountry:
        return 5;
    case Relation::SameContinent:
        return 10;
    case Relation::OtherContinent:
        break;
    }
    return 15;
}

void SARTGWWRTTY::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- World Wide Digi -----------------------------------------------------------------------------------

void WorldWideDigiDXContest::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QString());
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Grid});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Grid});
    setHasSentSerial(false);
    setContestQsoModeNames({QStringLiteral("Data")});
    setContestBands(Bands::hfContestBands());
    setGridLocatorType(0);
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setHasLocatorMultipliers(true);
}

// Every started step of 3000 km is worth a point, so no valid distance gives 0: 0 m gives 1,
// 2999999 m gives 1, 3000000 m gives 2, and 7500000 m gives floor(2.5) + 1 = 3. The sign is tested
// first because floor would turn -1 m into -1 + 1 = 0 points.
qint64 WorldWideDigiDXContest::pointsForMetres(double metres)
{
    if (metres < 0)
        return -1;
    return qint64(std::floor(metres / 3000000.0)) + 1;
}

// The field of the received grid when that is a locator, else of the guessed place.
QString WorldWideDigiDXContest::locatorMultiplierCode(const TransientQso& qso, QLError* error) const
{
    // This case is a setup matter rather than a fault of the QSO, so it goes to the log and leaves
    // error untouched.
    if (!hasLocatorMultipliers()) {
        qWarning().noquote() << QStringLiteral("%1 called with no locator multipliers dictionary").arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    // Only the two-letter field counts, so JO22 and JO31 are the same multiplier, JO.
    if (const std::optional<QLLocation> location = scoringLocation(qso))
        return location->field();
    // The reason goes into error, and the empty code tells the caller that there is no multiplier.
    refuse(error, QStringLiteral("Unknown Grid multiplier:"),
           QStringLiteral("Unable to determine a Maidenhead locator for the QSO."), 1);
    return {};
}

qint64 WorldWideDigiDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // An unknown distance is negative and comes back from pointsForMetres() as -1, the same mark
    // as for a QSO that is not viable.
    return pointsForMetres(distanceBetweenQsoLocators(qso));
}

void WorldWideDigiDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    // This exchange has no report or serial, so after the preamble come just the sent grid, the
    // other call and the received grid, with widths of 8, 13 and 8.
    appendCabrilloQsoPreamble(text, cabrilloSafe(qso), 13);
    text += column(qso.sentExchange.grid(), 8) + QLatin1Char(' ') + column(qso.receivedExchange.call(), 13) +
            QLatin1Char(' ') + column(qso.receivedExchange.grid(), 8) + QLatin1Char('\n');
}

// ---- YB DX RTTY ------------------------------------------------------------------------------------------

void YBDXRTTYContest::initialize()
{
    ContestRulesBase::initialize();
    setRttySerialContest(*this);
    setSentInfoTip(QStringLiteral("Serial"));
    setReceivedInfoTip(QStringLiteral("Serial"));
    // Indonesia is left out of the countries because its stations count by prefix instead;
    // couldBePrefixMultiplier() is the other half of this split, and the two must name the same
    // country.
    setCountryMultipliers(countryTable(0, {QStringLiteral("YB")}));
    setHasPrefixMultipliers(true);
}

bool YBDXRTTYContest::couldBePrefixMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBePrefixMultiplier(qso) && receivedCountryCode(*this, qso) == QLatin1String("YB");
}

qint64 YBDXRTTYContest::qsoPoints(const TransientQso& qso) const
{
    const MultiplierInfoPtr theirs = infoForQso(qso);
    const MultiplierInfoPtr mine = myInfo();
    // Tested before the same-country case, so two Indonesian stations score 10 for each other and
    // not 1.
    if (theirs && theirs->code == QLatin1String("YB"))
        return 10;
    if (theirs && mine && theirs->code == mine->code)
        return 1;
    if (theirs && mine && theirs->continent == mine->continent)
        return 2;
    // Reached for another continent, and also when either station's country is not known.
    return 3;
}

void YBDXRTTYContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    const TransientQso safe = cabrilloSafe(qso);
    appendCabrilloQsoPreamble(text, safe, 13);
    appendCabrilloQsoSerial(text, safe);
}

// ---- Mexico RTTY --------------------------------------------------------------------------------------------

void MexicoInternationalRTTYContest::initialize()
{
    ContestRulesBase::initialize();
    // What is sent depends on the side of one's own station: a state from inside Mexico, a serial
    // from elsewhere.
    if (isInside()) {
        setSentExchangeDescription(QStringLiteral("Call   Mexican State"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Info});
        setHasSentSerial(false);
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Serial"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Serial});
        setHasSentSerial(true);
    }
    // The received side is the same for both, since one Info field takes either a state or a
    // serial.
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("Mexican State code or serial"));
    setContestQsoModeNames({QStringLiteral("FSK")});
    setContestBands(kRttyBands);
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setCountryMultipliers(countryTable(0, {QStringLiteral("XE")}));
    // The shared_ptr is built on an empty owner, so it points at the table without ever deleting
    // it. The table must therefore outlive the rules.
    setRegionMultipliers(std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &Multipliers::mexicanStates()));
}

QString MexicoInternationalRTTYContest::infoKind(const TransientQso& qso) const
{
    // An empty kind for the other countries keeps their serials from being read as state codes.
    return receivedCountryCode(*this, qso) == QLatin1String("XE") ? QStringLiteral("InfoKindXEState") : QString();
}

QStringList MexicoInternationalRTTYContest::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindXEState")};
}

bool MexicoInternationalRTTYContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && receivedCountryCode(*this, qso) == QLatin1String("XE");
}

qint64 MexicoInternationalRTTYContest::qsoPoints(const TransientQso& qso) const
{
    const QString theirs = receivedCountryCode(*this, qso);
    // Mexico comes first, so two Mexican stations score 4 and not the 2 of the same country.
    if (theirs == QLatin1String("XE"))
        return 4;
    const MultiplierInfoPtr mine = myInfo();
    // The test for an empty code keeps an unidentified station from matching; it falls through to
    // 3 points.
    if (mine && !theirs.isEmpty() && theirs == mine->code)
        return 2;
    return 3;
}

void MexicoInternationalRTTYContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
