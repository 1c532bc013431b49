/*
 * Sets up, scores and formats two contests built round Belgian stations. Each class fills in its
 * bands, modes, exchange fields and multiplier tables in initialize(), after the base class has
 * done its part; the scoring methods are const and work from the received call of the QSO they are
 * given. In the DX contest, entity tests sort a call as Belgian, European Union or neither, and
 * points, multipliers and info kind follow from that. In the spring contest one test, whether the
 * call is in ON, decides viability, and the points follow viability.
 */
#include "contest/definitions/UBAContests.h"

#include <QSet>

#include "contest/RulesRegistry.h"
#include "contest/RulesText.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/UBASections.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(UBADXContest);
QL_REGISTER_CONTEST_RULES(UBASpring);

using namespace DefinitionSupport;

namespace {

// Covers the sent side alone, which both contests share; each initialize() lists its own received
// fields after this call.
void configureSerialExchange(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    rules.setHasSentSerial(true);
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
}

// A serial of at least four digits, zero-filled; a negative one is written as 0.
QString fourDigits(const QString& serial)
{
    const qint64 value = RulesText::intValue(serial);
    // The sign is tested before the cast, because -1 turned into quint64 would be
    // 18446744073709551615.
    return number(value < 0 ? 0 : quint64(value), 4, 4, true);
}

// The closing left() holds the result to at most width characters, so an overlong call or report
// cannot push the later columns of the line to the right.
QString cut(const QString& text, qsizetype width)
{
    return field(text, width).left(width);
}

// The country file's European Union list (the 41 codes of its European Union table); Belgium
// is not among them.
bool isEuropeanUnionCode(const QString& code)
{
    // Built once, on first use. The match is exact and case-sensitive, so EA6 and EA8 need entries
    // of their own beside EA.
    static const QSet<QString> codes{
        "5B", "9A", "9H", "CT", "CT3", "CU", "DL", "EA", "EA6", "EA8", "EI", "ES", "F",   "FG",
        "FM", "FR", "FY", "HA", "I",   "IS", "LX", "LY", "LZ",  "OE",  "OH", "OH0", "OJ0", "OK",
        "OM", "OZ", "PA", "S5", "SM",  "SP", "SV", "SV5", "SV9", "SV/a", "TK", "YL", "YO"};
    return codes.contains(code);
}

} // namespace

// ---- UBA DX ----------------------------------------------------------------------------------

void UBADXContest::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
    setContestBands({80, 40, 20, 15, 10});
    configureSerialExchange(*this);
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::ReceivedReport, EntryField::Serial, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("Belgian province"));
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setCountryMultipliers(countryTable(0));
    // The shared_ptr is made from an empty owner, so it points at the table without owning it and
    // never deletes it. The table must therefore outlive these rules.
    setRegionMultipliers(
        std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &Multipliers::belgianProvinces()));
    setHasPrefixMultipliers(true);
}

bool UBADXContest::isBelgian(const QString& call) const
{
    return entityCode(*this, call) == QLatin1String("ON");
}

// Also false for a Belgian call, as ON is not in the list, and for a call whose entity code is
// empty. The Belgian and European Union cases therefore never overlap.
bool UBADXContest::isEuropeanUnion(const QString& call) const
{
    const QString code = entityCode(*this, call);
    return !code.isEmpty() && isEuropeanUnionCode(code);
}

QString UBADXContest::infoKind(const TransientQso& qso) const
{
    return isBelgian(qso.receivedExchange.call()) ? QStringLiteral("InfoKindBelgianProvince")
                                                  : QStringLiteral("InfoKindDX");
}

// Belgian stations drop out here; they count through their province and prefix instead.
bool UBADXContest::couldBeCountryMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeCountryMultiplier(qso) && isEuropeanUnion(qso.receivedExchange.call());
}

// Does not ask the base class, unlike the country and prefix tests. The received info is not
// looked at either, so a Belgian QSO passes even while its province is still blank.
bool UBADXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isBelgian(qso.receivedExchange.call());
}

bool UBADXContest::couldBePrefixMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBePrefixMultiplier(qso) && isBelgian(qso.receivedExchange.call());
}

// The European Union test runs first, so the base class looks up a code just for listed entities.
// For other calls, Belgian ones included, the reason goes into error and the code comes back
// empty.
QString UBADXContest::countryMultiplierCode(const TransientQso& qso, QLError* error) const
{
    if (isEuropeanUnion(qso.receivedExchange.call()))
        return ContestRulesBase::countryMultiplierCode(qso, error);
    refuse(error, QStringLiteral("Not a country multiplier:"),
           QStringLiteral("%1 does not parse into a recognized country in the Countries database, or the country is "
                          "not in the UBA list of European Union countries.")
               .arg(qso.receivedExchange.call()),
           1);
    return {};
}

QString UBADXContest::prefixMultiplierCode(const TransientQso& qso, QLError* error) const
{
    if (isBelgian(qso.receivedExchange.call()))
        return Callsigns::prefixForCall(qso.receivedExchange.call());
    refuse(error, QStringLiteral("Not a Prefix multiplier:"), QStringLiteral("The QSO is not a Belgian station."), 1);
    return {};
}

// A viable QSO gives 10 points for a call in ON, 3 for one in DL and 1 for one in K. A call
// without a known entity also falls through to 1, and -1 marks a QSO that is not viable.
qint64 UBADXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    if (isBelgian(qso.receivedExchange.call()))
        return 10;
    return isEuropeanUnion(qso.receivedExchange.call()) ? 3 : 1;
}

// Report, serial and "--" sent; call, report, serial and section received.
void UBADXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // A blank info is written as "--" to keep the last column filled. The info is not cut to a
    // width, as nothing follows it on the line.
    const QString info = cabrilloText(r.info());
    text += cut(s.report(), 3) + QLatin1Char(' ') + fourDigits(s.serial()) + QStringLiteral(" --     ") +
            cut(r.call(), 13) + QLatin1Char(' ') + cut(r.report(), 3) + QLatin1Char(' ') + fourDigits(r.serial()) +
            QLatin1Char(' ') + (info.isEmpty() ? QStringLiteral("--") : info) + QLatin1Char('\n');
}

// ---- UBA Spring ------------------------------------------------------------------------------

void UBASpring::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    const QString name = contestName();
    // A name with neither text leaves the bands as the base class set them. The comparison is
    // case-sensitive.
    if (name.contains(QLatin1String("6m")))
        setContestBands({6});
    else if (name.contains(QLatin1String("2m")))
        setContestBands({2});
    configureSerialExchange(*this);
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("UBA Section code or 'XXX'"));
    setInfoMightBeSerial(true);
    setQsosArePerBand(false);
    setQsosArePerMode(true);
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(true);
    setRegionMultipliers(std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &UBASections::multipliers()));
}

// The 80 m names have to carry the mode as well: "80m CW" allows CW alone and "80m SSB" allows SSB
// alone. Any name that matches none of the tests gets both modes.
void UBASpring::configureEvents()
{
    const QString name = contestName();
    const QString cw = QStringLiteral("CW"), ssb = QStringLiteral("SSB");
    if (name.contains(QLatin1String("2m")) || name.contains(QLatin1String("6m")))
        setContestQsoModeNames({cw, ssb});
    else if (name.contains(QLatin1String("80m CW")))
        setContestQsoModeNames({cw});
    else if (name.contains(QLatin1String("80m SSB")))
        setContestQsoModeNames({ssb});
    else
        setContestQsoModeNames({cw, ssb});
}

// More than a multiplier test: maybeViable() and infoKind() rest on it too. Were the region table
// taken away so that hasRegionMultipliers() turned false, every QSO would be refused, not just
// left without a multiplier. A call without a country record fails here as well.
bool UBASpring::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const MultiplierInfoPtr info = infoForQso(qso);
    return hasRegionMultipliers() && info && info->code == QLatin1String("ON");
}

// The base class goes first, so its own reason for a refusal is the one reported. The rule looks
// at the other station's entity alone, whatever the entry's own.
bool UBASpring::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    if (couldBeRegionMultiplier(qso))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("Stations outside ON may work only stations in ON."), 1);
}

QString UBASpring::infoKind(const TransientQso& qso) const
{
    return couldBeRegionMultiplier(qso) ? QStringLiteral("InfoKindUBASection") : QStringLiteral("InfoKindDashDash");
}

qint64 UBASpring::qsoPoints(const TransientQso& qso) const
{
    return maybeViable(qso) ? 3 : -1;
}

// Used for both sides of the line so that their columns match. Serial 12 with info "ABC" gives
// "0012 ABC", and with info "AB" it gives "0012 ---"; just the length of the info is tested.
QString UBASpring::formattedExchange(const Exchange& exchange)
{
    const QString info = cabrilloText(exchange.info());
    return fourDigits(exchange.serial()) + QLatin1Char(' ') + (info.size() == 3 ? info : QStringLiteral("---"));
}

void UBASpring::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += cut(s.report(), 3) + QLatin1Char(' ') + formattedExchange(s) + QStringLiteral("    ") +
            cut(r.call(), 13) + QLatin1Char(' ') + cut(r.report(), 3) + QLatin1Char(' ') + formattedExchange(r) +
            QLatin1Char('\n');
}
