/*
 * Sets up, scores and formats a contest centred on UK and Irish stations, and an 80 m contest
 * scored by distance. In the first, isInside() tells which side the entry is on and so chooses the
 * sent fields, the points table and the sent part of the log line, while entity codes sort the
 * other station. In the second, a viable QSO earns a fixed bonus for a listed call or else points
 * from the distance. Both classes complete their setup in initialize(), after the base class, and
 * the scoring methods read that state without changing it.
 */
#include "contest/definitions/UKEI.h"

#include <cmath>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/QsoPartyBonusStations.h"
#include "contest/regions/UKEIDistricts.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(UKEIDXContest);
QL_REGISTER_CONTEST_RULES(UKEICC80m);

using namespace DefinitionSupport;

// ---- UKEI DX -----------------------------------------------------------------------------

const QStringList& UKEIDXContest::ukeiEntityCodes()
{
    static const QStringList codes{QStringLiteral("EI"), QStringLiteral("G"),  QStringLiteral("GD"),
                                   QStringLiteral("GI"), QStringLiteral("GJ"), QStringLiteral("GM"),
                                   QStringLiteral("GU"), QStringLiteral("GW")};
    return codes;
}

// The same codes as ukeiEntityCodes() without EI. infoKind() relies on that difference, so a code
// added here belongs in the longer list too.
const QStringList& UKEIDXContest::ukEntityCodes()
{
    static const QStringList codes{QStringLiteral("G"),  QStringLiteral("GD"), QStringLiteral("GI"),
                                   QStringLiteral("GJ"), QStringLiteral("GM"), QStringLiteral("GU"),
                                   QStringLiteral("GW")};
    return codes;
}

void UKEIDXContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setContestBands({80, 40, 20, 15, 10});
    // The sent description and the sent field tags must change together; only an inside entry has
    // the Info field that appendCabrillo() later writes as its district.
    if (isInside()) {
        setSentExchangeDescription(QStringLiteral("Call   Report   Serial   District Code"));
        setActiveSentExchangeFieldTags(
            {EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Info});
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    }
    setHasSentSerial(true);
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                EntryField::Serial, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("District Code for UK/EI QSOs"));
    setQsosArePerBand(true);
    setMultipliersArePerBand(true);
    setCountryMultipliers(countryTable(countryListId(), ukeiEntityCodes()));
    // Points at the table without owning it, as the owner part is empty; the table must outlive
    // these rules.
    setRegionMultipliers(std::shared_ptr<const RegionTable>(std::shared_ptr<void>(),
                                                            &UKEIDistricts::unitedKingdomAndIrelandDistrictCodes()));
}

// When neither mode test holds, the mode names stay as the base class left them.
void UKEIDXContest::configureEvents()
{
    if (isCW())
        setContestQsoModeNames({QStringLiteral("CW")});
    else if (isSSB())
        setContestQsoModeNames({QStringLiteral("SSB")});
}

bool UKEIDXContest::isUnitedKingdomOrIreland(const QString& call) const
{
    const QString code = entityCode(*this, call);
    return !code.isEmpty() && ukeiEntityCodes().contains(code);
}

bool UKEIDXContest::isUnitedKingdom(const QString& call) const
{
    const QString code = entityCode(*this, call);
    return !code.isEmpty() && ukEntityCodes().contains(code);
}

bool UKEIDXContest::timePeriodBonus(const TransientQso& qso)
{
    if (!qso.timeStamp.isValid())
        return false;
    // The conversion to UTC comes first so that a time stored in another zone is judged correctly.
    // Whole hours are compared: 04:59:59 still has hour 4 and counts, 05:00:00 does not.
    const int hour = qso.timeStamp.toUTC().time().hour();
    return hour >= 1 && hour <= 4;
}

bool UKEIDXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return isUnitedKingdomOrIreland(qso.receivedExchange.call());
}

// The narrower UK test must come first, since the UK codes are also in the combined list. What
// reaches the second test and passes is therefore EI.
QString UKEIDXContest::infoKind(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    if (isUnitedKingdom(call))
        return QStringLiteral("InfoKindUK");
    if (isUnitedKingdomOrIreland(call))
        return QStringLiteral("InfoKindUKEI");
    return QStringLiteral("InfoKindDX");
}

// The base value depends on both stations, then the doublings multiply up. An inside entry working
// a station outside Europe at 02:30 UTC on 40 m goes from 4 to 8 for the hour and to 16 for the
// band. The hour bonus is for inside entries alone; the band doubling is for everyone. A station
// without a country record counts as outside Europe.
qint64 UKEIDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const MultiplierInfoPtr theirs = infoForQso(qso);
    const bool theyAreInEurope = theirs && theirs->continent == QLatin1String("EU");
    qint64 points;
    if (isInside()) {
        points = theyAreInEurope ? 2 : 4;
        if (timePeriodBonus(qso))
            points *= 2;
    } else {
        const MultiplierInfoPtr mine = myInfo();
        const bool iAmInEurope = mine && mine->continent == QLatin1String("EU");
        const bool theyAreUKEI = isUnitedKingdomOrIreland(qso.receivedExchange.call());
        // From Europe, UK and Irish stations and those outside Europe give 2, the rest of Europe
        // 1. From elsewhere it is 4 for the UK and Ireland, 2 for the rest of Europe and 1 for
        // others.
        if (iAmInEurope)
            points = theyAreUKEI || !theyAreInEurope ? 2 : 1;
        else
            points = theyAreUKEI ? 4 : theyAreInEurope ? 2 : 1;
    }
    if (qso.band() == 80 || qso.band() == 40)
        points *= 2;
    return points;
}

void UKEIDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // One side's serial and district ("--" outside the UK and Ireland), blank-framed.
    const auto block = [](CabrilloFields::Line& line, const Exchange& e, bool district) -> CabrilloFields::Line& {
        line.blank().number(leadingNumber(e.serial()), 0, 4, false).blank();
        if (district)
            line.singleLine(e.info());
        else
            line.text(QLatin1String("--"));
        return line.blanks(2);
    };
    CabrilloFields::Line line(text);
    line.field(s.report(), 3).blank();
    // The sent district depends on the entry's side and the received one on the other station's
    // call, so each block gets its own flag. The block returns the line it was given, which lets
    // the chain carry on.
    block(line, s, isInside()).blanks(3).field(r.call(), 13).blank().field(r.report(), 3).blank();
    block(line, r, isUnitedKingdomOrIreland(r.call())).end();
}

// ---- UKEICC 80 m -------------------------------------------------------------------------

void UKEICC80m::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Grid"));
    setGridLocatorType(1);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Grid});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Grid});
    setContestBands({80});
    setContestQsoModeNames({isSSB() ? QStringLiteral("SSB") : QStringLiteral("CW")});
    // Replaces the empty list the member starts with. The pointer is later read without a null
    // check, so it must always hold a list.
    m_bonusStations = QsoPartyBonusStations::callsFor(QStringLiteral("UKEICC-80M"));
}

// The first 1000 m are taken off before dividing: 500,999 m gives 1 point, 501,000 m gives 2 and
// 1,200,000 m gives 3. Below 1000 m the quotient is slightly negative, and trunc() brings it to 0,
// where floor() would give -1 and cost the point.
qint64 UKEICC80m::pointsForDistance(double metres)
{
    return 1 + qint64(std::trunc((metres - 1000.0) / 500000.0));
}

qint64 UKEICC80m::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // Tested before the distance, so a listed station earns its 15 points even when no distance
    // can be worked out. The call must match the list exactly.
    if (m_bonusStations->contains(qso.receivedExchange.call()))
        return 15;
    const double metres = scoringDistance(qso);
    // A negative distance means there is none to score, and must not reach pointsForDistance(),
    // which would still return a number.
    if (metres < 0)
        return -1;
    return pointsForDistance(metres);
}

void UKEICC80m::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
