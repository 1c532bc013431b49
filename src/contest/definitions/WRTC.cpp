/*
 * Scores several years of one championship in which the received info is either an ITU zone or a
 * society code. Everything else hangs on that choice: the kind of multiplier, the exchange guess,
 * whether the QSO is viable and, in 2014, some of the points. The 2014 and 2018 rules look the
 * code up in a society table copied at initialisation. The 2022 rules start with an empty table,
 * take any info that is not a number as a society, and hand each one worked to
 * recordWorkedSociety(). Each initialize() runs the base first and then configureChampionship()
 * for the settings the years share.
 */
#include "contest/definitions/WRTC.h"

#include <QDebug>

#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/RulesText.h"
#include "contest/definitions/IARUHFChampionship.h"
#include "contest/definitions/WorldwideSupport.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(WRTC2014);
QL_REGISTER_CONTEST_RULES(WRTC2018);
QL_REGISTER_CONTEST_RULES(WRTC2022);
QL_REGISTER_CONTEST_RULES(WRTC2026);

using namespace DefinitionSupport;
using namespace IaruSocietySupport;

namespace {

const QString kSocietyKind = QStringLiteral("InfoKindIARUSociety");
const QString kZoneKind = QStringLiteral("InfoKindITUZone");
constexpr quint64 kItuZones = 90;

// Gives no value both when there is no history service and when the service has nothing for the
// call and kind.
std::optional<QString> history(const QString& call, const QString& kind)
{
    const auto h = RulesServices::exchangeHistory();
    return h ? h->storedInfo(call, kind) : std::nullopt;
}

// A stored but empty info also counts here, whereas historyGuess() passes over it.
bool hasHistory(const QString& call, const QString& kind)
{
    return history(call, kind).has_value();
}

// The zone the info names when it is a whole number from 1 to 90, else 0 ("14X" names none).
quint64 infoZone(const QString& info)
{
    if (!ContestRulesBase::isAllDigits(info))
        return 0;
    // The range test keeps numbers such as 0 or 91 from being taken as zones.
    const qint64 value = RulesText::intValue(info);
    return value >= 1 && quint64(value) <= kItuZones ? quint64(value) : 0;
}

// Returns an empty code for an unknown call; the society lookups test for that before they build a
// key from it.
QString countryCode(const ContestRulesBase& rules, const QString& call)
{
    const MultiplierInfoPtr info = rules.infoForCall(call);
    return info ? info->code : QString();
}

} // namespace

// ---- Shared ---------------------------------------------------------------------------------

PracticeExchangeGenerator* WRTC::practiceGenerator() const
{
    return m_generator.get(const_cast<WRTC*>(this));
}

// Settings common to the years. The one list number goes to both the country list and the
// multiplier table, so that the two agree: 2014 passes 0, 2018 and 2022 pass 1. The sent field is
// a zone, but the received one is a free info because it may also hold a society.
void WRTC::configureChampionship(int countryListId)
{
    setContestBands({80, 40, 20, 15, 10});
    setSentExchangeDescription(QStringLiteral("Call   Report   ITU Zone"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Zone});
    setCountryListId(countryListId);
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("ITU Zone/IARU Society"));
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    // Multipliers ignore the mode although QSOs do not: the same station on 20 m in CW and SSB is
    // two QSOs but brings its multiplier once.
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setCountryMultipliers(countryTable(countryListId));
}

// Finds the zone and continent on which the points rest. A valid zone in the info comes before the
// country's own zone, so a station that sends a zone away from its country's usual one is scored
// by what it sent. With neither, the zone is 0 and the continent may be empty. Both pointers must
// be valid.
void WRTC::scoringZoneAndContinent(const TransientQso& qso, quint64* zone, QString* continent) const
{
    const MultiplierInfoPtr country = infoForQso(qso);
    quint64 z = infoZone(qso.receivedExchange.info());
    if (z == 0)
        z = country ? country->ituZone : 0;
    const auto countries = RulesServices::countries();
    QString c = countries ? countries->continentForItuZone(z) : QString();
    // When the zone does not settle the continent, the country of the call does.
    if (c.isEmpty() || c == QLatin1String("IndefiniteContinent"))
        c = country ? country->continent : QString();
    *zone = z;
    *continent = c;
}

// A stored society comes before a stored zone, and empty entries are passed over. The result is
// empty when the history has nothing to offer.
QString WRTC::historyGuess(const QString& call)
{
    if (const auto society = history(call, kSocietyKind); society && !society->isEmpty())
        return *society;
    if (const auto zone = history(call, kZoneKind); zone && !zone->isEmpty())
        return *zone;
    return {};
}

// ---- 2014 -----------------------------------------------------------------------------------

void WRTC2014::configureEvents()
{
    WorldwideSupport::setEventDuration(*this, 86400);
}

void WRTC2014::initialize()
{
    WRTC::initialize();
    configureEvents();
    configureChampionship(0);
    const auto table = societies();
    // The table is copied, and an empty one stands in when there are no societies, so that
    // isSociety() always has a table to search.
    setOtherMultipliers(std::make_shared<const RegionTable>(table ? *table : RegionTable()));
}

// The call plays no part in 2014; the info alone must match a table entry exactly.
bool WRTC2014::isSociety(const QString&, const QString& info) const
{
    const auto table = otherMultipliers();
    return table && !info.isEmpty() && table->contains(info);
}

bool WRTC2014::couldBeOtherMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeOtherMultiplier(qso) &&
           isSociety(qso.receivedExchange.call(), qso.receivedExchange.info());
}

// A QSO that names a society counts for the society, not for the country as well.
bool WRTC2014::couldBeCountryMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeCountryMultiplier(qso) && societyCodeForQso(qso).isEmpty();
}

// The info received comes first, then the history: a call with a stored society is shown as a
// society even before its info is entered.
QString WRTC2014::infoKind(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    if (isSociety(call, qso.receivedExchange.info()) || hasHistory(call, kSocietyKind))
        return kSocietyKind;
    return kZoneKind;
}

bool WRTC2014::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    const QString& info = qso.receivedExchange.info();
    // An empty info is let through here, so a QSO can be judged before its exchange is complete.
    // "14" passes as a zone, while "14X" passes only if the table has it as a society.
    if (info.isEmpty() || isSociety(qso.receivedExchange.call(), info) || infoZone(info) != 0)
        return true;
    return refuse(error, QStringLiteral("Illegal info value:"),
                  QStringLiteral("The info field value %1 is not either an ITU zone or an ITU society code.")
                      .arg(info));
}

// The first match decides: a society gives 2, zone 8 gives 2, the rest of North America 3 and
// everything else 5. A QSO whose continent cannot be found also gets 5.
qint64 WRTC2014::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    if (isSociety(qso.receivedExchange.call(), qso.receivedExchange.info()))
        return 2;
    quint64 zone = 0;
    QString continent;
    scoringZoneAndContinent(qso, &zone, &continent);
    // Has to come before the continent test, which would give 3 to a zone in North America.
    if (zone == 8)
        return 2;
    return continent == QLatin1String("NA") ? 3 : 5;
}

// ---- 2018 -----------------------------------------------------------------------------------

void WRTC2018::configureEvents()
{
    WorldwideSupport::setEventDuration(*this, 86400);
}

void WRTC2018::initialize()
{
    WRTC::initialize();
    configureEvents();
    setSentInfoTip(QStringLiteral("ITU Zone"));
    setSentInfoKind(kZoneKind);
    // The zone sent is preset, unlike in 2014.
    setSentInfoString(QStringLiteral("28"));
    configureChampionship(1);
    const auto table = societies();
    setOtherMultipliers(std::make_shared<const RegionTable>(table ? *table : RegionTable()));
    setOtherMultiplierCodeForAlternateCode(alternateCodes());
}

// Resolves the info to a key of the society table, trying the plain code, then an alternate
// spelling, then the code joined with the country of the call. For "ABC" from a DL station the
// last attempt is "ABC-DL". Empty and all-digit infos name no society, and neither does a code
// that fails all three attempts.
QString WRTC2018::societyCode(const QString& call, const QString& info) const
{
    if (info.isEmpty() || isAllDigits(info))
        return {};
    const auto table = otherMultipliers();
    if (!table)
        return {};
    if (table->contains(info))
        return info;
    if (const auto alternates = otherMultiplierCodeForAlternateCode()) {
        const auto it = alternates->constFind(info);
        // The alternate code counts only if the code it leads to is in the table; otherwise the
        // search goes on with the country form.
        if (it != alternates->cend() && table->contains(*it))
            return *it;
    }
    const QString country = countryCode(*this, call);
    if (!country.isEmpty()) {
        const QString key = info + QLatin1Char('-') + country;
        if (table->contains(key))
            return key;
    }
    return {};
}

// Sorts a QSO into one of four classes by its info, and looks at the call only when the info says
// nothing. Only the lower bound of the zone is tested here: "95" is classed as a zone, though
// maybeViable() refuses it.
int WRTC2018::isSociety(const QString& call, const QString& info) const
{
    if (RulesText::intValue(info) >= 1)
        return Zone;
    if (!societyCode(call, info).isEmpty())
        return Society;
    return Callsigns::isIARU(call) ? HeadquartersCall : Other;
}

// Lets through more than known societies on purpose of the next step: a code that is not in the
// table reaches otherMultiplierCode(), which can then report it.
bool WRTC2018::couldBeOtherMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeOtherMultiplier(qso) &&
           isSociety(qso.receivedExchange.call(), qso.receivedExchange.info()) != Zone;
}

// Only a recognised society rules out the country. A headquarters call whose info is still missing
// can count for its country.
bool WRTC2018::couldBeCountryMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeCountryMultiplier(qso) &&
           isSociety(qso.receivedExchange.call(), qso.receivedExchange.info()) != Society;
}

QString WRTC2018::otherMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const auto table = otherMultipliers();
    if (!table) {
        qWarning().noquote() << QStringLiteral("%1 called with no other multipliers dictionary")
                                    .arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    // A suspect QSO yields no code and no error.
    if (qso.isSuspectQso())
        return {};
    const QString& info = qso.receivedExchange.info();
    const QString code = societyCode(qso.receivedExchange.call(), info);
    // The entry's own code is preferred; the lookup key stands in when the entry has none.
    if (const MultiplierInfoPtr entry = code.isEmpty() ? nullptr : table->value(code))
        return entry->code.isNull() ? code : entry->code;
    refuse(error, QStringLiteral("Unknown Other multiplier code %1:").arg(info),
           QStringLiteral("The code is not a valid code in the list of Other multipliers. Use option-esc in the "
                          "Info field to see the valid codes."),
           1);
    return {};
}

void WRTC2018::makeMultiplierKey(int kind, const TransientQso& qso, const QString& code, quint64 band,
                                 const QString& mode, RulesKey& key) const
{
    // Only kind 2 gets a key from societyKeyPerCountry(); the other kinds keep the base class's
    // key.
    if (kind != 2)
        return WRTC::makeMultiplierKey(kind, qso, code, band, mode, key);
    key.share(societyKeyPerCountry(*this, qso, code, band, mode));
}

QString WRTC2018::infoKind(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    switch (isSociety(call, qso.receivedExchange.info())) {
    case Society:
        return kSocietyKind;
    case Zone:
        return kZoneKind;
    // The call is a headquarters station but its info does not say which kind it holds, so the
    // history decides, with society before zone. Without any history the kind stays empty.
    case HeadquartersCall:
        if (hasHistory(call, kSocietyKind))
            return kSocietyKind;
        if (hasHistory(call, kZoneKind))
            return kZoneKind;
        return {};
    default:
        return {};
    }
}

bool WRTC2018::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    const QString& info = qso.receivedExchange.info();
    // Uses infoZone() rather than isSociety(), so a number must lie between 1 and 90 to be
    // accepted. An empty info passes here too.
    if (info.isEmpty() || infoZone(info) != 0 || !societyCode(qso.receivedExchange.call(), info).isEmpty())
        return true;
    return refuse(error, QStringLiteral("Illegal info value:"),
                  QStringLiteral("The info field value %1 is not either an ITU zone or an ITU society code.")
                      .arg(info));
}

// Guesses the info in falling order of trust: the stored exchange, the society known from the
// call, then the ITU zone of the country.
QHash<int, QString> WRTC2018::guessesForQso(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    QString guess = historyGuess(call);
    if (guess.isEmpty()) {
        // Matching part of the call also covers forms with a prefix or suffix, such as W1AW/4.
        if (call.contains(QLatin1String("NU1AW"))) {
            guess = QStringLiteral("IARU");
        } else if (call.contains(QLatin1String("W1AW"))) {
            guess = QStringLiteral("ARRL");
        } else if (Callsigns::isIARU(call)) {
            const auto countries = RulesServices::countries();
            // List 0 is used here although the contest runs on list 1, because the society is
            // looked up by DXCC code.
            const MultiplierInfoPtr dxcc = countries ? countries->infoForCall(call, 0) : nullptr;
            guess = ambiguousSocietyCode(dxcc ? societyCodeForDxccCode(dxcc->code) : QString());
        }
    }
    if (guess.isEmpty()) {
        if (const MultiplierInfoPtr info = infoForCall(call))
            guess = QString::number(info->ituZone);
    }
    // The guess handed out is never a null string, even when nothing was found.
    return {{EntryField::Info, guess.isNull() ? QStringLiteral("") : guess}};
}

qint64 WRTC2018::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    quint64 zone = 0;
    QString continent;
    scoringZoneAndContinent(qso, &zone, &continent);
    // Only Europe gives 2; an unknown continent gets 5 like the rest.
    return continent == QLatin1String("EU") ? 2 : 5;
}

// ---- 2022 and 2026 --------------------------------------------------------------------------

void WRTC2022::configureEvent()
{
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
    WorldwideSupport::setEventDuration(*this, 86400);
}

void WRTC2022::initialize()
{
    WRTC::initialize();
    configureEvent();
    setSentInfoTip(QStringLiteral("ITU Zone"));
    setSentInfoKind(kZoneKind);
    setSentInfoString(QStringLiteral("28"));
    configureChampionship(1);
    // Starts empty, as the societies are added while QSOs are worked.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

// More generous than the 2018 lookup: after the table, the alternates and the country form, the
// info itself is returned. An unlisted "XYZ" is therefore a society named "XYZ", while "28" and an
// empty info give nothing. The multiplier tests, infoKind() and the recorded societies all depend
// on this one answer.
QString WRTC2022::societyCodeForCall(const QString& call, const QString& info) const
{
    // The empty info names nothing, as a society QSO needs an info.
    if (info.isEmpty() || isAllDigits(info))
        return {};
    const auto table = societies();
    if (table && table->contains(info))
        return info;
    if (const auto alternates = alternateCodes()) {
        const auto it = alternates->constFind(info);
        // The alternate's target is taken as it stands, without asking whether the society table
        // holds it.
        if (it != alternates->cend())
            return *it;
    }
    const QString country = countryCode(*this, call);
    if (table && !country.isEmpty()) {
        const QString key = info + QLatin1Char('-') + country;
        if (table->contains(key))
            return key;
    }
    return info;
}

bool WRTC2022::couldBeOtherMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeOtherMultiplier(qso) &&
           !societyCodeForCall(qso.receivedExchange.call(), qso.receivedExchange.info()).isEmpty();
}

// The opposite of the society test above, so no QSO can count as both. An empty or all-digit info
// leaves the country as the candidate.
bool WRTC2022::couldBeCountryMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeCountryMultiplier(qso) &&
           societyCodeForCall(qso.receivedExchange.call(), qso.receivedExchange.info()).isEmpty();
}

// Drops the societies recorded so far and returns to the empty table of initialize(), so that a
// new count does not start with those of the last one.
void WRTC2022::resetOtherMultipliers()
{
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

// Never sets an error, because any text that is not a number is accepted as a code.
QString WRTC2022::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    return societyCodeForCall(qso.receivedExchange.call(), qso.receivedExchange.info());
}

void WRTC2022::updateOtherMultipliers(const TransientQso& qso)
{
    recordWorkedSociety(*this, qso, otherMultiplierCode(qso));
}

// Goes by the info alone, without the history used in the earlier years; an empty info is shown as
// a zone.
QString WRTC2022::infoKind(const TransientQso& qso) const
{
    return societyCodeForCall(qso.receivedExchange.call(), qso.receivedExchange.info()).isEmpty() ? kZoneKind
                                                                                                   : kSocietyKind;
}

// Has no special cases for headquarters calls: without a stored exchange, the guess is the zone of
// the country.
QHash<int, QString> WRTC2022::guessesForQso(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    QString guess = historyGuess(call);
    if (guess.isEmpty()) {
        if (const MultiplierInfoPtr info = infoForCall(call))
            guess = QString::number(info->ituZone);
    }
    return {{EntryField::Info, guess.isNull() ? QStringLiteral("") : guess}};
}

qint64 WRTC2022::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    quint64 zone = 0;
    QString continent;
    scoringZoneAndContinent(qso, &zone, &continent);
    // Adds one point for every mode but CW, and only when pointsFollowTheMode() says so. Europe
    // then gives 2 in CW and 3 in SSB, other continents 5 and 6.
    const qint64 phone = pointsFollowTheMode() && qso.mode() != QLatin1String("CW") ? 1 : 0;
    return (continent == QLatin1String("EU") ? 2 : 5) + phone;
}
