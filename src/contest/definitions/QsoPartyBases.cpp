/*
 * Supplies the defaults and QSO checks that state QSO parties share, for stations inside the
 * party's area and for those outside it. Each initialize() sets base values and calls the virtual
 * configureEvents(), after which a party's own initialize() replaces what differs. Inside,
 * isHomeStation() first separates stations counted by state, province or county from those counted
 * by country; outside, isInsideStation() decides whether a QSO counts at all. The party's codes,
 * names and bonus calls sit behind one mutex, and its practice generator is built once on first
 * use. CountyOrStateCheck is a stricter check for parties whose county codes have one fixed
 * length.
 */
#include "contest/definitions/QsoPartyBases.h"

#include <QMutexLocker>

#include "contest/RulesLogContext.h"
#include "contest/RulesServices.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "model/Bands.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

namespace {
const QString kInfoKindDX = QStringLiteral("InfoKindDX");
const QString kInfoKindCountryCode = QStringLiteral("InfoKindCountryCode");
const QString kInfoKindProvince = QStringLiteral("InfoKindProvince");
const QString kInfoKindState = QStringLiteral("InfoKindState");
} // namespace

// ---- Identity ----------------------------------------------------------------------------

QString QsoPartyIdentity::stateCode() const
{
    // The copy to return is made while the lock is held, so a setter in another thread cannot
    // change it halfway. The other getters and setters of this class follow the same pattern.
    QMutexLocker lock(&m_mutex);
    return m_stateCode;
}

void QsoPartyIdentity::setStateCode(QString code)
{
    QMutexLocker lock(&m_mutex);
    m_stateCode = std::move(code);
}

QString QsoPartyIdentity::stateName() const
{
    QMutexLocker lock(&m_mutex);
    return m_stateName;
}

void QsoPartyIdentity::setStateName(QString name)
{
    QMutexLocker lock(&m_mutex);
    m_stateName = std::move(name);
}

QStringList QsoPartyIdentity::regionCodes() const
{
    QMutexLocker lock(&m_mutex);
    return m_regionCodes;
}

void QsoPartyIdentity::setRegionCodes(QStringList codes)
{
    QMutexLocker lock(&m_mutex);
    m_regionCodes = std::move(codes);
}

QString QsoPartyIdentity::countyInfoKind() const
{
    QMutexLocker lock(&m_mutex);
    return m_countyInfoKind;
}

void QsoPartyIdentity::setCountyInfoKind(QString kind)
{
    QMutexLocker lock(&m_mutex);
    m_countyInfoKind = std::move(kind);
}

QStringList QsoPartyIdentity::partyStates() const
{
    // Both fields are read directly under one lock, not through their getters, which take the same
    // mutex. Region codes win over the state code; with only MO set the result is {MO}, and with
    // neither it is empty.
    QMutexLocker lock(&m_mutex);
    if (!m_regionCodes.isEmpty())
        return m_regionCodes;
    return m_stateCode.isEmpty() ? QStringList() : QStringList{m_stateCode};
}

std::shared_ptr<const QStringList> QsoPartyIdentity::bonusCalls() const
{
    QMutexLocker lock(&m_mutex);
    // Hands out shared ownership, so a caller's list stays alive even if loadBonusCalls() puts
    // another in its place meanwhile.
    return m_bonusCalls;
}

void QsoPartyIdentity::loadBonusCalls(const QString& cabrilloContestName)
{
    // Looked up before locking, so the mutex is held only for the assignment.
    auto calls = QsoPartyBonusStations::callsFor(cabrilloContestName);
    QMutexLocker lock(&m_mutex);
    m_bonusCalls = std::move(calls);
}

qint64 QsoPartyIdentity::qsosWith(const QString& call, const QList<const TransientQso*>& qsos)
{
    // Without this, an empty call would match the QSOs whose received call is empty.
    if (call.isEmpty())
        return 0;
    qint64 n = 0;
    for (const TransientQso* qso : qsos) {
        // The call must match exactly, including case. Dupes are not filtered out here, so a list
        // holding the same station twice gives 2.
        if (qso && qso->receivedExchange.call() == call)
            ++n;
    }
    return n;
}

QsoPartyPracticeGenerator* QsoPartyIdentity::partyGenerator(ContestRulesBase* rules, unsigned dxExchange) const
{
    // Only the first call builds the generator; the rules and dxExchange passed later are ignored,
    // and a state set afterwards does not reach it. The builder calls partyStates(), which locks
    // m_mutex, so do not call this method with that mutex held.
    std::call_once(m_generatorOnce, [&] {
        m_generator = std::make_unique<QsoPartyPracticeGenerator>(
            rules, partyStates(), QsoPartyPracticeGenerator::CountyAlone, QsoPartyPracticeGenerator::AlwaysFiveNN,
            -1, false);
        m_generator->setDxExchange(dxExchange);
        // The rules get a plain pointer; ownership stays with m_generator.
        rules->setPracticeGenerator(m_generator.get());
    });
    return m_generator.get();
}

// ---- Inside ------------------------------------------------------------------------------

void QsoPartyInside::initialize()
{
    ContestRulesBase::initialize();
    // Dispatches to the party's override. It runs before the party's own initialize() has named
    // its state or counties, so an override cannot rely on those.
    configureEvents();
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setSentExchangeDescription(QStringLiteral("Call   Report   County"));
    setSentInfoTip(QStringLiteral("County"));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("County/State/Province/'DX'"));
    // 0 makes infoKind() expect the text 'DX' from stations abroad; a party that wants country
    // codes sets another value after this.
    setDxExchange(0);
    setHasRovers(true);
    setInfoMightBeCounties(true);
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setQsosArePerCounty(true);
    setQsosArePerPhoneMode(false);
    setQsosArePerDigitalMode(false);
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(false);
    setMultipliersAreOnePerQso(false);
    // isHomeStation() reads this list: stations of these countries are judged by their state,
    // province or county rather than by country.
    setExcludedCountryCodes({QStringLiteral("K"), QStringLiteral("VE"), QStringLiteral("KH6"), QStringLiteral("KL")});
}

void QsoPartyInside::configureEvents()
{
    // Only warns and sets neither bands nor modes, so each inside party has to bring its own
    // version. The outside base has a working default instead.
    qWarning("%s MUST OVERRIDE", "QsoPartyInside::configureEvents()");
}

PracticeExchangeGenerator* QsoPartyInside::practiceGenerator() const
{
    return partyPracticeGenerator();
}

QsoPartyPracticeGenerator* QsoPartyInside::partyPracticeGenerator() const
{
    // The accessor is const but the generator takes a mutable rules pointer, hence the cast.
    // dxExchange() is passed on each call, yet only the value at the first one counts.
    return partyGenerator(const_cast<QsoPartyInside*>(this), dxExchange());
}

bool QsoPartyInside::isHomeStation(const TransientQso& qso) const
{
    const MultiplierInfoPtr info = infoForQso(qso);
    // A call with no known country is not a home station, so infoKind() handles it like DX.
    if (!info || !excludedCountryCodes().contains(info->code))
        return false;
    // A party that keeps one of these countries as a country multiplier (Tennessee keeps
    // Hawaii and Alaska) counts its stations by country, not by state.
    const auto countries = countryMultipliers();
    return !countries || !countries->contains(info->code);
}

bool QsoPartyInside::infoFieldIsCounty(const TransientQso& qso) const
{
    const auto table = counties();
    return table && table->contains(qso.receivedExchange.info());
}

QString QsoPartyInside::infoKind(const TransientQso& qso) const
{
    if (!isHomeStation(qso))
        return dxExchange() != 0 ? kInfoKindCountryCode : kInfoKindDX;
    // The order settles texts that fit several kinds: a Canadian station's info is a province even
    // if it equals a county code, and a county code wins over a state. A home station that fits
    // none gets an empty kind.
    if (isInCanada(qso))
        return kInfoKindProvince;
    if (infoFieldIsCounty(qso))
        return countyInfoKind();
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return kInfoKindState;
    return {};
}

QStringList QsoPartyInside::possibleInfoKinds(const TransientQso&) const
{
    return {countyInfoKind(), kInfoKindState};
}

bool QsoPartyInside::couldBeRegionMultiplier(const TransientQso& qso) const
{
    // Looks at the station alone; whether the info text is a real code is left to
    // regionMultiplierCode().
    return hasRegionMultipliers() && isHomeStation(qso);
}

QString QsoPartyInside::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString info = qso.receivedExchange.info();
    if (info.isEmpty())
        return {};
    const auto regions = regionMultipliers();
    const auto table = counties();
    // The first county key serves as a probe for whether the region table holds the counties,
    // which works as long as it holds all of them or none. The isEmpty() test must come first,
    // since an empty table has no first key. Counties go before the two-character branch, so a
    // two-character county code is taken as a county.
    if (regions && table && !table->isEmpty() && regions->contains(table->cbegin().key()) && table->contains(info))
        return info;
    if (info.size() == 2) {
        MultiplierInfoPtr record = regions ? regions->value(info) : nullptr;
        // A direct match is tried first, then the alternate spelling is translated and looked up
        // again. Either way the record's code is returned, so both spellings count as one
        // multiplier.
        if (!record && regions) {
            if (const auto alternates = regionMultiplierCodeForAlternateCode())
                record = regions->value(alternates->value(info));
        }
        if (record)
            return record->code;
        QsoPartySupport::refuseInfo(error, info, QStringLiteral("Expecting a 2-character state or province code"));
        return {};
    }
    QsoPartySupport::refuseInfo(error, info,
                                QStringLiteral("Expecting a county code or a 2-character state or province code."));
    return {};
}

void QsoPartyInside::appendCabrillo(QString& text, const TransientQso& qso) const
{
    DefinitionSupport::appendSafeBaseLine(*this, text, qso);
}

// ---- County-or-state check ---------------------------------------------------------------

CountyOrStateCheck::Messages CountyOrStateCheck::formattedMessages(int countyLength, const QString& stateName,
                                                                   const QString& stateCode)
{
    const QString length = QString::number(countyLength);
    // The order is own state, county, either. With 3, Missouri and MO, the first reads 'Expecting
    // a 3-character Missouri county code, not MO.'
    return {QStringLiteral("Expecting a %1-character %2 county code, not %3.").arg(length, stateName, stateCode),
            QStringLiteral("Expecting a %1-character %2 county code.").arg(length, stateName),
            QStringLiteral("Expecting a 2-character state or province code, or a %1-character %2 county code.")
                .arg(length, stateName)};
}

bool CountyOrStateCheck::infoIsValid(const QsoPartyInside& rules, const TransientQso& qso, QLError* error) const
{
    const QString info = qso.receivedExchange.info();
    // An empty info is invalid but leaves the error unfilled.
    if (info.isEmpty())
        return false;
    // For stations counted by country any text that is not empty will do.
    if (!rules.isHomeStation(qso))
        return true;
    // This branch returns in every case, so the county test below is reached only if m_length is
    // not 2.
    if (info.size() == 2) {
        // Comes before the table lookup, so the party's own state is refused even when the region
        // table lists it: its stations have to send a county.
        if (info == rules.stateCode())
            return QsoPartySupport::refuseInfo(error, info, m_messages.ownState);
        const auto regions = rules.regionMultipliers();
        if (regions && regions->contains(info))
            return true;
        return QsoPartySupport::refuseInfo(error, info, QStringLiteral("Expecting a 2-character state or province code."));
    }
    if (info.size() == m_length) {
        const auto table = rules.counties();
        if (table && table->contains(info))
            return true;
        return QsoPartySupport::refuseInfo(error, info, m_messages.county);
    }
    return QsoPartySupport::refuseInfo(error, info, m_messages.either);
}

bool CountyOrStateCheck::couldBeRegionMultiplier(const QsoPartyInside& rules, const TransientQso& qso) const
{
    const QString info = qso.receivedExchange.info();
    // Stations abroad pass infoIsValid() but stop here, because they can only count by country.
    if (info.isEmpty() || !rules.isHomeStation(qso))
        return false;
    if (info.size() == 2) {
        const auto regions = rules.regionMultipliers();
        return regions && regions->contains(info);
    }
    if (info.size() == m_length) {
        const auto table = rules.counties();
        return table && table->contains(info);
    }
    return false;
}

QString CountyOrStateCheck::regionMultiplierCode(const QsoPartyInside& rules, const TransientQso& qso) const
{
    if (!infoIsValid(rules, qso, nullptr))
        return {};
    const QString info = qso.receivedExchange.info();
    // All counties fold into one multiplier, the party's state: with state MO and m_length 3, any
    // valid 3-character county gives MO, while KS stays KS. The station is tested again because
    // info from abroad may happen to have the same length and must be returned unchanged.
    if (rules.isHomeStation(qso) && info.size() == m_length)
        return rules.stateCode();
    return info;
}

// ---- Outside -----------------------------------------------------------------------------

void QsoPartyOutside::initialize()
{
    ContestRulesBase::initialize();
    // Runs the party's override, or the default below if it has none. The flags and tips that
    // follow are defaults a party may change once this method returns.
    configureEvents();
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setSentExchangeDescription(QStringLiteral("Call   Report   State/Province/'DX'"));
    setSentInfoTip(QStringLiteral("State/Province/'DX'"));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("County"));
    setHasRovers(true);
    setInfoMightBeCounties(true);
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setQsosArePerCounty(true);
    setQsosArePerPhoneMode(false);
    setQsosArePerDigitalMode(false);
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(false);
    setMultipliersAreOnePerQso(false);
}

void QsoPartyOutside::configureEvents()
{
    // An override replaces this whole method, so it must set its bands itself.
    setContestBands(Bands::hfContestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

PracticeExchangeGenerator* QsoPartyOutside::practiceGenerator() const
{
    return partyPracticeGenerator();
}

QsoPartyPracticeGenerator* QsoPartyOutside::partyPracticeGenerator() const
{
    // Starts with a DX exchange of 0; a party that wants another value sets it on the returned
    // generator.
    return partyGenerator(const_cast<QsoPartyOutside*>(this), 0);
}

QString QsoPartyOutside::infoKind(const TransientQso& qso) const
{
    // A rover gets no kind at all, so callers must be ready for an empty text.
    if (qso.isRover())
        return {};
    return countyInfoKind();
}

QStringList QsoPartyOutside::possibleInfoKinds(const TransientQso&) const
{
    return {countyInfoKind()};
}

bool QsoPartyOutside::isInsideStation(const TransientQso& qso) const
{
    // Keeps the table alive in a local pointer while the call below uses the raw one. The pointer
    // passed is null if no counties are set.
    const auto table = counties();
    return callCouldBeInStates(qso.receivedExchange.call(), qso.receivedExchange.info(), partyStates(),
                               table.get(), countyInfoKind());
}

bool QsoPartyOutside::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return isInsideStation(qso);
}

bool QsoPartyOutside::maybeViable(const TransientQso& qso, QLError* error) const
{
    // The base's verdict and error come first; the party's own rule is asked only of QSOs that
    // pass it.
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    if (isInsideStation(qso))
        return true;
    // The name fills both places in the text: 'Stations outside Missouri may work only stations
    // inside Missouri.'
    const QString name = stateName();
    return DefinitionSupport::refuse(error, QStringLiteral("Invalid QSO:"),
                                     QStringLiteral("Stations outside %1 may work only stations inside %1.").arg(name), 0);
}

void QsoPartyOutside::appendCabrillo(QString& text, const TransientQso& qso) const
{
    DefinitionSupport::appendSafeBaseLine(*this, text, qso);
}

// ---- Support -----------------------------------------------------------------------------

namespace QsoPartySupport {

const RegionTable& sameWeekendCounties()
{
    // Joined once, on first use, and kept until the program ends, so the returned reference stays
    // valid. C++ makes this first use thread-safe.
    static const RegionTable table = *DefinitionSupport::joinedTables(
        {&UnitedStatesCounties::seventhCallAreaCounties(), &UnitedStatesCounties::neqpCounties(),
         &UnitedStatesCounties::indianaCounties(), &UnitedStatesCounties::delawareCounties()});
    return table;
}

QString sameWeekendState(const QString& info, QLError* error)
{
    const MultiplierInfoPtr record = sameWeekendCounties().value(info);
    if (!record) {
        refuseInfo(error, info, QStringLiteral("Expecting a state-county code for 7QP, DEQP, INQP or NEQP"));
        return {};
    }
    const QString& code = record->code;
    // The position of the state depends on the length of the record's code: three characters carry
    // it last, so NDE gives DE, and five carry it first, so ORDES gives OR. Other lengths are
    // refused.
    if (code.size() == 3)
        return code.mid(1, 2);
    if (code.size() == 5)
        return code.left(2);
    refuseInfo(error, info, QStringLiteral("Expecting state-country code with 3 or 5 characters"));
    return {};
}

qint64 pointsByMode(const QHash<QString, qint64>& points, const QString& mode, qint64 otherwise)
{
    // Does not test whether the QSO is viable; a caller that needs -1 for such a QSO has to check
    // beforehand.
    return points.value(mode, otherwise);
}

// Callers return the result directly as their 'not valid' answer, which lets them refuse in a
// single statement with or without an error to fill.
bool refuseInfo(QLError* error, const QString& info, const QString& suggestion)
{
    // The hooks ask without an error to fill far more often than with one.
    if (!error)
        return false;
    return DefinitionSupport::refuse(error, QStringLiteral("Invalid info %1:").arg(info), suggestion, 1);
}

} // namespace QsoPartySupport
