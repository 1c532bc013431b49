/*
 * Sets up the rules of two worldwide contests and holds the point calculation they share. Each
 * initialize() runs the base first and then lays its own modes, exchange fields and multiplier
 * tables over it. Scoring goes through CQPoints::points(), where the Table argument picks the
 * scale, so that other rules classes can call it with a scale of their own. For the log, CQWW uses
 * the base line made safe, while CQWWRTTY builds its line itself, because a region or "DX" follows
 * each zone.
 */
#include "contest/definitions/CQWW.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Bands.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(CQWW);
QL_REGISTER_CONTEST_RULES(CQWWRTTY);

using namespace DefinitionSupport;

namespace CQPoints {
// Works from the narrowest relation to the widest: same country, same continent, different
// continents. The band matters for the two WPX scales alone. On 40 m between continents, WorldWide
// and Rtty give 3, Wpx gives 6 directly, and RttyWpx gives 3 doubled to 6.
qint64 points(const ContestRulesBase& rules, const TransientQso& qso, Table table)
{
    if (!rules.maybeViable(qso))
        return -1;
    // These two are handed to the lookups along with the request and live to the end of the
    // function, as long as the raw pointers are read.
    MultiplierInfoPtr keepMine, keepTheirs;
    const MultiplierInfo* mine = rules.myCountry(&keepMine);
    const MultiplierInfo* theirs = rules.countryForQso(qso, &keepTheirs);
    if (!mine || !theirs)
        return -1;
    const quint64 band = qso.band();
    const bool lowBand = band == 40 || band == 80 || band == 160;
    qint64 result;
    // The country is compared before the continent, since two stations of one country also share a
    // continent and would otherwise earn the higher points.
    if (mine->code == theirs->code) {
        result = table == Table::WorldWide ? 0 : 1;
    } else if (mine->continent == theirs->continent) {
        const bool northAmerica = mine->continent == QLatin1String("NA");
        switch (table) {
        case Table::WorldWide: result = northAmerica ? 2 : 1; break;
        // Two North American countries on 40 m give 2 * 2 = 4, two European ones on 80 m give 1 *
        // 2 = 2.
        case Table::Wpx: result = (northAmerica ? 2 : 1) * (lowBand ? 2 : 1); break;
        default: result = 2; break;
        }
    } else {
        result = (table == Table::Wpx && lowBand) ? 6 : 3;
    }
    // The doubling covers own-country QSOs too (1 becomes 2), but not 160 m, which is why lowBand
    // isn't used here.
    if (table == Table::RttyWpx && (band == 80 || band == 40))
        result *= 2;
    return result;
}
} // namespace CQPoints

void CQWW::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
    setSentExchangeDescription(QStringLiteral("Call   Report   CQ Zone"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Zone});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Zone});
    setQsosArePerBand(true);
    setMultipliersArePerBand(true);
    setCountryListId(1);
    setCountryMultipliers(countryTable(1));
    setHasZoneMultipliers(true);
    setZoneKind(0);
    setReceivedInfoTip(QString(""));
}

qint64 CQWW::qsoPoints(const TransientQso& qso) const { return CQPoints::points(*this, qso, CQPoints::Table::WorldWide); }

void CQWW::appendCabrillo(QString& text, const TransientQso& qso) const { appendSafeBaseLine(*this, text, qso); }

void CQWWRTTY::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({QStringLiteral("FSK")});
    setContestBands({80, 40, 20, 15, 10});
    // Only the sent side depends on isInside(). The received fields include Info in both cases, as
    // either side can work a station that sends a region.
    if (isInside()) {
        setSentExchangeDescription(QStringLiteral("Call   Report   CQ Zone   [State/Province]"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Zone, EntryField::Info});
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Report   CQ Zone"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Zone});
    }
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Zone,
                                EntryField::Info});
    setQsosArePerBand(true);
    setMultipliersArePerBand(true);
    setCountryListId(1);
    setCountryMultipliers(countryTable(1));
    setHasZoneMultipliers(true);
    setZoneKind(0);
    setRegionMultipliers(joinedTables({&UnitedStatesStates::conusStatesAndDC(), &CanadianProvinces::fourteenProvinces()}));
    setReceivedInfoTip(QStringLiteral("US State/VE Province"));
}

qint64 CQWWRTTY::qsoPoints(const TransientQso& qso) const { return CQPoints::points(*this, qso, CQPoints::Table::Rtty); }

// The entity of the call decides first, so a VE call gives a province whatever was received. After
// that a known state code is enough: a K call with "TX" gives a state, with an unknown text the
// dash-dash kind.
QString CQWWRTTY::infoKind(const TransientQso& qso) const
{
    const QString code = entityCode(*this, qso.receivedExchange.call());
    if (code == QLatin1String("VE"))
        return QStringLiteral("InfoKindProvince");
    if (code == QLatin1String("KH6") || code == QLatin1String("KL")
        || UnitedStatesStates::fiftyStates().contains(qso.receivedExchange.info()))
        return QStringLiteral("InfoKindState");
    return QStringLiteral("InfoKindDashDash");
}

QStringList CQWWRTTY::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindState"), QStringLiteral("InfoKindProvince"), QStringLiteral("InfoKindDashDash")};
}

// Only stations of the contiguous states and Canada send a region: Alaska and Hawaii count
// as entities, and a mistyped state from a K station must be flagged, not passed over.
bool CQWWRTTY::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const QString code = entityCode(*this, qso.receivedExchange.call());
    return code == QLatin1String("K") || code == QLatin1String("VE");
}

namespace {
// An empty zone or state still holds its column (two blanks, the width of a zone or a state),
// so that the words after it stand where a reader of the line looks for them.
QString column(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("  ") : singleLine(text);
}
} // namespace

void CQWWRTTY::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The order of the pieces is the column order of the line: sent report, zone and region, then
    // call, received report, zone and region, and the transmitter number last.
    text += field(s.report(), 3) + QLatin1Char(' ') + column(s.zone());
    text += isInside() ? QLatin1Char(' ') + column(s.info()) : QStringLiteral(" DX");
    text += QLatin1Char(' ') + field(r.call(), 13) + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ')
            + column(r.zone());
    // "DX" with its blank is as wide as a blank and a two-letter state. So "--" gives " DX", "TX"
    // gives " TX" and an empty text three blanks.
    text += r.info() == QLatin1String("--") ? QStringLiteral(" DX") : QLatin1Char(' ') + column(r.info());
    text += QLatin1Char(' ') + QString::number(transmitterNumber(*this, qso)) + QLatin1Char('\n');
}
