/*
 * Sets up and scores three sets of QSO party rules: both sides of the Virginia party and the
 * outside side of the West Virginia party. Each initialize() runs its base class first and then
 * sets its own state, counties, exchange and multiplier tables. The two Virginia classes take
 * their points, serial-number exchange and Cabrillo line from the file-local helpers, so a change
 * there reaches both. qsoPoints() judges one QSO by itself, while bonusPoints() and
 * adjustScoreMultipliers() go through many QSOs at once. For the inside station those two depend
 * on which county was sent with each QSO.
 */
#include "contest/definitions/VirginiaQsoParty.h"

#include <QHash>
#include <QSet>

#include "contest/RulesRegistry.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Bands.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(VirginiaQsoPartyInVirginia);
QL_REGISTER_CONTEST_RULES(VirginiaQsoPartyOutsideVirginia);
QL_REGISTER_CONTEST_RULES(WestVirginiaQsoPartyOutsideWestVirginia);

using namespace DefinitionSupport;

namespace {

const QStringList kHomeCountries{QStringLiteral("K"), QStringLiteral("VE"), QStringLiteral("KH6"), QStringLiteral("KL")};

// Points shared by both Virginia sides; -1 marks a QSO that is not viable. The first matching test
// decides, so rovers and mobiles are settled before the mode is read: a CW QSO with a mobile in a
// Virginia county gives 3, not 2, and an SSB QSO with a fixed station gives 1.
qint64 virginiaPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    if (!rules.maybeViable(qso))
        return -1;
    if (qso.isRover())
        return 3;
    // Both conditions are needed. A mobile that sends something other than a Virginia county code
    // falls through to the points for the mode.
    if (UnitedStatesCounties::virginiaCounties().contains(qso.receivedExchange.info())
        && Callsigns::isMobileStation(qso.receivedExchange.call()))
        return 3;
    const QString& mode = qso.mode();
    if (mode == QLatin1String("CW") || mode == QLatin1String("FSK") || mode == QLatin1String("PSK"))
        return 2;
    return 1;
}

// Call, serial and information, sent and received.
void serialExchange(ContestRulesBase& rules, const QString& description)
{
    // One list serves the sent exchange and the entry fields, which keeps call, serial and info in
    // the same order on both sides.
    const QList<int> tags{EntryField::Call, EntryField::Serial, EntryField::Info};
    rules.setActiveSentExchangeFieldTags(tags);
    rules.setSentExchangeDescription(description);
    rules.setHasSentSerial(true);
    rules.setActiveQsoEntryFieldTags(tags);
}

// The cleaned copy is made only for a QSO that holds control characters; the others are written
// directly and cost no copy.
void serialLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso)
{
    if (hasControlCharacters(qso))
        rules.appendRecordWithSerialToCabrillo(text, cabrilloSafe(qso));
    else
        rules.appendRecordWithSerialToCabrillo(text, qso);
}

void virginiaGenerator(QsoPartyPracticeGenerator* generator)
{
    generator->setReportType(QsoPartyPracticeGenerator::SerialNumber);
    generator->setMaxCountyLines(0);
}

} // namespace

// ---- Virginia inside ---------------------------------------------------------------------

void VirginiaQsoPartyInVirginia::initialize()
{
    // The base class goes first so that the settings below have the last word.
    QsoPartyInside::initialize();
    setStateCode(QStringLiteral("VA"));
    setStateName(QStringLiteral("Virginia"));
    setCountyInfoKind(QStringLiteral("InfoKindVirginiaRegion"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::virginiaCounties()));
    serialExchange(*this, QStringLiteral("Call   Serial   County"));
    auto regions = joinedTables({&UnitedStatesStates::fiftyStates()});
    // Virginia stations count by county here, so the state's own code must not be a multiplier as
    // well. infoIsValid() refuses "VA" for the same reason.
    regions->remove(QStringLiteral("VA"));
    // Provinces and counties join the states in one table. The validity and multiplier checks
    // below tell them apart by length: two characters for a state or province, three for a county.
    for (const RegionTable* table : {&CanadianProvinces::provinces(), &UnitedStatesCounties::virginiaCounties()})
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            regions->insert(it.key(), it.value());
    setRegionMultipliers(regions);
    setCountryMultipliers(countryTable(0, kHomeCountries));
    virginiaGenerator(partyPracticeGenerator());
}

void VirginiaQsoPartyInVirginia::configureEvents()
{
    setContestBands(Bands::contestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

qint64 VirginiaQsoPartyInVirginia::qsoPoints(const TransientQso& qso) const
{
    return virginiaPoints(*this, qso);
}

// Chooses the check by the length of the info. An empty info is invalid but leaves the error
// untouched, while a wrong code goes through refuseInfo() with a text that fits its length.
bool VirginiaQsoPartyInVirginia::infoIsValid(const TransientQso& qso, QLError* error) const
{
    const QString info = qso.receivedExchange.info();
    if (info.isEmpty())
        return false;
    if (info == QLatin1String("DX"))
        return true;
    if (info.size() == 2) {
        // The table lookup would fail for "VA" too, since initialize() removed it; the separate
        // test exists to tell the operator that a county code is wanted.
        if (info == QLatin1String("VA"))
            return QsoPartySupport::refuseInfo(error, info,
                                               QStringLiteral("Expecting a 3-character Virginia county code, not 'VA'."));
        // With no region table set, every two-character code except "DX" ends in the refusal
        // below.
        const auto regions = regionMultipliers();
        if (regions && regions->contains(info))
            return true;
        return QsoPartySupport::refuseInfo(error, info, QStringLiteral("Expecting a 2-character state or province code."));
    }
    if (info.size() == 3) {
        if (UnitedStatesCounties::virginiaCounties().contains(info))
            return true;
        return QsoPartySupport::refuseInfo(error, info, QStringLiteral("Expecting a 3-character Virginia county code."));
    }
    return QsoPartySupport::refuseInfo(
        error, info, QStringLiteral("Expecting a 2-character state or province code, a 3-character Virginia county code, or 'DX'."));
}

// Looks the code up again instead of relying on infoIsValid(), because that also accepts "DX",
// which names no region. An empty info, or a station that isHomeStation() does not accept, never
// counts.
bool VirginiaQsoPartyInVirginia::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const QString info = qso.receivedExchange.info();
    if (info.isEmpty() || !isHomeStation(qso))
        return false;
    if (info.size() == 2) {
        const auto regions = regionMultipliers();
        return regions && regions->contains(info);
    }
    if (info.size() == 3)
        return UnitedStatesCounties::virginiaCounties().contains(info);
    return false;
}

// Counts the distinct infos sent, skipping null entries. One county gives 0, two give 200 and
// three give 300; the number of QSOs made from each does not matter.
qint64 VirginiaQsoPartyInVirginia::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    QSet<QString> sent;
    for (const TransientQso* qso : qsos)
        if (qso)
            sent.insert(qso->sentExchange.info());
    return sent.size() < 2 ? 0 : 100 * qint64(sent.size());
}

void VirginiaQsoPartyInVirginia::appendCabrillo(QString& text, const TransientQso& qso) const
{
    serialLine(*this, text, qso);
}

// One pass over the counted QSOs gathers the counties sent, how often each was sent, and every
// info received. Take three counties: the first sent 12 times and never received, the second sent
// 9 times, the third sent 30 times but also received. Only the first earns an extra multiplier.
void VirginiaQsoPartyInVirginia::adjustScoreMultipliers(ScoreCounts& counts) const
{
    QStringList sentCounties;
    QHash<QString, int> sentCount;
    QSet<QString> received;
    counts.forEachCounted([&](const TransientQso& qso) {
        const QString sent = qso.sentExchange.info();
        if (!sentCounties.contains(sent))
            sentCounties.append(sent);
        sentCount[sent]++;
        received.insert(qso.receivedExchange.info());
    });
    // A station that stayed in one county keeps its multipliers unchanged.
    if (sentCounties.size() < 2)
        return;
    qint64 extra = 0;
    // A county that was also received is left out because it can already count as a worked region,
    // and adding it here would count it twice.
    for (const QString& county : std::as_const(sentCounties))
        if (sentCount.value(county) >= 10 && !received.contains(county))
            extra++;
    // The region count and the total over all kinds must grow by the same amount, or the total
    // would no longer match its parts.
    counts.mults[QStringLiteral("ALL")][counts.modeKey][QStringLiteral("Region")] += extra;
    counts.mults[QStringLiteral("ALL")][counts.modeKey][QStringLiteral("ALL")] += extra;
}

// ---- Virginia outside --------------------------------------------------------------------

void VirginiaQsoPartyOutsideVirginia::initialize()
{
    QsoPartyOutside::initialize();
    setStateCode(QStringLiteral("VA"));
    setStateName(QStringLiteral("Virginia"));
    setCountyInfoKind(QStringLiteral("InfoKindVirginiaRegion"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::virginiaCounties()));
    serialExchange(*this, QStringLiteral("Call   Serial   State/Province/'DX'"));
    // Reads back the table set by setCounties() above, so it has to come after it. From outside,
    // the Virginia counties are the region multipliers.
    setRegionMultipliers(counties());
    virginiaGenerator(partyPracticeGenerator());
}

void VirginiaQsoPartyOutsideVirginia::configureEvents()
{
    setContestBands(Bands::contestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

qint64 VirginiaQsoPartyOutsideVirginia::qsoPoints(const TransientQso& qso) const
{
    return virginiaPoints(*this, qso);
}

void VirginiaQsoPartyOutsideVirginia::appendCabrillo(QString& text, const TransientQso& qso) const
{
    serialLine(*this, text, qso);
}

// ---- West Virginia -----------------------------------------------------------------------

void WestVirginiaQsoPartyOutsideWestVirginia::initialize()
{
    QsoPartyOutside::initialize();
    setStateCode(QStringLiteral("WV"));
    setStateName(QStringLiteral("West Virginia"));
    setCountyInfoKind(QStringLiteral("InfoKindWestVirginiaCounty"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::westVirginiaCounties()));
    setReceivedInfoTip(QStringLiteral("WV County"));
    // As for Virginia, this depends on setCounties() having run.
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("WVQP"));
    partyPracticeGenerator()->setDxExchange(1);
}

void WestVirginiaQsoPartyOutsideWestVirginia::configureEvents()
{
    // The list is a local copy, so taking out 160 changes this contest only.
    QList<quint64> bands = Bands::hfContestBands();
    bands.removeAll(160);
    setContestBands(bands);
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK"),
                            QStringLiteral("Data")});
}

// Only SSB scores 1. Any other mode name scores 2, unlike the Virginia rule, where 2 is reserved
// for listed modes.
qint64 WestVirginiaQsoPartyOutsideWestVirginia::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    return qso.mode() == QLatin1String("SSB") ? 1 : 2;
}

qint64 WestVirginiaQsoPartyOutsideWestVirginia::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // Only the first call of the list earns the bonus: four QSOs with it give 400. The empty test
    // must come before first(), which needs a list with at least one entry.
    const auto calls = bonusCalls();
    return calls->isEmpty() ? 0 : 100 * qsosWith(calls->first(), qsos);
}
