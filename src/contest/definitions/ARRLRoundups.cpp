/*
 * Holds two separate rule sets. The RTTY Roundup picks the sent exchange by the entrant's side and
 * splits its multipliers between a country table and a region table. The Rookie Roundup puts its
 * multipliers in one region table and rests both viability and points on isRookie, judged in the
 * year of the QSO. Both write their Cabrillo lines through the same shared helper.
 */
#include "contest/definitions/ARRLRoundups.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/RegionTable.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"
#include "platform/Clock.h"

QL_REGISTER_CONTEST_RULES(ARRLRTTYRoundup);
QL_REGISTER_CONTEST_RULES(ARRLRookieRoundup);

using namespace DefinitionSupport;

// ---- RTTY Roundup ------------------------------------------------------------------------

void ARRLRTTYRoundup::configureContestTemplates()
{
    setEventLimits(*this, 86400, 1800);
    setContestBands({80, 40, 20, 15, 10});
    setContestQsoModeNames({QStringLiteral("FSK")});
}

void ARRLRTTYRoundup::initialize()
{
    ContestRulesBase::initialize();
    configureContestTemplates();
    // The side is read once here, so the exchange set below holds until initialize runs again.
    // Only the outside sends serials, and so only it turns on the sent serial.
    if (isInside()) {
        setSentExchangeDescription(QStringLiteral("Call   Report   US State/Canadian Province"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
        setSentInfoTip(QStringLiteral("State or Province code"));
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
        setHasSentSerial(true);
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
        setSentInfoTip(QStringLiteral("Serial Number"));
    }
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("State or Province code or serial"));
    // A station counts once on a band, whatever digital mode is used, while a multiplier counts
    // once over all bands.
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setQsosArePerDigitalMode(false);
    setMultipliersArePerBand(false);
    // K and VE count through states and provinces. KL and KH6 are not excluded, since the
    // contiguous states below do not cover them.
    const QStringList excluded{QStringLiteral("K"), QStringLiteral("VE")};
    setCountryMultipliers(countryTable(0, excluded));
    setExcludedCountryCodes(excluded);
    setRegionMultipliers(joinedTables({&UnitedStatesStates::conusStatesAndDC(), &CanadianProvinces::fourteenProvinces()}));
}

// Defined as the opposite of the country test, so a QSO is a candidate for exactly one kind of
// multiplier.
bool ARRLRTTYRoundup::couldBeRegionMultiplier(const TransientQso& qso) const { return !couldBeCountryMultiplier(qso); }

QString ARRLRTTYRoundup::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString code = entityCode(*this, qso.receivedExchange.call());
    // An outside station sends a serial, which is no region code. Returning early keeps a 123 from
    // DL out of the base lookup and leaves error untouched.
    if (code != QLatin1String("K") && code != QLatin1String("VE"))
        return {};
    return ContestRulesBase::regionMultiplierCode(qso, error);
}

QString ARRLRTTYRoundup::infoKind(const TransientQso& qso) const
{
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    if (entityCode(*this, qso.receivedExchange.call()) == QLatin1String("VE"))
        return QStringLiteral("InfoKindProvince");
    return {};
}

QStringList ARRLRTTYRoundup::possibleInfoKinds(const TransientQso&) const { return {QStringLiteral("InfoKindState")}; }

void ARRLRTTYRoundup::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- Rookie Roundup ----------------------------------------------------------------------

void ARRLRookieRoundup::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(
        QStringLiteral("Call   Name   Check (Year first licensed)   US state/Canadian province/XE call area/DX"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Name, EntryField::Check, EntryField::Info});
    setSentInfoTip(QStringLiteral("State code/Province code/XE call area/DX"));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Name, EntryField::Check, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("State code/Province code/XE call area/DX"));
    setReceivedCheckTip(QStringLiteral("Year first licensed"));
    setQsosArePerBand(true);
    setMultipliersArePerBand(false);
    setContestBands({80, 40, 20, 15, 10, 6});
    if (isCW())
        setContestQsoModeNames({QStringLiteral("CW")});
    else if (isSSB())
        setContestQsoModeNames({QStringLiteral("SSB")});
    else if (isFSK())
        setContestQsoModeNames({QStringLiteral("FSK")});
    configureMultipliers();
}

// Builds one table by adding to the joined states and provinces. Each Mexican area serves as its
// own code and name, and the single DX entry makes the stations that send DX one multiplier
// together. The table is handed over after the last insert, because the move gives up the local
// pointer.
void ARRLRookieRoundup::configureMultipliers()
{
    auto table = joinedTables({&UnitedStatesStates::fiftyStatesAndDC(), &CanadianProvinces::provinces()});
    for (const char* code : {"XE1", "XE2", "XE3", "XF1", "XF4"}) {
        const QString text = QString::fromLatin1(code);
        table->insert(text, RegionTables::makeRecord(text, text, QStringLiteral("Mexico")));
    }
    table->insert(QStringLiteral("DX"), RegionTables::makeRecord(QStringLiteral("DX"), QStringLiteral("DX"),
                                                                 QStringLiteral("Other")));
    setRegionMultipliers(std::move(table));
}

bool ARRLRookieRoundup::isRookie(const QString& check, int year)
{
    if (check.isEmpty())
        return false;
    // The last two digits of a longer year.
    const QString digits = check.size() > 2 ? check.right(2) : check;
    bool ok = false;
    const int y = digits.toInt(&ok);
    // Letters or a negative value such as -1 make the check unusable, and the station then counts
    // as no rookie.
    if (!ok || y < 0)
        return false;
    // A two-digit year is placed in this century unless that lies after the QSO's year. In 2024,
    // 22 gives 2022, but 98 gives 2098, which is too late and becomes 1998.
    int licensed = 2000 + y;
    if (licensed > year)
        licensed = 1900 + y;
    // In 2024, a check of 21 is 3 years back and passes, while 20 is 4 years back and fails.
    return year - licensed < 4;
}

bool ARRLRookieRoundup::isRookie(const QString& check, const TransientQso& qso) const
{
    const QDateTime when = qso.timeStamp.isValid() ? qso.timeStamp : Clock::shared().now();
    // The year is taken in UTC, so a QSO late on 31 December in American local time can already
    // count in the new year.
    return isRookie(check, when.toUTC().date().year());
}

bool ARRLRookieRoundup::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // An empty check counts as no rookie, so a QSO with both checks empty is refused.
    if (isRookie(qso.sentExchange.check(), qso) || isRookie(qso.receivedExchange.check(), qso))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"), QStringLiteral("Non-rookies may work only rookies."), 1);
}

qint64 ARRLRookieRoundup::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // At least one rookie is certain here, so the choice is between both and just one.
    return isRookie(qso.sentExchange.check(), qso) && isRookie(qso.receivedExchange.check(), qso) ? 2 : 1;
}

QString ARRLRookieRoundup::infoKind(const TransientQso& qso) const
{
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    const QString code = entityCode(*this, qso.receivedExchange.call());
    if (code == QLatin1String("VE"))
        return QStringLiteral("InfoKindProvince");
    if (code == QLatin1String("XE"))
        return QStringLiteral("InfoKindPrefix");
    return {};
}

QStringList ARRLRookieRoundup::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindState")};
}

void ARRLRookieRoundup::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
