/*
 * Implements five national society contests on top of ContestRulesBase. Each initialize sets the
 * exchange fields, the duplicate and multiplier scope, and the multiplier tables; the helpers in
 * the unnamed namespace hold the settings that several contests share. For a logged QSO the
 * country code of the worked call decides whether it can be a region multiplier and what it
 * scores. Every qsoPoints asks maybeViable first and returns -1 for a QSO that is refused. The
 * Portuguese and Polish classes also branch on the entrant's own side, both when setting up and
 * when scoring.
 */
#include "contest/definitions/NationalSocietyContests.h"

#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/FrenchDistricts.h"
#include "contest/regions/ItalianProvinces.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/PortugueseDistricts.h"
#include "contest/regions/SpanishProvinces.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(REF);
QL_REGISTER_CONTEST_RULES(ARIDXContest);
QL_REGISTER_CONTEST_RULES(KingOfSpainDXContest);
QL_REGISTER_CONTEST_RULES(PortugalDayContest);
QL_REGISTER_CONTEST_RULES(PolishDXContest);

using namespace DefinitionSupport;

namespace {

// Wraps a table in a shared_ptr that owns nothing: the empty owner means that no release ever
// deletes the table. The pointer is valid only as long as the table lives, so pass only tables
// that last for the whole process, never a local or a temporary.
template <typename T>
std::shared_ptr<const T> processWide(const T& table)
{
    return std::shared_ptr<const T>(std::shared_ptr<void>(), &table);
}

// Compares whole country codes, not call prefixes, so EA does not cover EA6 and each code must be
// listed. A call whose country is not known has an empty code and matches nothing.
bool codeIn(const ContestRulesBase& rules, const QString& call, std::initializer_list<const char*> codes)
{
    const QString code = entityCode(rules, call);
    if (code.isEmpty())
        return false;
    for (const char* c : codes) {
        if (code == QLatin1String(c))
            return true;
    }
    return false;
}

// Gives false when either country is missing, so callers score an unknown country as if it were on
// another continent.
bool sameContinent(const MultiplierInfoPtr& a, const MultiplierInfoPtr& b)
{
    return a && b && a->continent == b->continent;
}

// Description, serial flag and active fields describe the same exchange and must change together;
// sendInfo is the counterpart for entrants who send a subdivision instead of a number.
void sendSerial(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    rules.setHasSentSerial(true);
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
}

void sendInfo(ContestRulesBase& rules, const QString& description)
{
    rules.setSentExchangeDescription(description);
    rules.setHasSentSerial(false);
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
}

void receiveInfo(ContestRulesBase& rules, const QString& tip)
{
    rules.setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    rules.setReceivedInfoTip(tip);
}

// Multipliers never count per mode here, whatever qsosPerMode says. With true, a station worked on
// 20 m in CW and again in SSB makes two QSOs but one multiplier on that band; with false the
// second contact is not a separate QSO.
void perBand(ContestRulesBase& rules, bool qsosPerMode)
{
    rules.setQsosArePerBand(true);
    rules.setQsosArePerMode(qsosPerMode);
    rules.setMultipliersArePerBand(true);
    rules.setMultipliersArePerMode(false);
}

const QList<quint64> kWithout160{80, 40, 20, 15, 10};

// The French, Spanish and Portuguese tables hold copies of country records. They are made over
// the country file the rules judge calls with, so a table and the calls always agree.
std::function<MultiplierInfoPtr(const QString&)> countryForCall()
{
    // The lookup is fetched once, when the function is made, and kept in the closure. Without a
    // country file each call gives null.
    return [lookup = RulesServices::countries()](const QString& call) -> MultiplierInfoPtr {
        return lookup ? lookup->infoForCall(call, 0) : nullptr;
    };
}

// Indexes the country list by code so that a table builder can ask for a country directly. If a
// code occurs twice, the later entry replaces the earlier one. Without a country file the index
// stays empty, and an unknown code gives null.
std::function<MultiplierInfoPtr(const QString&)> countryForCode()
{
    QHash<QString, MultiplierInfoPtr> byCode;
    if (const auto lookup = RulesServices::countries()) {
        for (const MultiplierInfoPtr& country : lookup->countries(0)) {
            if (country)
                byCode.insert(country->code, country);
        }
    }
    return [byCode](const QString& code) { return byCode.value(code); };
}

} // namespace

// ---- French HF championship ------------------------------------------------------------------

void REF::initialize()
{
    ContestRulesBase::initialize();
    // One rules object covers a single mode, CW or SSB, chosen by isCW().
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
    setContestBands(kWithout160);
    sendSerial(*this);
    receiveInfo(*this, QStringLiteral("French Department or DOM Prefix"));
    perBand(*this, false);
    // The French table is built by country code, while the Spanish and Portuguese ones look
    // countries up by call.
    setRegionMultipliers(std::make_shared<const RegionTable>(FrenchDistricts::buildTable(countryForCode())));
}

bool REF::isFrance(const QString& call) const
{
    return codeIn(*this, call, {"F"});
}

bool REF::isFrenchTerritory(const QString& call) const
{
    return codeIn(*this, call, {"FG", "FH", "FJ", "FK", "FM", "FO", "FP", "FR", "FT", "FW", "FY"});
}

// Territories count as region multipliers too, although infoKind names a district kind only for F
// itself.
bool REF::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const QString& call = qso.receivedExchange.call();
    return hasRegionMultipliers() && (isFrance(call) || isFrenchTerritory(call));
}

bool REF::maybeViable(const TransientQso& qso, QLError* error) const
{
    // The base check runs first, so its refusal and message take precedence over the country rule
    // below.
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    const QString& call = qso.receivedExchange.call();
    if (isFrance(call) || isFrenchTerritory(call))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("Stations outside France may work only stations in France or French Territories."), 1);
}

QString REF::infoKind(const TransientQso& qso) const
{
    return isFrance(qso.receivedExchange.call()) ? QStringLiteral("InfoKindFrenchDistrict") : QString();
}

QStringList REF::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindFrenchDistrict")};
}

// Only the continent matters: a European entrant gets 1 for F and 3 for a French territory in the
// Caribbean.
qint64 REF::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    return sameContinent(myInfo(), infoForQso(qso)) ? 1 : 3;
}

void REF::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- ARI International DX --------------------------------------------------------------------

void ARIDXContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    sendSerial(*this);
    receiveInfo(*this, QStringLiteral("Province or serial"));
    perBand(*this, true);
    // Sardinia is "IS" in the public country file: it stays out like "IS0".
    setCountryMultipliers(countryTable(
        0, {QStringLiteral("I"), QStringLiteral("IS0"), QStringLiteral("IS"), QStringLiteral("IT9")}));
    // Both Italian tables are wrapped without being copied, so they must outlive these rules.
    setRegionMultipliers(processWide(ItalianProvinces::multipliers()));
    setRegionMultiplierCodeForAlternateCode(processWide(ItalianProvinces::alternateCodes()));
}

void ARIDXContest::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK")});
}

// These are the same four codes that initialize leaves out of the country table. Keep the two
// lists in step, or an Italian station could count both as a country and as a province.
bool ARIDXContest::isItalian(const QString& call) const
{
    return codeIn(*this, call, {"I", "IS0", "IS", "IT9"});
}

QString ARIDXContest::infoKind(const TransientQso& qso) const
{
    return isItalian(qso.receivedExchange.call()) ? QStringLiteral("InfoKindItalianProvince") : QString();
}

QStringList ARIDXContest::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindItalianProvince")};
}

bool ARIDXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isItalian(qso.receivedExchange.call());
}

qint64 ARIDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // Tested before the own-country rule. A German entrant gets 10 for Italy, 0 for Germany, 1 for
    // France and 3 for Japan.
    if (isItalian(qso.receivedExchange.call()))
        return 10;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Both countries must be known for the zero; if one is missing, the QSO falls through to the
    // continent rule and gives 3.
    if (mine && theirs && mine->code == theirs->code)
        return 0;
    return sameContinent(mine, theirs) ? 1 : 3;
}

void ARIDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- King of Spain ---------------------------------------------------------------------------

void KingOfSpainDXContest::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
    setContestBands({160, 80, 40, 20, 15, 10});
    sendSerial(*this);
    receiveInfo(*this, QStringLiteral("Spanish province code or Serial"));
    // The received field holds a province code from Spanish stations and a serial from the others,
    // so a number there has to be accepted.
    setInfoMightBeSerial(true);
    perBand(*this, false);
    // The list id and the country table below must name the same country list, or calls would be
    // judged by one list and counted by another.
    setCountryListId(1);
    setCountryMultipliers(countryTable(1));
    setRegionMultipliers(std::make_shared<const RegionTable>(SpanishProvinces::buildTable(countryForCall())));
}

bool KingOfSpainDXContest::isSpain(const QString& call) const
{
    return codeIn(*this, call, {"EA", "EA6", "EA8", "EA9"});
}

bool KingOfSpainDXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isSpain(qso.receivedExchange.call());
}

QString KingOfSpainDXContest::infoKind(const TransientQso& qso) const
{
    return isSpain(qso.receivedExchange.call()) ? QStringLiteral("InfoKindSpanishProvince") : QString();
}

QStringList KingOfSpainDXContest::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindSpanishProvince")};
}

qint64 KingOfSpainDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // The continent plays no part: any Spanish code, including EA8 and EA9, gives 3, and every
    // other viable QSO gives 1.
    return isSpain(qso.receivedExchange.call()) ? 3 : 1;
}

void KingOfSpainDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- Portugal Day ----------------------------------------------------------------------------

void PortugalDayContest::initialize()
{
    ContestRulesBase::initialize();
    setContestBands(kWithout160);
    // Only the sent exchange depends on the side; the received fields, bands and multiplier tables
    // below are the same for both.
    if (isInside())
        sendInfo(*this, QStringLiteral("Call   Report   District/County"));
    else
        sendSerial(*this);
    receiveInfo(*this, QStringLiteral("Serial/District/County"));
    setInfoMightBeSerial(true);
    perBand(*this, true);
    setCountryMultipliers(countryTable(0));
    setRegionMultipliers(std::make_shared<const RegionTable>(PortugueseDistricts::buildTable(countryForCall())));
}

bool PortugalDayContest::isPortuguese(const QString& call) const
{
    return codeIn(*this, call, {"CT", "CT3", "CU"});
}

bool PortugalDayContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isPortuguese(qso.receivedExchange.call());
}

QString PortugalDayContest::infoKind(const TransientQso& qso) const
{
    // Goes through couldBeRegionMultiplier, so the kind is also empty when no region table is set,
    // not just for calls outside Portugal.
    return couldBeRegionMultiplier(qso) ? QStringLiteral("InfoKindPortugueseDistrict") : QString();
}

QStringList PortugalDayContest::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindPortugueseDistrict")};
}

qint64 PortugalDayContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // A Portuguese station is worth 5 to an inside entrant and 10 to an outside one.
    if (isPortuguese(qso.receivedExchange.call()))
        return isInside() ? 5 : 10;
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Inside entrants are measured against EU rather than their own continent: 1 for Europe, 2
    // elsewhere. An unknown country gives 2 on either side.
    if (isInside())
        return theirs && theirs->continent == QLatin1String("EU") ? 1 : 2;
    return sameContinent(myInfo(), theirs) ? 1 : 2;
}

void PortugalDayContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

void PortugalDayContest::adjustScoreMultipliers(ScoreCounts& counts) const
{
    const QString all = QStringLiteral("ALL");
    // Weights the overall region count, so 4 districts become 20. The operation multiplies in
    // place and must run once per set of counts, since a second run would weight them by 25.
    counts.mults[all][all][QStringLiteral("Region")] *= 5;
    // The grand total has to be summed again after the weighting, or it would still hold the
    // unweighted districts.
    counts.mults[all][all][all] = counts.sumOfKinds(all, all);
}

// ---- Polish DX -------------------------------------------------------------------------------

void PolishDXContest::initialize()
{
    ContestRulesBase::initialize();
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setReceivedInfoTip(QStringLiteral("Voivdeship"));
    // The tables are chosen once, here, while maybeViable and qsoPoints ask for the side on each
    // call. If the entrant's country changed without a new initialize, tables and scoring would
    // follow different sides.
    if (isPolishEntrant()) {
        sendInfo(*this, QStringLiteral("Call   Report   Voivodeship"));
        setSentInfoTip(QStringLiteral("Voivodeship"));
        setSentInfoKind(QStringLiteral("InfoKindSP"));
        setCountryMultipliers(countryTable(0));
        // Lists SP as an excluded country for Polish entrants, who count countries and get no
        // region table here.
        setExcludedQsoCountryCodes(std::make_shared<const QSet<QString>>(QSet<QString>{QStringLiteral("SP")}));
    } else {
        sendSerial(*this);
        setRegionMultipliers(processWide(Multipliers::polishProvinces()));
    }
}

// An own call without a known country counts as a foreign entrant.
bool PolishDXContest::isPolishEntrant() const
{
    const MultiplierInfoPtr mine = myInfo();
    return mine && mine->code == QLatin1String("SP");
}

bool PolishDXContest::isPolish(const QString& call) const
{
    return codeIn(*this, call, {"SP"});
}

bool PolishDXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isPolish(qso.receivedExchange.call());
}

QString PolishDXContest::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindSP");
}

bool PolishDXContest::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // The two checks below bind foreign entrants only; Polish entrants need to pass just the base
    // check.
    if (isPolishEntrant())
        return true;
    const QString& info = qso.receivedExchange.info();
    // An empty field passes, so a QSO is not refused merely because its province is still to be
    // entered. This check comes before the country check, so a foreign call with a wrong code is
    // reported for the code.
    if (!info.isEmpty() && !Multipliers::polishProvinces().contains(info))
        return refuse(error, QStringLiteral("Invalid QSO:"),
                      QStringLiteral("The info field value, %1, is not a valid Polish province code.").arg(info), 1);
    if (!isPolish(qso.receivedExchange.call()))
        return refuse(error, QStringLiteral("Invalid QSO:"), QStringLiteral("Foreign stations may work only Polish stations."),
                      1);
    return true;
}

qint64 PolishDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // Foreign entrants get a flat 3, since maybeViable has already refused stations outside
    // Poland.
    if (!isPolishEntrant())
        return 3;
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Unlike the other contests here, an unknown country makes the QSO invalid for a Polish
    // entrant instead of scoring it as another continent.
    if (!theirs)
        return -1;
    return theirs->continent == QLatin1String("EU") ? 1 : 3;
}

void PolishDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
