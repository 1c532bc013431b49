/*
 * Defines four contests built around Russian or Ukrainian stations, whose oblasts or districts
 * count as region multipliers. Each initialize() runs the base initializer, then a shared exchange
 * helper, and then installs its multiplier tables. Afterwards a test on the received call
 * (isRussian() or isUkrainian()) decides the kind of the received info, whether a region can count
 * and, in most of them, the points. If no region table could be installed, QSOs are still scored
 * but regions are not counted.
 */
#include "contest/definitions/RussianUkrainian.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/WorldwideSupport.h"
#include "contest/regions/Oblasts.h"
#include "contest/regions/RussianDistricts.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"
#include "platform/StatusLog.h"

QL_REGISTER_CONTEST_RULES(RussianDXContest);
QL_REGISTER_CONTEST_RULES(RussianWWMultimodeContest);
QL_REGISTER_CONTEST_RULES(UkrainianDXContest);
QL_REGISTER_CONTEST_RULES(RDAC);

using namespace DefinitionSupport;
using namespace WorldwideSupport;

// The set is built on the first call and kept, so the reference stays valid for the rest of the
// program. European Russia, Kaliningrad and Asiatic Russia are separate entities in the country
// list, and all three must be tested to find a Russian station.
const QSet<QString>& russianCountryCodes()
{
    static const QSet<QString> codes{QStringLiteral("UA"), QStringLiteral("UA2"), QStringLiteral("UA9")};
    return codes;
}

namespace {

const QString kInfoKindUA = QStringLiteral("InfoKindUA");
const QString kInfoKindUR = QStringLiteral("InfoKindUR");

// A call that matches no country gives no info and counts as not Russian.
bool codeIsRussian(const ContestRulesBase& rules, const QString& call)
{
    const MultiplierInfoPtr info = rules.infoForCall(call);
    return info && russianCountryCodes().contains(info->code);
}

// The oblast table of the country file as the rules' region table. A country file without
// oblast lines (the public one has none) gives no table: the oblasts are then not counted,
// and one status line says why, rather than every QSO of the country turning suspect.
void installOblasts(ContestRulesBase& rules, const OblastTable& oblasts, const QString& country)
{
    RegionTable table = oblasts.oblastInfoDict();
    if (table.isEmpty()) {
        // Clearing the table, rather than installing an empty one, is what makes the
        // hasRegionMultipliers() tests in this code fail.
        rules.setRegionMultipliers(nullptr);
        StatusLog::shared().informUser(
            QStringLiteral("%1: the country file has no %2 oblast lines, so oblasts are not counted.")
                .arg(rules.contestName(), country));
        return;
    }
    // The table is moved into shared ownership, so the rules keep a copy of their own, apart from
    // the oblast source.
    rules.setRegionMultipliers(std::make_shared<const RegionTable>(std::move(table)));
}

// The received side uses Info where the sent side uses Serial, because the other station may
// answer with an oblast or district code. RDAC takes only this part and sets its own multiplier
// rules.
void setCommonExchange(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    rules.setHasSentSerial(true);
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    rules.setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    rules.setQsosArePerBand(true);
    // The same station may be worked again on another band or in another mode.
    rules.setQsosArePerMode(true);
}

// Adds what the three oblast contests share: the received info may be a plain serial, and a
// multiplier counts once per band whatever the mode.
void setOblastExchange(ContestRulesBase& rules)
{
    setCommonExchange(rules);
    rules.setReceivedInfoTip(QStringLiteral("Oblast or Serial"));
    rules.setInfoMightBeSerial(true);
    rules.setMultipliersArePerBand(true);
    rules.setMultipliersArePerMode(false);
}

// Report, serial, call, report, oblast or serial; the transmitter number when asked for.
void appendOblastLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso, bool transmitter)
{
    // The start of the line writes the sent call as it is; the columns below make their own
    // texts single-line, so the QSO is copied only for a sent call that needs it.
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    if (CabrilloFields::isSingleLine(s.call()))
        rules.appendCabrilloQsoPreamble(text, qso, 13);
    else
        rules.appendCabrilloQsoPreamble(text, cabrilloSafe(qso), 13);
    // The widths 3, 6, 13, 3 and 6 with single blanks between them make 35 characters when each
    // text fits its column.
    appendColumn(text, s.report(), 3);
    text += QLatin1Char(' ');
    appendColumn(text, s.serial(), 6);
    text += QLatin1Char(' ');
    appendColumn(text, r.call(), 13);
    text += QLatin1Char(' ');
    appendColumn(text, r.report(), 3);
    text += QLatin1Char(' ');
    appendColumn(text, r.info(), 6);
    // Only the Russian DX contest asks for this last column; the other callers end the line after
    // the received info.
    if (transmitter) {
        text += QLatin1Char(' ');
        text += QString::number(transmitterNumber(rules, qso));
    }
    text += QLatin1Char('\n');
}

} // namespace

// ---- Russian DX contest ------------------------------------------------------------------------

void RussianDXContest::initialize()
{
    ContestRulesBase::initialize();
    setOblastExchange(*this);
    // The list number here and the one given to countryTable() must agree, or calls would be
    // resolved against one country list and counted against another.
    setCountryListId(1);
    setCountryMultipliers(countryTable(1));
    installOblasts(*this, Oblasts::sharedOblasts(), QStringLiteral("Russian"));
}

bool RussianDXContest::isRussian(const QString& call) const
{
    // A station at sea is in no country, so a Russian call signing /MM is not Russian here and
    // brings no oblast.
    return !Callsigns::isMaritimeMobile(call) && codeIsRussian(*this, call);
}

bool RussianDXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isRussian(qso.receivedExchange.call());
}

QString RussianDXContest::infoKind(const TransientQso& qso) const
{
    // An empty kind means that the info is an ordinary serial and is not looked up as an oblast.
    return isRussian(qso.receivedExchange.call()) ? kInfoKindUA : QString();
}

QStringList RussianDXContest::possibleInfoKinds(const TransientQso&) const
{
    return {kInfoKindUA};
}

qint64 RussianDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const QString& call = qso.receivedExchange.call();
    // Must come before relationOf(), which might otherwise score the ship by the home country of
    // its call.
    if (Callsigns::isMaritimeMobile(call))
        return 5;
    // Any Russian station is worth 10, also to another Russian. The 2 points for the same country
    // are thus left to pairs outside Russia, such as two German stations.
    if (isRussian(call))
        return 10;
    switch (relationOf(*this, qso)) {
    case Relation::Unknown:
        return -1;
    case Relation::SameCountry:
        return 2;
    case Relation::SameContinent:
        return 3;
    case Relation::OtherContinent:
        break;
    }
    return 5;
}

void RussianDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendOblastLine(*this, text, qso, true);
}

PracticeExchangeGenerator* RussianDXContest::practiceGenerator() const
{
    // The cast drops const because get() is handed a modifiable pointer to the rules. That is
    // sound only while the rules object itself was not created const.
    return m_generator.get(const_cast<RussianDXContest*>(this));
}

// ---- Russian World Wide Multimode contest -------------------------------------------------------

void RussianWWMultimodeContest::configureEvents()
{
    setContestBands({160, 80, 40, 20, 15, 10});
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK")});
}

void RussianWWMultimodeContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setOblastExchange(*this);
    setCountryListId(0);
    setCountryMultipliers(countryTable(0));
    installOblasts(*this, Oblasts::sharedOblasts(), QStringLiteral("Russian"));
}

bool RussianWWMultimodeContest::isRussian(const QString& call) const
{
    // Unlike in the Russian DX contest, maritime mobile calls get no separate treatment here.
    return codeIsRussian(*this, call);
}

bool RussianWWMultimodeContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isRussian(qso.receivedExchange.call());
}

QString RussianWWMultimodeContest::infoKind(const TransientQso& qso) const
{
    return isRussian(qso.receivedExchange.call()) ? kInfoKindUA : QString();
}

QStringList RussianWWMultimodeContest::possibleInfoKinds(const TransientQso&) const
{
    return {kInfoKindUA};
}

qint64 RussianWWMultimodeContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // Starts at the value for another continent, which an unknown relation keeps too; only the two
    // nearer relations lower it.
    qint64 points = 5;
    switch (relationOf(*this, qso)) {
    case Relation::SameCountry:
        points = 1;
        break;
    case Relation::SameContinent:
        points = 3;
        break;
    case Relation::Unknown:
    case Relation::OtherContinent:
        break;
    }
    const quint64 band = qso.band();
    // The low bands count double: a QSO within the continent gives 3 on 20 m and 3 * 2 = 6 on 40
    // m. The condition covers all three comparisons, since the conditional operator binds more
    // loosely than ||.
    return band == 160 || band == 80 || band == 40 ? points * 2 : points;
}

void RussianWWMultimodeContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendOblastLine(*this, text, qso, false);
}

// ---- Ukrainian DX contest -----------------------------------------------------------------------

void UkrainianDXContest::initialize()
{
    ContestRulesBase::initialize();
    setOblastExchange(*this);
    setCountryListId(1);
    setCountryMultipliers(countryTable(1));
    // The Ukrainian oblasts come from a table of their own; the rest of the setup matches the
    // Russian DX contest.
    installOblasts(*this, UkrainianOblasts::sharedUkrainianOblasts(), QStringLiteral("Ukrainian"));
}

bool UkrainianDXContest::isUkrainian(const QString& call) const
{
    const MultiplierInfoPtr info = infoForCall(call);
    // The info is checked before its code is read, because an unresolved call has none.
    return info && info->code == QLatin1String("UR");
}

bool UkrainianDXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isUkrainian(qso.receivedExchange.call());
}

QString UkrainianDXContest::infoKind(const TransientQso& qso) const
{
    return isUkrainian(qso.receivedExchange.call()) ? kInfoKindUR : QString();
}

QStringList UkrainianDXContest::possibleInfoKinds(const TransientQso&) const
{
    return {kInfoKindUR};
}

qint64 UkrainianDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // Tested before the relation, so two Ukrainian stations score 10 for each other and not 1.
    if (isUkrainian(qso.receivedExchange.call()))
        return 10;
    switch (relationOf(*this, qso)) {
    case Relation::Unknown:
        return -1;
    case Relation::SameCountry:
        return 1;
    case Relation::SameContinent:
        return 2;
    case Relation::OtherContinent:
        break;
    }
    return 3;
}

void UkrainianDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendOblastLine(*this, text, qso, false);
}

// ---- RDA contest --------------------------------------------------------------------------------

void RDAC::initialize()
{
    ContestRulesBase::initialize();
    setCommonExchange(*this);
    setReceivedInfoTip(QStringLiteral("RDA District"));
    // A district counts once in the whole contest, while the shared exchange still lets the
    // station be worked again per band and mode. Country multipliers are not set here.
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(false);
    // The district list is kept for the life of the process once read; without the file there
    // is no table (its loader has said so once).
    if (const RegionTable* districts = RussianDistricts::multipliers())
        setRegionMultipliers(std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), districts));
}

bool RDAC::isRussian(const QString& call) const
{
    return codeIsRussian(*this, call);
}

bool RDAC::maybeViable(const TransientQso& qso, QLError* error) const
{
    // The base check runs first, so its own error is the one reported when both would fail.
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // The test looks at the received call alone; refuse() fills in the error and its result
    // becomes the answer.
    if (!isRussian(qso.receivedExchange.call()))
        return refuse(error, QStringLiteral("Invalid QSO:"),
                      QStringLiteral("Stations outside Russia may work only stations inside Russia."));
    return true;
}

bool RDAC::couldBeRegionMultiplier(const TransientQso& qso) const
{
    // Needs the district table as well, so without the district file no QSO is taken for a
    // multiplier.
    return hasRegionMultipliers() && isRussian(qso.receivedExchange.call());
}

QString RDAC::infoKind(const TransientQso&) const
{
    // The kind does not depend on the QSO, because maybeViable() accepts only Russian stations and
    // they send a district.
    return QStringLiteral("InfoKindRDADistrict");
}

qint64 RDAC::qsoPoints(const TransientQso& qso) const
{
    // Being viable already includes being Russian, so one flat value is enough and anything else
    // gives -1.
    return maybeViable(qso) ? 10 : -1;
}

void RDAC::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
