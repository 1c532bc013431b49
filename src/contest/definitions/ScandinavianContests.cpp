/*
 * Sets up multipliers and scoring for two Nordic contests. In the first, initialize picks one of
 * two setups from isInside: countries as multipliers with the Scandinavian ones excluded, or a
 * table of call areas stored as other multipliers. callAreaCode later builds a key from a QSO in
 * the form initialize used for that table, so the two must change together. Scoring asks
 * maybeViable first and answers -1 for a QSO it refuses. The second contest has one setup for
 * everyone, a flat score, and grid squares as multipliers.
 */
#include "contest/definitions/ScandinavianContests.h"

#include <QDebug>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/WorldwideSupport.h"
#include "model/Callsigns.h"
#include "model/QLLocation.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(ScandinavianActivityContest);
QL_REGISTER_CONTEST_RULES(SwedishMonthlyTest);

using namespace DefinitionSupport;
using namespace WorldwideSupport;

namespace {
// These codes already end in a digit and count as one area each, so no digit is added to them: OJ0
// stays OJ0, while SM becomes SM0 to SM9.
bool isSingleAreaCountry(const QString& code)
{
    return code == QLatin1String("OH0") || code == QLatin1String("OJ0");
}
} // namespace

// ---- Scandinavian Activity Contest ----------------------------------------------------------------

const QStringList& ScandinavianActivityContest::scandinavianCountryCodes()
{
    // Keep OH ahead of OH0. initialize walks the list in this order and both entries produce the
    // key OH0, so the later one decides which country's record stays under it.
    static const QStringList codes{QStringLiteral("JW"), QStringLiteral("JX"),  QStringLiteral("LA"),
                                   QStringLiteral("OH"), QStringLiteral("OH0"), QStringLiteral("OJ0"),
                                   QStringLiteral("OX"), QStringLiteral("OY"),  QStringLiteral("OZ"),
                                   QStringLiteral("SM"), QStringLiteral("TF")};
    return codes;
}

void ScandinavianActivityContest::configureEvents()
{
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
}

void ScandinavianActivityContest::initialize()
{
    // The base setup runs first, so that the calls below have the last word on anything it also
    // sets.
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Report   Serial"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
    setHasSentSerial(true);
    setContestBands({80, 40, 20, 15, 10});
    setQsosArePerBand(true);
    setMultipliersArePerBand(true);
    const QStringList& scandinavia = scandinavianCountryCodes();
    // Both sides read the same country list: here it is what may not be worked, in maybeViable it
    // is what an outside station must work. This path returns without setting other multipliers,
    // so readers of otherMultipliers() have to cope with a null table.
    if (isInside()) {
        setCountryMultipliers(countryTable(0));
        setExcludedQsoCountryCodes(std::make_shared<const QSet<QString>>(scandinavia.cbegin(), scandinavia.cend()));
        return;
    }
    auto areas = std::make_shared<RegionTable>();
    // Nine countries with ten digits each and two single areas make 9 * 10 + 2 = 92 insertions at
    // most. OH with digit 0 and the country OH0 share a key, so 91 distinct areas remain.
    areas->reserve(92);
    const auto countries = countryTable(0, {}, [&scandinavia](const MultiplierInfo& info) {
        return scandinavia.contains(info.code);
    });
    for (const QString& code : scandinavia) {
        const MultiplierInfoPtr country = countries->value(code);
        // A code that the country table lacks adds no areas, and QSOs with that country then find
        // no multiplier here.
        if (!country)
            continue;
        const QStringList keys = isSingleAreaCountry(code) ? QStringList{code} : [&code] {
            QStringList digits;
            for (int d = 0; d <= 9; ++d)
                digits.append(code + QString::number(d));
            return digits;
        }();
        for (const QString& key : keys) {
            // Each area needs a record of its own because the code differs: SM0 and SM1 keep the
            // other fields of SM but not its code.
            auto record = std::make_shared<MultiplierInfo>(country->copy());
            record->code = key;
            areas->insert(key, std::move(record));
        }
    }
    setOtherMultipliers(std::move(areas));
}

QString ScandinavianActivityContest::callAreaCode(const TransientQso& qso) const
{
    const QString code = receivedCountryCode(*this, qso);
    if (code.isEmpty() || isSingleAreaCountry(code))
        return code;
    // An SM call in area 3 gives SM3, the form of key that initialize inserted.
    return code + QString::number(Callsigns::callAreaForCall(qso.receivedExchange.call()));
}

bool ScandinavianActivityContest::maybeViable(const TransientQso& qso, QLError* error) const
{
    // The base check comes first, so its own refusal is reported before the geographic one.
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // For an outside station a call without a known country has an empty code, which is not in the
    // list, so the QSO is refused.
    if (isInside() || scandinavianCountryCodes().contains(receivedCountryCode(*this, qso)))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("Stations outside Scandinavia may work only stations inside Scandinavia."));
}

bool ScandinavianActivityContest::couldBeOtherMultiplier(const TransientQso& qso) const
{
    const auto table = otherMultipliers();
    return ContestRulesBase::couldBeOtherMultiplier(qso) && table && table->contains(callAreaCode(qso));
}

QString ScandinavianActivityContest::otherMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const auto table = otherMultipliers();
    // A missing table is a setup mistake and goes to the log only, leaving error untouched. An
    // area code that is not in the table comes from the QSO and is reported through error.
    if (!table) {
        qWarning().noquote() << QStringLiteral("%1 called with no other multipliers dictionary").arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    const QString code = callAreaCode(qso);
    if (table->contains(code))
        return code;
    refuse(error, QStringLiteral("Unknown Other multiplier:"),
           QStringLiteral("The QSO info is not a valid code in the list of Other multipliers."), 1);
    return {};
}

qint64 ScandinavianActivityContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    if (isInside()) {
        // A station without a country record scores 3, like one outside Europe.
        const MultiplierInfoPtr theirs = infoForQso(qso);
        return theirs && theirs->continent == QLatin1String("EU") ? 2 : 3;
    }
    // A European station gets 1 on every band. Others get 3 on 80 and 40 m and 1 on the higher
    // bands, and a missing own record counts as non-European.
    const MultiplierInfoPtr mine = myInfo();
    if (mine && mine->continent == QLatin1String("EU"))
        return 1;
    return qso.band() == 80 || qso.band() == 40 ? 3 : 1;
}

void ScandinavianActivityContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    const TransientQso safe = cabrilloSafe(qso);
    appendCabrilloQsoPreamble(text, safe, 13);
    appendCabrilloQsoSerial(text, safe);
}

// ---- Swedish Monthly Test -------------------------------------------------------------------------

void SwedishMonthlyTest::configureEvents()
{
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
}

void SwedishMonthlyTest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial   6-character Grid"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Grid});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial, EntryField::Grid});
    setHasSentSerial(true);
    setContestBands({80, 40});
    setQsosArePerBand(true);
    setMultipliersArePerBand(true);
    setHasLocatorMultipliers(true);
}

// The own square never counts: the QSO's sent grid, else the station's location. Without
// either nothing is excluded.
bool SwedishMonthlyTest::couldBeLocatorMultiplier(const TransientQso& qso) const
{
    if (!ContestRulesBase::couldBeLocatorMultiplier(qso))
        return false;
    const QString& grid = qso.receivedExchange.grid();
    // An unreadable grid has no square to compare, so the base's yes stands. The check also keeps
    // the locator below from being built from invalid text.
    if (!QLLocation::isValidLocator(grid))
        return true;
    const std::optional<QLLocation> own = ownScoringLocation(qso);
    // Only the squares are compared: JO89XA and JO89AB both lie in JO89, so such a QSO adds no
    // multiplier.
    return !own || own->square() != QLLocation(grid).square();
}

qint64 SwedishMonthlyTest::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 2 : -1;
}

void SwedishMonthlyTest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, cabrilloSafe(qso), 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The grid follows the serial on both sides, so the line is put together here instead of by
    // the serial helper. The sent half comes first, then the other station's call and the received
    // half, and the newline closes the record.
    text += column(s.report(), 3) + QLatin1Char(' ') + number(leadingNumber(s.serial()), 4, 1, false) +
            QLatin1Char(' ') + column(s.grid(), 6) + QLatin1Char(' ') + column(r.call(), 13) + QLatin1Char(' ') +
            column(r.report(), 3) + QLatin1Char(' ') + number(leadingNumber(r.serial()), 4, 1, false) +
            QLatin1Char(' ') + column(r.grid(), 6) + QLatin1Char('\n');
}
