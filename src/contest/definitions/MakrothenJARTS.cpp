/*
 * Scores two RTTY contests on the same five bands. Makrothen turns the distance between two places
 * into points weighted by band and has no multiplier code of its own here. JARTS sends the
 * operator's age, gives 2 or 3 points by continent and splits its multipliers between a country
 * table and call areas. The CallAreaMultipliers functions do the call-area work on whatever rules
 * object they are given, and the JARTS overrides only forward to them.
 */
#include "contest/definitions/MakrothenJARTS.h"

#include <cmath>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/Callsigns.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

QL_REGISTER_CONTEST_RULES(MakrothenRTTYContest);
QL_REGISTER_CONTEST_RULES(JARTSWWRTTYContest);

using namespace DefinitionSupport;

namespace {
const QList<quint64> kRttyBands{80, 40, 20, 15, 10};
const QString kFSK = QStringLiteral("FSK");
} // namespace

// ---- Call areas ------------------------------------------------------------------------------------

namespace CallAreaMultipliers {

bool isCallAreaCountry(const ContestRulesBase& rules, const TransientQso& qso)
{
    // These are the same four countries that JARTSWWRTTYContest::initialize hands to countryTable.
    // The two lists must stay alike, or a country could count both ways or not at all.
    static const QStringList countries{QStringLiteral("K"), QStringLiteral("JA"), QStringLiteral("VE"),
                                       QStringLiteral("VK")};
    const MultiplierInfoPtr info = rules.infoForQso(qso);
    return info && countries.contains(info->code);
}

QString code(const ContestRulesBase& rules, const TransientQso& qso, QLError* error)
{
    const QString& call = qso.receivedExchange.call();
    if (!isCallAreaCountry(rules, qso)) {
        if (error)
            *error = QLError::make(QStringLiteral("Unknown Other multiplier code for %1:").arg(call),
                                   QStringLiteral("The country of the call must be K JA VE or VK"), 1);
        return {};
    }
    // The record is used without a null test because isCallAreaCountry has just found one for this
    // same QSO. Country JA and area 7 give JA7.
    return rules.infoForQso(qso)->code + QString::number(Callsigns::callAreaForCall(call));
}

void update(ContestRulesBase& rules, const TransientQso& qso)
{
    // No error is asked for, since a call from another country is an ordinary case here and simply
    // adds nothing.
    const QString area = code(rules, qso, nullptr);
    const auto table = rules.otherMultipliers();
    if (area.isEmpty() || !table || table->contains(area))
        return;
    const MultiplierInfoPtr country = rules.infoForQso(qso);
    if (!country)
        return;
    // The country record is copied before its code is changed, so K itself stays K while the new
    // record becomes K1. Its other fields remain those of the country.
    auto record = std::make_shared<MultiplierInfo>(country->copy());
    record->code = area;
    rules.insertOtherMultiplier(std::move(record));
}

} // namespace CallAreaMultipliers

// ---- Makrothen -------------------------------------------------------------------------------------

void MakrothenRTTYContest::configureEventTemplates()
{
    setContestQsoModeNames({kFSK});
}

void MakrothenRTTYContest::initialize()
{
    ContestRulesBase::initialize();
    configureEventTemplates();
    setSentExchangeDescription(QStringLiteral("Call   Grid"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Grid});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Grid});
    setGridLocatorType(0);
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setContestBands(kRttyBands);
}

qint64 MakrothenRTTYContest::pointsForDistance(qint64 kilometres, quint64 band)
{
    // On 40 m the half point is dropped: 1001 km gives 1501.5 and so 1501 points. The same
    // distance gives 2002 on 80 m and 1001 on the other bands.
    if (band == 40)
        return qint64(std::floor(double(kilometres) * 1.5));
    if (band == 80)
        return kilometres * 2;
    return kilometres;
}

// The other station's place: its received square when that is a locator, else the guess; the
// own place: the QSO's sent square, else the station's location.
qint64 MakrothenRTTYContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const QString& sent = qso.sentExchange.grid();
    // Equal squares count as a fixed 100 km, since the measured distance would be next to nothing:
    // 200 points on 80 m, 150 on 40 m and 100 elsewhere. The squares are compared as text, and two
    // empty ones don't count as equal.
    if (!sent.isEmpty() && sent == qso.receivedExchange.grid())
        return pointsForDistance(100, qso.band());
    const std::optional<QLLocation> other = scoringLocation(qso);
    const std::optional<QLLocation> own = ownScoringLocation(qso);
    // Without both places there is no distance, and the QSO gets the same -1 as one that isn't
    // viable.
    if (!other || !own)
        return -1;
    // Metres become whole kilometres before the band factor is applied, so 1234.9 km on 80 m gives
    // 2468 points and not 2469.
    return pointsForDistance(qint64(other->arcLengthFromLocation(*own) / 1000.0), qso.band());
}

// ---- JARTS -------------------------------------------------------------------------------------------

void JARTSWWRTTYContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    // Called here so that the sent age is filled in from the start; a later reset works it out
    // again from the setting and the clock.
    reset();
    setSentExchangeDescription(QStringLiteral("Call   Report   Age"));
    setHasSentSerial(false);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setSentInfoTip(QStringLiteral("Age"));
    setReceivedInfoTip(QStringLiteral("Age"));
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setCountryMultipliers(countryTable(0, {QStringLiteral("JA"), QStringLiteral("K"), QStringLiteral("VE"),
                                           QStringLiteral("VK")}));
    // Starts empty: CallAreaMultipliers::update adds an area when it is first worked, and does
    // nothing if there is no table at all.
    setOtherMultipliers(std::make_shared<const RegionTable>());
    setContestQsoModeNames({kFSK});
    setContestBands(kRttyBands);
}

void JARTSWWRTTYContest::reset()
{
    const QVariant stored = UserDefaults::standard().value(QStringLiteral("SentExchangeBirthDate"));
    // The setting may hold a plain date, which is taken as midnight UTC, or a date with a time,
    // which is used as stored.
    const QDateTime birth = stored.typeId() == QMetaType::QDate ? QDateTime(stored.toDate(), QTime(0, 0), Qt::UTC)
                                                                : stored.toDateTime();
    if (!birth.isValid()) {
        setSentInfoString(QStringLiteral(""));
        return;
    }
    const double seconds = double(birth.secsTo(Clock::shared().now()));
    // The age is in whole years of 365.25 days, rounded down: 11000 days make 30.1 years and send
    // 30. A birth date in the future gives 0 instead of a negative age.
    const qint64 years = seconds <= 0 ? 0 : qint64(seconds / 86400.0 / 365.25);
    setSentInfoString(QString::number(years));
}

QString JARTSWWRTTYContest::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindAABirthyear");
}

bool JARTSWWRTTYContest::couldBeOtherMultiplier(const TransientQso& qso) const
{
    // The country test keeps calls from elsewhere away from the call-area code, where they would
    // only raise the unknown-code error.
    return ContestRulesBase::couldBeOtherMultiplier(qso) && CallAreaMultipliers::isCallAreaCountry(*this, qso);
}

QString JARTSWWRTTYContest::otherMultiplierCode(const TransientQso& qso, QLError* error) const
{
    return CallAreaMultipliers::code(*this, qso, error);
}

void JARTSWWRTTYContest::updateOtherMultipliers(const TransientQso& qso)
{
    CallAreaMultipliers::update(*this, qso);
}

// Emptied before the log replays its QSOs, so a deleted QSO's call area leaves the sheets.
void JARTSWWRTTYContest::resetOtherMultipliers()
{
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

qint64 JARTSWWRTTYContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Both continents must be known. Without this test a missing record would be dereferenced
    // below.
    if (!mine || !theirs)
        return -1;
    return mine->continent == theirs->continent ? 2 : 3;
}

void JARTSWWRTTYContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
