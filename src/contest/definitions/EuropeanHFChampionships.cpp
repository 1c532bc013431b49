/*
 * Scores two HF contests on top of ContestRulesBase. The first takes QSOs between two European
 * stations and builds its multiplier table as it goes, from the received years; the table starts
 * empty and can be emptied again. The second takes stations of one country, or of an unknown one,
 * with prefixes as multipliers and the clock hour as part of a QSO's identity. In both, qsoPoints
 * asks maybeViable first and answers -1 for a refused QSO.
 */
#include "contest/definitions/EuropeanHFChampionships.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/WorldwideSupport.h"
#include "model/Bands.h"
#include "model/TransientQso.h"
#include "platform/Clock.h"

QL_REGISTER_CONTEST_RULES(EuropeanHFChampionship);
QL_REGISTER_CONTEST_RULES(ESOpenHFChampionship);

using namespace DefinitionSupport;
using namespace WorldwideSupport;

namespace {
// A missing country record counts as not European, so callers can pass a lookup result untested.
bool isEuropean(const MultiplierInfoPtr& info)
{
    return info && info->continent == QLatin1String("EU");
}
} // namespace

// ---- European HF Championship ------------------------------------------------------------------

void EuropeanHFChampionship::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   Year First Licensed"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Check});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::ReceivedReport, EntryField::Check});
    setReceivedCheckTip(QStringLiteral("Year First Licensed"));
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    // Year 85 received on 20 m in CW and in SSB is two QSOs but one multiplier; 85 on 40 m is
    // another.
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setCountryListId(0);
    // Empty, not null: updateOtherMultipliers returns without adding a year when there is no
    // table.
    setOtherMultipliers(std::make_shared<const RegionTable>());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
    setContestBands(Bands::hfContestBands());
}

PracticeExchangeGenerator* EuropeanHFChampionship::practiceGenerator() const
{
    return m_generator.get(const_cast<EuropeanHFChampionship*>(this));
}

bool EuropeanHFChampionship::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // Both ends are tested, so an entrant outside Europe, or one whose own country is unknown, has
    // each QSO refused.
    if (isEuropean(infoForQso(qso)) && isEuropean(myInfo()))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"), QStringLiteral("Only stations inside Europe may participate."));
}

bool EuropeanHFChampionship::couldBeOtherMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeOtherMultiplier(qso) && isEuropean(infoForQso(qso));
}

QString EuropeanHFChampionship::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    // The received text unchanged, the same key updateOtherMultipliers files the year under; the
    // two must stay alike for a lookup to match.
    return qso.receivedExchange.check();
}

void EuropeanHFChampionship::updateOtherMultipliers(const TransientQso& qso)
{
    const QString& check = qso.receivedExchange.check();
    const auto table = otherMultipliers();
    // An empty check adds nothing, and a year already in the table keeps its first record.
    if (check.isEmpty() || !table || table->contains(check))
        return;
    auto record = std::make_shared<MultiplierInfo>();
    record->code = check;
    record->name = check;
    insertOtherMultiplier(std::move(record));
}

void EuropeanHFChampionship::resetOtherMultipliers()
{
    // The table is held as const, so a new empty one replaces it instead of being cleared in
    // place.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

qint64 EuropeanHFChampionship::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 1 : -1;
}

void EuropeanHFChampionship::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, cabrilloSafe(qso), 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The last column has no width to cut it, so cabrilloText keeps line breaks out of the
    // received year before the newline ends the line.
    text += column(s.report(), 3) + QLatin1Char(' ') + column(s.check(), 6) + QLatin1Char(' ') +
            column(r.call(), 13) + QLatin1Char(' ') + column(r.report(), 3) + QLatin1Char(' ') +
            cabrilloText(r.check()) + QLatin1Char('\n');
}

// ---- ES Open HF Championship -------------------------------------------------------------------

void ESOpenHFChampionship::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::ReceivedReport, EntryField::Serial});
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    // Unlike the contest above, modes count apart: one prefix on 80 m in CW and in SSB is two
    // multipliers.
    setMultipliersArePerMode(true);
    setHasPrefixMultipliers(true);
    setContestBands({80, 40});
}

// A call whose country is unknown passes; the refusal of another country has no text.
bool ESOpenHFChampionship::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    const MultiplierInfoPtr info = infoForQso(qso);
    return !info || info->code == QLatin1String("ES");
}

QString ESOpenHFChampionship::qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const
{
    // A QSO without a valid time takes the current hour, so its hash can change when the hour
    // turns. With times of 14:59 and 15:00 UTC the suffixes are "14" and "15", and the second QSO
    // is no duplicate.
    const QDateTime when = qso.timeStamp.isValid() ? qso.timeStamp : Clock::shared().now();
    return ContestRulesBase::qsoHash(qso, band, mode) + QStringLiteral("%1").arg(when.toUTC().time().hour(), 2, 10, QLatin1Char('0'));
}

bool ESOpenHFChampionship::couldBePrefixMultiplier(const TransientQso& qso) const
{
    if (!ContestRulesBase::couldBePrefixMultiplier(qso))
        return false;
    // The same country test as in maybeViable; keep the two in step, or accepted QSOs and possible
    // multipliers drift apart.
    const MultiplierInfoPtr info = infoForQso(qso);
    return !info || info->code == QLatin1String("ES");
}

qint64 ESOpenHFChampionship::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    return qso.mode() == QLatin1String("CW") ? 2 : 1;
}

void ESOpenHFChampionship::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
