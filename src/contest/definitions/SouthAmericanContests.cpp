/*
 * Sets up and scores four contests. Each initialize configures the base rules, and the other
 * methods then answer questions about single QSOs without storing anything in the object. In three
 * of the contests the points come from comparing the station's own record, myInfo, with the other
 * station's, infoForQso, by continent and country code; the sideband contest looks only at the
 * category received. Either record can be null, and each scoring method settles for itself what
 * that means, so the order of its tests matters.
 */
#include "contest/definitions/SouthAmericanContests.h"

#include <QDebug>
#include <QRegularExpression>

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(SouthAmerica10mContest);
QL_REGISTER_CONTEST_RULES(WorldWideSouthAmericaCWContest);
QL_REGISTER_CONTEST_RULES(WorldWideSidebandActivityContest);
QL_REGISTER_CONTEST_RULES(CQMMDXContest);

using namespace DefinitionSupport;

namespace {

const QString kSouthAmerica = QStringLiteral("SA");

// A missing record answers false, the same as a station elsewhere. Callers that must tell unknown
// from outside have to test the pointer themselves.
bool inSouthAmerica(const MultiplierInfoPtr& info)
{
    return info && info->continent == kSouthAmerica;
}

// Texts of two records, equal only when both records are there.
bool sameCode(const MultiplierInfoPtr& a, const MultiplierInfoPtr& b)
{
    return a && b && a->code == b->code;
}
bool sameContinent(const MultiplierInfoPtr& a, const MultiplierInfoPtr& b)
{
    return a && b && a->continent == b->continent;
}

} // namespace

// ---- SA10M -------------------------------------------------------------------------------

void SouthAmerica10mContest::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
    setContestBands({10});
    setSentExchangeDescription(QStringLiteral("Call   Report   CQ Zone"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Zone});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Zone});
    setSentInfoTip(QStringLiteral("CQ Zone"));
    setReceivedInfoTip(QStringLiteral("CQ Zone"));
    // With a single band there is nothing to separate by band: a zone or prefix counts once,
    // whichever band setting the other contests use.
    setQsosArePerBand(false);
    setMultipliersArePerBand(false);
    setCountryListId(0);
    setHasZoneMultipliers(true);
    setZoneKind(0);
    setHasPrefixMultipliers(true);
}

bool SouthAmerica10mContest::couldBePrefixMultiplier(const TransientQso& qso) const
{
    if (!ContestRulesBase::couldBePrefixMultiplier(qso))
        return false;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Without this test an unknown station would pass for one outside South America, and a QSO
    // between it and a South American one would wrongly seem to cross the boundary.
    if (!mine || !theirs)
        return false;
    // True when exactly one side is in South America. Two South American stations, or two European
    // ones, give no prefix multiplier.
    return inSouthAmerica(mine) != inSouthAmerica(theirs);
}

qint64 SouthAmerica10mContest::qsoPoints(const TransientQso& qso) const
{
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // South America is tested before the countries are compared, so a QSO with a South American
    // station earns 4 even within one's own country, and even when the own record is missing.
    if (inSouthAmerica(theirs))
        return 4;
    const MultiplierInfoPtr mine = myInfo();
    // Another country outside South America earns 2, on the same continent or not. The own
    // country, or a record missing on either side, ends at 0.
    if (mine && theirs && mine->code != theirs->code)
        return 2;
    return 0;
}

void SouthAmerica10mContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    // Both helpers get the same prepared copy, so the two parts of the line describe the same
    // data.
    const TransientQso safe = cabrilloSafe(qso);
    appendCabrilloQsoPreamble(text, safe);
    appendCabrilloQsoZone(text, safe);
}

// ---- WWSA --------------------------------------------------------------------------------

void WorldWideSouthAmericaCWContest::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({QStringLiteral("CW")});
    setContestBands({80, 40, 20, 15, 10});
    setSentExchangeDescription(QStringLiteral("Call   Report   CQ Zone"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Zone});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Zone});
    setQsosArePerBand(true);
    setMultipliersArePerBand(true);
    setCountryListId(1);
    // The table comes from the same list number as setCountryListId above; change both together,
    // or the multipliers and the chosen list no longer agree.
    setCountryMultipliers(countryTable(1));
    setHasZoneMultipliers(true);
    setZoneKind(0);
}

qint64 WorldWideSouthAmericaCWContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Here an unknown country on either side makes the QSO invalid, where the 10 m contest would
    // still give it 0 or 4.
    if (!mine || !theirs)
        return -1;
    // This has to precede the continent tests, since such a QSO would otherwise end at 3. Between
    // two South American stations it does not apply, and they get 0 or 1 below.
    if (inSouthAmerica(theirs) && !inSouthAmerica(mine))
        return 5;
    // A QSO within the own country is worth 0 but stays valid, which differs from the -1 of a
    // refused one.
    if (sameContinent(mine, theirs))
        return sameCode(mine, theirs) ? 0 : 1;
    return 3;
}

// ---- WWSAC -------------------------------------------------------------------------------

void WorldWideSidebandActivityContest::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({QStringLiteral("SSB")});
    setContestBands({160, 80, 40, 20, 15, 10, 6});
    setSentExchangeDescription(QStringLiteral("Call   Report   OM, YL, Y, or YYL"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("OM YL Y YYL"));
    setQsosArePerBand(true);
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(false);
    setCountryListId(0);
    setHasPrefixMultipliers(true);
}

qint64 WorldWideSidebandActivityContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // The lookup needs the exact text: YL gives 5 and YYL gives 15, while an empty or unlisted
    // category gives -1 and so counts as invalid. The table is built once, on the first call.
    static const QHash<QString, qint64> points{
        {QStringLiteral("YYL"), 15}, {QStringLiteral("Y"), 10}, {QStringLiteral("YL"), 5}, {QStringLiteral("OM"), 1}};
    return points.value(qso.receivedExchange.info(), -1);
}

QString WorldWideSidebandActivityContest::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindWorldWideSidebandActivityCode");
}

void WorldWideSidebandActivityContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // Both category fields are three wide, enough for the longest code, YYL.
    text += field(s.report(), 3) + QLatin1Char(' ') + field(s.info(), 3) + QLatin1Char(' ') + field(r.call(), 13)
            + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ') + field(r.info(), 3) + QLatin1Char('\n');
}

// ---- CQMM --------------------------------------------------------------------------------

void CQMMDXContest::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({QStringLiteral("CW")});
    setContestBands({80, 40, 20, 15, 10});
    setSentExchangeDescription(QStringLiteral("Call   Report   Continent+{C M Q Y}"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setSentInfoTip(QStringLiteral("Continent+{C M Q Y}"));
    setReceivedInfoTip(QStringLiteral("Continent+{C M Q Y}"));
    setQsosArePerBand(true);
    // This covers the countries, which count once in the contest. Prefixes get their band back in
    // makeMultiplierKey.
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(false);
    setCountryListId(0);
    setCountryMultipliers(countryTable(0));
    setHasPrefixMultipliers(true);
    isSpecialCategory(QString()); // the pattern is made here, on the thread that makes the rules
}

bool CQMMDXContest::isSpecialCategory(const QString& info)
{
    // Only the last letter decides: SAM and EUY match, SAC does not. The match is case-sensitive,
    // so a lower-case m is no special category.
    static const QRegularExpression pattern(QStringLiteral("M$|Q$|Y$"));
    return pattern.match(info).hasMatch();
}

QString CQMMDXContest::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindManchesterMineira");
}

bool CQMMDXContest::couldBePrefixMultiplier(const TransientQso& qso) const
{
    // A station without a country record fails the continent test and gives no prefix.
    return ContestRulesBase::couldBePrefixMultiplier(qso) && inSouthAmerica(infoForQso(qso));
}

QString CQMMDXContest::prefixMultiplierCode(const TransientQso& qso, QLError* error) const
{
    // Prefixes being switched off is a setup mistake and is only logged, while a call without a
    // usable prefix is reported through error.
    if (!hasPrefixMultipliers()) {
        qWarning().noquote() << QStringLiteral("%1 called with no prefix multipliers dictionary")
                                    .arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    // The prefix comes from the call text alone, with no look at the continent.
    // couldBePrefixMultiplier makes that test, so it must be asked as well.
    const QString prefix = Callsigns::prefixForCall(qso.receivedExchange.call());
    if (!prefix.isEmpty())
        return prefix;
    refuse(error, QStringLiteral("Cannot identify SA prefix multiplier for %1:").arg(qso.receivedExchange.call()),
           QStringLiteral("Only QSOs with SA stations count as prefix multipliers."), 1);
    return {};
}

// A South American prefix counts once per band, in every mode.
void CQMMDXContest::makeMultiplierKey(int kind, const TransientQso& qso, const QString& code, quint64 band,
                                      const QString& mode, RulesKey& key) const
{
    if (kind != 3)
        return ContestRulesBase::makeMultiplierKey(kind, qso, code, band, mode, key);
    // PY2 on 40 m gives PY240 and on 20 m PY220. The contest's bands all have two digits, so two
    // different pairs cannot form the same key. An empty code stays empty, or the band alone would
    // look like a multiplier.
    key.share(code.isEmpty() ? QString() : code + QString::number(band));
}

qint64 CQMMDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // The category outranks everything below: a station sending SAQ is worth 10 even from the own
    // country or from a ship.
    if (isSpecialCategory(qso.receivedExchange.info()))
        return 10;
    // Ships get a flat 3 on every band, settled before their country or continent is looked at.
    if (Callsigns::isMaritimeMobile(qso.receivedExchange.call()))
        return 3;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    if (sameCode(mine, theirs))
        return 1;
    const bool lowBand = qso.band() == 80 || qso.band() == 40;
    // The low bands pay double: 4 against 2 within the continent, 6 against 3 beyond it. When
    // either record is missing both comparisons fail, so the QSO scores as one with another
    // continent.
    if (sameContinent(mine, theirs))
        return lowBand ? 4 : 2;
    return lowBand ? 6 : 3;
}

void CQMMDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // Unlike the sideband line, this one closes with the transmitter number after the received
    // exchange, and its info fields are six wide.
    CabrilloFields::Line(text)
        .field(s.report(), 3)
        .blank()
        .field(s.info(), 6)
        .blank()
        .field(r.call(), 13)
        .blank()
        .field(r.report(), 3)
        .blank()
        .field(r.info(), 6)
        .blank()
        .number(quint64(transmitterNumber(*this, qso)), 0, 0, false)
        .end();
}
