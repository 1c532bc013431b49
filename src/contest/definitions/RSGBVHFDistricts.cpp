/*
 * Sets up VHF contests whose exchange adds a UK district code to report, serial and grid. There
 * are two families, M1 and M3, which differ in how QSOs and multipliers are counted but share the
 * exchange, district tests and log line. That shared part sits in static functions of
 * RSGBM1ContestBase that take any ContestRulesBase, and the members of both families forward to
 * them with themselves as the argument. The concrete contests then add a band, a duration and
 * modes.
 */
#include "contest/definitions/RSGBVHFDistricts.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/RSGBUKAC.h"
#include "contest/regions/Multipliers.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGBM1ContestBase);
QL_REGISTER_CONTEST_RULES(RSGBM3ContestBase);
QL_REGISTER_CONTEST_RULES(RSGB4mCWContest);
QL_REGISTER_CONTEST_RULES(RSGB2mMayContest);
QL_REGISTER_CONTEST_RULES(RSGB4mTrophyContest);
QL_REGISTER_CONTEST_RULES(RSGBVHFLP2m);
QL_REGISTER_CONTEST_RULES(RSGBVHFLP70cm);
QL_REGISTER_CONTEST_RULES(RSGB6mAprilContest);
QL_REGISTER_CONTEST_RULES(RSGB6mAFSContest);

using namespace DefinitionSupport;

namespace {
const QString kInfoKindUK = QStringLiteral("InfoKindUK");
const QString kInfoKindDashDash = QStringLiteral("InfoKindDashDash");
// What a line shows for an empty sent district, so that the columns after it stay in place.
const QString kNoSentDistrict = QStringLiteral("--");

std::shared_ptr<const RegionTable> districtTable()
{
    // Builds a shared pointer that owns nothing: it points at the table but has no control block,
    // so dropping the last copy does not delete it. The table therefore has to outlive the rules
    // that hold this pointer.
    return std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &Multipliers::unitedKingdomDistrictCodes());
}

std::shared_ptr<const AlternateCodeMap> districtAlternates()
{
    // Non-owning in the same way as districtTable().
    return std::shared_ptr<const AlternateCodeMap>(std::shared_ptr<void>(),
                                                   &Multipliers::unitedKingdomDistrictAlternateCodes());
}

// Common to both families. The duration is applied to the event template already in the rules, so
// the base class must be initialized before this runs.
void configureContestOf(ContestRulesBase& rules, quint64 band, double duration, const QStringList& modes)
{
    rules.setContestBands({band});
    RSGBUKAC::setEventDuration(rules, duration);
    rules.setContestQsoModeNames(modes);
}
} // namespace

// ---- Shared ------------------------------------------------------------------------------

void RSGBM1ContestBase::configureDistrictExchange(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial   6-character Grid   District Code"));
    rules.setHasSentSerial(true);
    rules.setActiveSentExchangeFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Grid, EntryField::Info});
    rules.setSentInfoTip(QStringLiteral("District Code"));
    rules.setReceivedInfoTip(QStringLiteral("District Code"));
    // The kind of the sent district is fixed once here, whereas the received one is chosen for
    // each QSO by districtInfoKind().
    rules.setSentInfoKind(kInfoKindUK);
    rules.setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                      EntryField::Serial, EntryField::Grid, EntryField::Info});
    // Countries and districts are both installed as multipliers. The alternate codes go with the
    // district table, so a district can also be recognized by another spelling.
    rules.setCountryMultipliers(countryTable(0));
    rules.setRegionMultipliers(districtTable());
    rules.setRegionMultiplierCodeForAlternateCode(districtAlternates());
}

bool RSGBM1ContestBase::isUnitedKingdom(const ContestRulesBase& rules, const QString& call)
{
    const MultiplierInfoPtr info = rules.infoForCall(call);
    // A call that cannot be resolved counts as not UK, and the pointer is tested before its code
    // is read.
    return info && RSGBUKAC::unitedKingdomCodes().contains(info->code);
}

QString RSGBM1ContestBase::districtInfoKind(const ContestRulesBase& rules, const TransientQso& qso)
{
    // The worked call decides, not the text that was entered, so the kind is known before a
    // district has been typed.
    return isUnitedKingdom(rules, qso.receivedExchange.call()) ? kInfoKindUK : kInfoKindDashDash;
}

bool RSGBM1ContestBase::couldBeDistrict(const ContestRulesBase& rules, const TransientQso& qso)
{
    const QString& info = qso.receivedExchange.info();
    // A listed code or alternate is accepted whatever the call is, so a known district counts even
    // if the call does not resolve to the UK.
    if (Multipliers::unitedKingdomDistrictCodes().contains(info)
        || Multipliers::unitedKingdomDistrictAlternateCodes().contains(info))
        return true;
    // A UK station sends a district: one that is not in the list is a multiplier without a
    // code, which marks the QSO for checking rather than letting it pass unseen.
    return isUnitedKingdom(rules, qso.receivedExchange.call());
}

void RSGBM1ContestBase::appendDistrictLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso)
{
    rules.appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    const QLatin1Char blank(' ');
    appendColumn(text, s.report(), 3);
    text += blank;
    // Width 0 adds no padding, so a serial takes as many columns as it has digits, with a minimum
    // of three.
    RSGBUKAC::appendSerialColumn(text, s.serial(), 0);
    text += blank;
    appendColumn(text, s.grid(), 6);
    text += blank;
    if (isBlankField(s.info()))
        text += kNoSentDistrict;
    else
        appendColumn(text, s.info(), -1);
    text += blank;
    appendColumn(text, r.call(), 13);
    text += blank;
    appendColumn(text, r.report(), 3);
    text += blank;
    RSGBUKAC::appendSerialColumn(text, r.serial(), 0);
    text += blank;
    appendColumn(text, r.grid(), 6);
    text += blank;
    // Any received text with a dash is written as two blanks, the width of a two-letter code, so
    // the dashes entered for a station without a district do not show up in the log line.
    if (r.info().contains(QLatin1Char('-')))
        text += QLatin1String("  ");
    else
        appendColumn(text, r.info(), -1);
    text += QLatin1Char('\n');
}

// ---- M1: countries and districts once --------------------------------------------------------

void RSGBM1ContestBase::initialize()
{
    ContestRulesBase::initialize();
    configureDistrictExchange(*this);
    setQsosArePerMode(false);
    setMultipliersArePerMode(false);
}

void RSGBM1ContestBase::configureContest(quint64 band, double duration, const QStringList& modes)
{
    configureContestOf(*this, band, duration, modes);
}

bool RSGBM1ContestBase::isUnitedKingdom(const QString& call) const
{
    // Picks the static overload with two arguments, so this is not a call to itself.
    return isUnitedKingdom(*this, call);
}

QString RSGBM1ContestBase::infoKind(const TransientQso& qso) const
{
    return districtInfoKind(*this, qso);
}

bool RSGBM1ContestBase::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return couldBeDistrict(*this, qso);
}

qint64 RSGBM1ContestBase::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGBM1ContestBase::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendDistrictLine(*this, text, qso);
}

void RSGB4mCWContest::initialize()
{
    RSGBM1ContestBase::initialize();
    // 3600 seconds is one hour.
    configureContest(4, 3600, {QStringLiteral("CW")});
}

void RSGB2mMayContest::initialize()
{
    RSGBM1ContestBase::initialize();
    // 86400 seconds is 24 hours, with the same five modes as the activity contests.
    configureContest(2, 86400, RSGBUKAC::allModes());
}

void RSGB4mTrophyContest::initialize()
{
    RSGBM1ContestBase::initialize();
    // 21600 seconds is six hours.
    configureContest(4, 21600, RSGBUKAC::allModes());
}

// ---- M3: countries, districts and squares per band ------------------------------------------

void RSGBM3ContestBase::initialize()
{
    // Starts from ContestRulesBase and not from M1, so the per-mode settings made there do not
    // apply; just the exchange is borrowed.
    ContestRulesBase::initialize();
    RSGBM1ContestBase::configureDistrictExchange(*this);
    // These three settings are what separates M3 from M1: QSOs are told apart by digital mode,
    // multipliers count per band, and locators become multipliers too.
    setQsosArePerDigitalMode(true);
    setMultipliersArePerBand(true);
    setHasLocatorMultipliers(true);
}

void RSGBM3ContestBase::configureContest(quint64 band, double duration, const QStringList& modes)
{
    configureContestOf(*this, band, duration, modes);
}

bool RSGBM3ContestBase::isUnitedKingdom(const QString& call) const
{
    return RSGBM1ContestBase::isUnitedKingdom(*this, call);
}

QString RSGBM3ContestBase::infoKind(const TransientQso& qso) const
{
    return RSGBM1ContestBase::districtInfoKind(*this, qso);
}

bool RSGBM3ContestBase::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return RSGBM1ContestBase::couldBeDistrict(*this, qso);
}

qint64 RSGBM3ContestBase::qsoPoints(const TransientQso& qso) const
{
    return oneQsoPointPerKilometer(qso);
}

void RSGBM3ContestBase::appendCabrillo(QString& text, const TransientQso& qso) const
{
    RSGBM1ContestBase::appendDistrictLine(*this, text, qso);
}

void RSGBVHFLP2m::initialize()
{
    RSGBM3ContestBase::initialize();
    // Must follow the base initialize(), since it changes the template and modes that are in place
    // by then.
    configureEvents();
    setContestBands({2});
}

void RSGBVHFLP2m::configureEvents()
{
    // 14400 seconds is four hours.
    RSGBUKAC::setEventDuration(*this, 14400);
    setContestQsoModeNames(RSGBUKAC::allModes());
}

void RSGBVHFLP70cm::initialize()
{
    RSGBM3ContestBase::initialize();
    configureEvents();
    setContestBands({70});
}

void RSGBVHFLP70cm::configureEvents()
{
    // The 70 cm contest repeats the 2 m values but holds its own copy, so a change to one leaves
    // the other as it is.
    RSGBUKAC::setEventDuration(*this, 14400);
    setContestQsoModeNames(RSGBUKAC::allModes());
}

void RSGB6mAprilContest::initialize()
{
    RSGBM3ContestBase::initialize();
    // 10800 seconds is three hours.
    configureContest(6, 10800, RSGBUKAC::allModes());
}

void RSGB6mAFSContest::initialize()
{
    RSGBM3ContestBase::initialize();
    // Differs from the April contest in duration alone: 14400 seconds, or four hours, against
    // three.
    configureContest(6, 14400, RSGBUKAC::allModes());
}
