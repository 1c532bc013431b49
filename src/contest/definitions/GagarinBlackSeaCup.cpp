/*
 * Supplies the setup, multiplier and point rules of two contests. In each, initialize() runs the
 * base setup first and then puts its own fields, multiplier tables and per-band flags on top. GCDX
 * starts with an empty table of other multipliers, which grows by one record for each new call
 * handed to updateOtherMultipliers(). BlackSeaCup receives a single info text, and isHQ() sorts it
 * into zone, society or neither. The viability test, the zone and other multipliers and the info
 * kind all build on that answer, so a change to isHQ() reaches every one of them.
 */
#include "contest/definitions/GagarinBlackSeaCup.h"

#include <QDebug>

#include "contest/ContestEventFactory.h"
#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/IARUHFChampionship.h"
#include "contest/definitions/WorldwideSupport.h"
#include "model/Bands.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"
#include "platform/Clock.h"

QL_REGISTER_CONTEST_RULES(GCDX);
QL_REGISTER_CONTEST_RULES(BlackSeaCup);

using namespace DefinitionSupport;
using namespace WorldwideSupport;

// ---- Yuri Gagarin DX contest --------------------------------------------------------------------

void GCDX::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("CW")});
}

void GCDX::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   ITU Zone"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Zone});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Zone});
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setHasZoneMultipliers(true);
    // Starts as an empty table, not a null one: otherMultiplierCode() warns on a null table and
    // updateOtherMultipliers() adds nothing without one.
    setOtherMultipliers(std::make_shared<const RegionTable>());
    defineSpecialCallSuffix();
}

QString GCDX::specialCallSuffixForYear(int year)
{
    // Counts the years from 1961 without padding, so 1965 gives "4GC" and 2025 gives "64GC".
    return QString::number(year - 1961) + QStringLiteral("GC");
}

// Fixes the stored suffix once, during initialize(). The multiplier test does not read it but
// works out the suffix from the QSO.
void GCDX::defineSpecialCallSuffix()
{
    m_specialCallSuffix = specialCallSuffixForYear(Clock::shared().now().date().year());
}

QString GCDX::specialCallSuffixForQso(const TransientQso& qso) const
{
    // The year is taken in UTC. A QSO made at 23:30 UTC on 31 December still belongs to the old
    // year, even where the local calendar has already moved on.
    const QDateTime when = qso.timeStamp.isValid() ? qso.timeStamp : Clock::shared().now();
    return specialCallSuffixForYear(when.toUTC().date().year());
}

bool GCDX::couldBeOtherMultiplier(const TransientQso& qso) const
{
    // The comparison is case-sensitive, so the call has to be in upper case to match.
    return ContestRulesBase::couldBeOtherMultiplier(qso) &&
           qso.receivedExchange.call().endsWith(specialCallSuffixForQso(qso));
}

QString GCDX::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    if (!otherMultipliers()) {
        qWarning().noquote() << QStringLiteral("%1 called with no other multipliers dictionary").arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    return qso.receivedExchange.call();
}

// Adds the call as its own code and name, at most once: a call already in the table keeps its
// record. The suffix is not tested here; that is the work of couldBeOtherMultiplier().
void GCDX::updateOtherMultipliers(const TransientQso& qso)
{
    const QString& call = qso.receivedExchange.call();
    const auto table = otherMultipliers();
    if (call.isEmpty() || !table || table->contains(call))
        return;
    auto record = std::make_shared<MultiplierInfo>();
    record->code = call;
    record->name = call;
    insertOtherMultiplier(std::move(record));
}

void GCDX::resetOtherMultipliers()
{
    // Puts in a new empty table instead of clearing the old one. The tables are shared as const,
    // so whoever still holds the old one keeps its contents unchanged.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

// Picks a base of 2, 3 or 4 points by country and continent, then multiplies it by band: three
// times on 160m and 80m, twice on 40m. A station on the same continent is worth 3 * 3 = 9 on 80m,
// and one on another continent 4 * 2 = 8 on 40m. The result is -1, not 0, when the QSO is not
// viable or the relation is unknown.
qint64 GCDX::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    qint64 points = 4;
    switch (relationOf(*this, qso)) {
    case Relation::Unknown:
        return -1;
    case Relation::SameCountry:
        points = 2;
        break;
    case Relation::SameContinent:
        points = 3;
        break;
    case Relation::OtherContinent:
        break;
    }
    const QString band = Bands::bandNameForBand(qso.band());
    if (band == QLatin1String("160m") || band == QLatin1String("80m"))
        return points * 3;
    if (band == QLatin1String("40m"))
        return points * 2;
    return points;
}

// ---- Black Sea Cup ------------------------------------------------------------------------------

namespace {

// The codes must match the country table's codes exactly. The list is static, so the reference
// returned stays valid for the filter in initialize().
const QStringList& cupCountryCodes()
{
    static const QStringList codes{
        QStringLiteral("OE"), QStringLiteral("ZA"), QStringLiteral("EU"), QStringLiteral("LZ"), QStringLiteral("E7"),
        QStringLiteral("HA"), QStringLiteral("DL"), QStringLiteral("4L"), QStringLiteral("I"),  QStringLiteral("Z3"),
        QStringLiteral("ER"), QStringLiteral("SP"), QStringLiteral("UA"), QStringLiteral("YO"), QStringLiteral("OM"),
        QStringLiteral("S5"), QStringLiteral("TA"), QStringLiteral("UR"), QStringLiteral("9A"), QStringLiteral("4O"),
        QStringLiteral("OK"), QStringLiteral("HB"), QStringLiteral("YU")};
    return codes;
}

const int kItuZones = 90;

std::optional<QString> historyInfo(const QString& call, const QString& kind)
{
    // A missing history service gives the same nullopt as a missing entry, so callers need only
    // one test.
    const auto history = RulesServices::exchangeHistory();
    return history ? history->storedInfo(call, kind) : std::nullopt;
}

} // namespace

void BlackSeaCup::configureEvents()
{
    auto event = ContestEventFactory::createEvent(12, 0, 7, 1, 2, 86400, QStringLiteral("Mixed"), QStringLiteral("All"));
    setContestEventTemplate(event);
    setEventLimits(*this, 86400, 600);
}

void BlackSeaCup::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   ITU Zone/HQ Code/BSC Number"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("ITU Zone/HQ Code/BSC Number"));
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setHasZoneMultipliers(true);
    setCountryListId(1);
    const QStringList& cup = cupCountryCodes();
    // Keeps just the cup's countries from country list 1, the list selected above. Both the region
    // multipliers and the 10-point rule look countries up in this table.
    setRegionMultipliers(
        countryTable(1, {}, [&cup](const MultiplierInfo& info) { return cup.contains(info.code); }));
    if (const auto societies = RulesServices::iaruSocieties()) {
        const auto table = societies->iaruSocieties();
        // The rules take their own copy of the society table, and a missing one becomes an empty
        // table. isHQ() does not use this copy but asks the service again.
        setOtherMultipliers(std::make_shared<const RegionTable>(table ? *table : RegionTable()));
        setOtherMultiplierCodeForAlternateCode(societies->iaruSocietiesAlternateCodes());
    } else {
        setOtherMultipliers(std::make_shared<const RegionTable>());
    }
}

// The station sends the ITU zone of the call the log has now.
void BlackSeaCup::configureForStation()
{
    // With no own call, or no country information for it, the sent zone is "0".
    const MultiplierInfoPtr own = ownCall().isEmpty() ? nullptr : myInfo();
    setSentInfoString(own ? QString::number(own->ituZone) : QStringLiteral("0"));
}

bool BlackSeaCup::infoIsBSMember(const QString& info)
{
    return info.startsWith(QLatin1String("BS"));
}

QString BlackSeaCup::p_countryCode(const QString& call) const
{
    const MultiplierInfoPtr info = infoForCall(call);
    return info ? info->code : QString();
}

bool BlackSeaCup::callIsBlackSeaCupCountry(const QString& call) const
{
    const auto table = regionMultipliers();
    const QString code = p_countryCode(call);
    return table && !code.isEmpty() && table->contains(code);
}

// Returns an InfoClass, not a truth value: Society is 0, so the result has to be compared by name.
// The tests run in order and the first match wins. A leading number of 1 or more means Zone, with
// no upper limit here: "95" is a Zone that maybeViable() then refuses.
int BlackSeaCup::isHQ(const QString& call, const QString& info) const
{
    if (leadingNumber(info) >= 1)
        return Zone;
    const auto source = RulesServices::iaruSocieties();
    const auto table = source ? source->iaruSocieties() : nullptr;
    const auto alternates = source ? source->iaruSocietiesAlternateCodes() : nullptr;
    if ((table && table->contains(info)) || (alternates && alternates->contains(info)))
        return Society;
    const QString country = p_countryCode(call);
    // Some societies are listed under a code joined to their country: info "ABC" from a station in
    // DL is looked up as "ABC-DL".
    if (table && !country.isEmpty() && table->contains(info + QLatin1Char('-') + country))
        return Society;
    return Callsigns::isIARU(call) ? HeadquartersCall : Other;
}

// Accepts an empty info, a club number, a known society, or digits alone from 1 to kItuZones: "28"
// passes, "91" is refused. A headquarters call does not help by itself; its info must still be one
// of these.
bool BlackSeaCup::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    const QString& info = qso.receivedExchange.info();
    if (info.isEmpty() || infoIsBSMember(info) || isHQ(qso.receivedExchange.call(), info) == Society)
        return true;
    if (isAllDigits(info) && leadingNumber(info) >= 1 && leadingNumber(info) <= kItuZones)
        return true;
    return refuse(error, QStringLiteral("Illegal info value:"),
                  QStringLiteral("The info field value %1 is not a BSCC code, an HQ code, or an ITU zone.").arg(info));
}

bool BlackSeaCup::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return callIsBlackSeaCupCountry(qso.receivedExchange.call());
}

QString BlackSeaCup::regionMultiplierCode(const TransientQso& qso, QLError*) const
{
    const auto table = regionMultipliers();
    // Going through the table, and not straight from the country code, leaves the code empty for a
    // country outside the cup.
    const MultiplierInfoPtr record = table ? table->value(p_countryCode(qso.receivedExchange.call())) : nullptr;
    return record ? record->code : QString();
}

// An empty info names nothing: neither a society nor a zone.
bool BlackSeaCup::couldBeOtherMultiplier(const TransientQso& qso) const
{
    const QString& info = qso.receivedExchange.info();
    if (!ContestRulesBase::couldBeOtherMultiplier(qso) || info.isEmpty())
        return false;
    // Whatever is not a zone qualifies, including text that isHQ() classes as Other; it is
    // maybeViable() that refuses such text.
    return infoIsBSMember(info) || isHQ(qso.receivedExchange.call(), info) != Zone;
}

QString BlackSeaCup::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    return qso.receivedExchange.info();
}

// The Other multiplier, the received info, is keyed as a society's: once for each country.
void BlackSeaCup::makeMultiplierKey(int kind, const TransientQso& qso, const QString& code, quint64 band,
                                    const QString& mode, RulesKey& key) const
{
    if (kind != 2)
        return ContestRulesBase::makeMultiplierKey(kind, qso, code, band, mode, key);
    key.share(IaruSocietySupport::societyKeyPerCountry(*this, qso, code, band, mode));
}

bool BlackSeaCup::couldBeZoneMultiplier(const TransientQso& qso) const
{
    // Tests for a zone by excluding the other multiplier, so one info does not count as both. Info
    // "28" is a Zone, which makes the other test false and this one true.
    return ContestRulesBase::couldBeZoneMultiplier(qso) && !qso.receivedExchange.info().isEmpty() &&
           !couldBeOtherMultiplier(qso);
}

QString BlackSeaCup::zoneMultiplierCode(const TransientQso& qso, QLError*) const
{
    // Converting to a number and back drops leading zeros, so "08" and "8" count as the same zone.
    return QString::number(leadingNumber(qso.receivedExchange.info()));
}

// The club test comes first because isHQ() has no class for club members. For a headquarters call
// with an unrecognised info, the exchange history decides, society before zone; without a stored
// entry the kind stays empty.
QString BlackSeaCup::infoKind(const TransientQso& qso) const
{
    const QString& info = qso.receivedExchange.info();
    if (infoIsBSMember(info))
        return QStringLiteral("InfoKindBlackSeaClubID");
    const QString& call = qso.receivedExchange.call();
    switch (isHQ(call, info)) {
    case Society:
        return QStringLiteral("InfoKindIARUSociety");
    case Zone:
        return QStringLiteral("InfoKindITUZone");
    case HeadquartersCall:
        if (historyInfo(call, QStringLiteral("InfoKindIARUSociety")))
            return QStringLiteral("InfoKindIARUSociety");
        if (historyInfo(call, QStringLiteral("InfoKindITUZone")))
            return QStringLiteral("InfoKindITUZone");
        return {};
    default:
        return {};
    }
}

QHash<int, QString> BlackSeaCup::guessesForQso(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    QString guess;
    // The first kind with a stored entry ends the search. If that entry is empty, the guess is
    // made from the call below.
    for (const char* kind : {"InfoKindBlackSeaClubID", "InfoKindIARUSociety", "InfoKindITUZone"}) {
        if (const auto stored = historyInfo(call, QString::fromLatin1(kind))) {
            guess = *stored;
            break;
        }
    }
    if (guess.isEmpty()) {
        if (call.contains(QLatin1String("NU1AW"))) {
            guess = QStringLiteral("IARU");
        } else if (call.contains(QLatin1String("W1AW"))) {
            guess = QStringLiteral("ARRL");
        } else if (Callsigns::isIARU(call)) {
            const auto countries = RulesServices::countries();
            // The society lookup needs a DXCC code, so the country comes from list 0 and not from
            // the contest's own list 1.
            const MultiplierInfoPtr dxcc = countries ? countries->infoForCall(call, 0) : nullptr;
            const auto source = RulesServices::iaruSocieties();
            if (dxcc && source)
                guess = ambiguousSocietyCode(source->iaruSocietyCodeForDxccCode(dxcc->code));
        } else if (const MultiplierInfoPtr info = infoForCall(call)) {
            guess = QString::number(info->ituZone);
        }
    }
    // The Info entry is present even when nothing could be guessed.
    return {{EntryField::Info, guess.isNull() ? QStringLiteral("") : guess}};
}

// The order decides the points: club members and cup countries earn 10 even from our own zone.
// After that the same zone gives 1, the same continent 3 and the rest 5, so zones 28 and 29 within
// one continent give 3. Both zones come from the country information of the calls, not from the
// received info, and a side without such information counts as zone 0.
qint64 BlackSeaCup::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    if (infoIsBSMember(qso.receivedExchange.info()))
        return 10;
    if (callIsBlackSeaCupCountry(qso.receivedExchange.call()))
        return 10;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    const quint64 myZone = mine ? mine->ituZone : 0;
    const quint64 theirZone = theirs ? theirs->ituZone : 0;
    if (myZone == theirZone)
        return 1;
    if (mine && theirs && mine->continent == theirs->continent)
        return 3;
    return 5;
}

void BlackSeaCup::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
