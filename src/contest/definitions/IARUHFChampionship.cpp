/*
 * Scores a contest whose received info field holds either an ITU zone or a society code. The free
 * functions look up the society tables through RulesServices and do the recording, keying and
 * point steps, and the class overrides hand them the QSO. A QSO with a society code is a society
 * multiplier worth 1 point; one without is left to the zone multiplier and to the zone and
 * continent points. Worked societies gather in the other-multiplier table, which initialize
 * creates empty and resetOtherMultipliers replaces with a new empty one.
 */
#include "contest/definitions/IARUHFChampionship.h"

#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/RulesText.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(IARUHFChampionship);

using namespace DefinitionSupport;

namespace IaruSocietySupport {

std::shared_ptr<const RegionTable> societies()
{
    // The source is asked for on each call and not kept. Without one the result is a null table,
    // so callers must test it before a lookup.
    const auto source = RulesServices::iaruSocieties();
    return source ? source->iaruSocieties() : nullptr;
}

std::shared_ptr<const AlternateCodeMap> alternateCodes()
{
    const auto source = RulesServices::iaruSocieties();
    return source ? source->iaruSocietiesAlternateCodes() : nullptr;
}

QString societyCodeForDxccCode(const QString& dxccCode)
{
    const auto source = RulesServices::iaruSocieties();
    // An empty DXCC code never reaches the source; it gives the same null string as having no
    // source.
    return source && !dxccCode.isEmpty() ? source->iaruSocietyCodeForDxccCode(dxccCode) : QString();
}

void recordWorkedSociety(ContestRulesBase& rules, const TransientQso& qso, const QString& code)
{
    if (code.isEmpty())
        return;
    // A code is recorded once: a later QSO with the same society stops here. A missing table skips
    // only this duplicate test, not the recording.
    const auto worked = rules.otherMultipliers();
    if (worked && worked->contains(code))
        return;
    const MultiplierInfoPtr country = rules.infoForQso(qso);
    if (!country)
        return;
    // The new record is a copy, so the country record that other QSOs share keeps its own code and
    // name.
    auto record = std::make_shared<MultiplierInfo>(country->copy());
    record->code = code;
    const auto table = societies();
    const MultiplierInfoPtr society = table ? table->value(code) : nullptr;
    record->name = society ? society->name : QStringLiteral("Unknown society code");
    rules.insertOtherMultiplier(std::move(record));
}

QString societyKeyPerCountry(const ContestRulesBase& rules, const TransientQso& qso, const QString& code,
                             quint64 band, const QString& mode)
{
    if (code.isEmpty())
        return {};
    static const QStringList bodies{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"),
                                    QStringLiteral("AC")};
    // For these four the code alone is the key, so R1 worked from two countries gives one key on a
    // band and mode. Any other code is joined with the country's: ABC worked from K is keyed as
    // ABCK, or as plain ABC when the call has no country record.
    if (bodies.contains(code))
        return rules.appendToHash(code, band, mode);
    const MultiplierInfoPtr country = rules.infoForCall(qso.receivedExchange.call());
    return rules.appendToHash(country ? code + country->code : code, band, mode);
}

qint64 zoneContinentPoints(const MultiplierInfoPtr& mine, const MultiplierInfoPtr& theirs)
{
    const quint64 myZone = mine ? mine->ituZone : 0;
    const quint64 theirZone = theirs ? theirs->ituZone : 0;
    // The zone is tested before the continent, so two stations in one zone score 1 even on
    // different continents. Two missing records are both zone 0 and also score 1; one missing
    // record against zone 8 in NA differs in both tests and scores 5.
    if (myZone == theirZone)
        return 1;
    const QString myContinent = mine ? mine->continent : QString();
    const QString theirContinent = theirs ? theirs->continent : QString();
    return myContinent == theirContinent ? 3 : 5;
}

} // namespace IaruSocietySupport

using namespace IaruSocietySupport;

void IARUHFChampionship::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
    setContestBands({160, 80, 40, 20, 15, 10});
}

void IARUHFChampionship::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   ITU Zone"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setSentInfoTip(QStringLiteral("ITU Zone"));
    setSentInfoKind(QStringLiteral("InfoKindITUZone"));
    setCountryListId(1);
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("ITU Zone/IARU Society"));
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    // A station may be worked on CW and again on SSB on one band, but its multiplier counts once
    // for that band, whatever the mode.
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setHasZoneMultipliers(true);
    setZoneKind(1);
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

// The station sends the ITU zone of the call the log has now.
void IARUHFChampionship::configureForStation()
{
    // An empty own call isn't looked up; it sends 0, as does a call without a country record.
    const MultiplierInfoPtr own = ownCall().isEmpty() ? nullptr : myInfo();
    setSentInfoString(own ? QString::number(own->ituZone) : QStringLiteral("0"));
}

PracticeExchangeGenerator* IARUHFChampionship::practiceGenerator() const
{
    // The slot wants a pointer to non-const rules, while this accessor is const, hence the cast.
    return m_generator.get(const_cast<IARUHFChampionship*>(this));
}

bool IARUHFChampionship::couldBeOtherMultiplier(const TransientQso& qso) const
{
    // This test and the one in couldBeZoneMultiplier ask for opposite results of
    // societyCodeForQso, so a QSO is never both kinds of multiplier.
    return ContestRulesBase::couldBeOtherMultiplier(qso) && !societyCodeForQso(qso).isEmpty();
}

void IARUHFChampionship::resetOtherMultipliers()
{
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

QString IARUHFChampionship::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    const QString& info = qso.receivedExchange.info();
    const auto table = societies();
    // A society code in the info field wins. Otherwise, as with a plain zone number, the code is
    // derived from the country of the call, and is null if that has no society.
    if (table && table->contains(info))
        return info;
    const MultiplierInfoPtr country = infoForQso(qso);
    const QString code = country ? societyCodeForDxccCode(country->code) : QString();
    return code.isEmpty() ? QString() : code;
}

void IARUHFChampionship::updateOtherMultipliers(const TransientQso& qso)
{
    // A QSO without a society gives an empty code, which recordWorkedSociety ignores, so no test
    // is needed here.
    recordWorkedSociety(*this, qso, otherMultiplierCode(qso));
}

bool IARUHFChampionship::couldBeZoneMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeZoneMultiplier(qso) && societyCodeForQso(qso).isEmpty() &&
           isAllDigits(qso.receivedExchange.info());
}

QString IARUHFChampionship::infoKind(const TransientQso& qso) const
{
    // The society guess is tried before the digits, so an info field that is all digits is still
    // shown as a society when there is a guess.
    if (!societyCodeGuessForQso(qso).isEmpty())
        return QStringLiteral("InfoKindIARUSociety");
    if (isAllDigits(qso.receivedExchange.info()))
        return QStringLiteral("InfoKindITUZone");
    return {};
}

QStringList IARUHFChampionship::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindIARUSociety"), QStringLiteral("InfoKindITUZone")};
}

QString IARUHFChampionship::zoneMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const qint64 zone = RulesText::intValue(qso.receivedExchange.info());
    // The lower bound is tested first, so a negative number never reaches the unsigned cast, where
    // it would turn into a huge one. The code is written from the number and not from the typed
    // text, so it carries no leading zeros.
    if (zone >= 1 && quint64(zone) <= maxZones())
        return QString::number(zone);
    refuse(error, QStringLiteral("Invalid Zone multiplier:"),
           QStringLiteral("The QSO info field isn't a valid ITU zone number."), 1);
    return {};
}

bool IARUHFChampionship::maybeViable(const TransientQso& qso, QLError* error) const
{
    return ContestRulesBase::maybeViable(qso, error) && !qso.receivedExchange.info().isEmpty();
}

qint64 IARUHFChampionship::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // The society test must come before the zone and continent points: a society station scores 1
    // even from another continent, where it would otherwise score 5.
    if (!societyCodeForQso(qso).isEmpty())
        return 1;
    return zoneContinentPoints(myInfo(), infoForQso(qso));
}
