/*
 * Defines the rules of two Canadian QSO parties, each as a pair of classes for stations inside and
 * outside the party's area. Both classes of a pair take their bands, modes, points and district
 * table from the same helpers above them, so a change there reaches both sides. Each initialize
 * runs its base, then the shared setup, then its own texts and multipliers, and the outside
 * classes depend on that order because they reuse the county table. Most of the logic serves the
 * Prairies party from inside: the call is placed in a province, the received code is checked
 * against it, and a district is then credited as its province.
 */
#include "contest/definitions/WesternCanadianQsoParties.h"

#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/definitions/PartySetup.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(BritishColumbiaQsoPartyInBC);
QL_REGISTER_CONTEST_RULES(BritishColumbiaQsoPartyOutsideBC);
QL_REGISTER_CONTEST_RULES(CanadianPrairiesQsoPartyInCP);
QL_REGISTER_CONTEST_RULES(CanadianPrairiesQsoPartyOutsideCP);

using namespace DefinitionSupport;

namespace {

const QString kAlberta = QStringLiteral("AB");
const QString kSaskatchewan = QStringLiteral("SK");
const QString kManitoba = QStringLiteral("MB");

// ---- British Columbia

template <class Rules>
void britishColumbiaParty(Rules& rules)
{
    // Rules is the concrete class, derived from either QsoPartyInside or QsoPartyOutside, so one
    // template serves both.
    PartySetup::identify(rules, QStringLiteral("BC"), QStringLiteral("British Columbia"),
                         QStringLiteral("InfoKindBritishColumbiaDistrict"), Multipliers::britishColumbiaDistricts());
    // A multiplier worked on 40 CW, 40 SSB and 20 CW counts three times.
    rules.setMultipliersArePerBand(true);
    rules.setMultipliersArePerMode(true);
    rules.partyPracticeGenerator()->setMaxCountyLines(0);
}

void britishColumbiaEvents(ContestRulesBase& rules)
{
    rules.setContestBands({160, 80, 40, 20, 15, 10});
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

qint64 britishColumbiaPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    // Built once and shared by both British Columbia classes; a CW QSO is worth two SSB ones.
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 2}, {QStringLiteral("CW"), 4}};
    return PartySetup::pointsByMode(rules, qso, points, -1);
}

// ---- Canadian Prairies

const QStringList& prairiesProvinces()
{
    // Serves both as the party's region codes and as the test of which provinces
    // prairiesProvinceForCall may return.
    static const QStringList codes{kManitoba, kSaskatchewan, kAlberta};
    return codes;
}

const RegionTable& prairiesDistricts()
{
    // The joined table is copied into a static on first use, so the returned reference stays valid
    // for later callers.
    static const RegionTable table = *joinedTables(
        {&Multipliers::albertaDistricts(), &Multipliers::manitobaDistricts(), &Multipliers::saskatchewanDistricts()});
    return table;
}

const RegionTable& districtsOf(const QString& province)
{
    if (province == kAlberta)
        return Multipliers::albertaDistricts();
    if (province == kSaskatchewan)
        return Multipliers::saskatchewanDistricts();
    // Whatever is not Alberta or Saskatchewan ends here, so callers must pass one of the three
    // Prairies codes and never an empty one.
    return Multipliers::manitobaDistricts();
}

// What a Canadian record's name says of its province.
struct NamedProvince {
    // Other and None must stay apart: Other means the record names a province outside the Prairies
    // and settles the matter, while None lets the caller fall back on the call's district digit.
    enum Kind { Prairies, Other, None } kind = None;
    QString province; // a Prairies province
};

// The record must not be null, as its name is read; prairiesProvinceForCall checks that first.
NamedProvince provinceNamedBy(const MultiplierInfoPtr& record)
{
    // Records do not change, and one QSO's hooks ask about the same record several times in a
    // row: each thread keeps the last answer (holding the record, so it stays that record).
    thread_local MultiplierInfoPtr lastRecord;
    thread_local NamedProvince lastAnswer;
    if (record == lastRecord)
        return lastAnswer;
    NamedProvince named;
    // The match is a case-sensitive search for the code anywhere in the name, and the first of the
    // three found wins.
    for (const QString& province : {kAlberta, kSaskatchewan, kManitoba}) {
        if (record->name.contains(province)) {
            named = {NamedProvince::Prairies, province};
            break;
        }
    }
    if (named.kind == NamedProvince::None) {
        // The three Prairies codes have already failed to match, so a hit here can only be another
        // province.
        const RegionTable& provinces = CanadianProvinces::provinces();
        for (auto it = provinces.cbegin(); it != provinces.cend(); ++it) {
            if (record->name.contains(it.key())) {
                named.kind = NamedProvince::Other;
                break;
            }
        }
    }
    // Record and answer are replaced together, and a None answer is kept too, so a record that
    // names no province is not searched again on the next call.
    lastRecord = record;
    lastAnswer = named;
    return named;
}

template <class Rules>
void prairiesParty(Rules& rules)
{
    rules.setRegionCodes(prairiesProvinces());
    rules.setStateName(QStringLiteral("Canadian Prairies"));
    rules.setCountyInfoKind(QStringLiteral("InfoKindCanadianPrairiesDistrict"));
    // The counties get their own copy of the joined districts, held as const.
    rules.setCounties(std::make_shared<const RegionTable>(prairiesDistricts()));
    // Only the band is set here; the British Columbia setup also sets counting per mode.
    rules.setMultipliersArePerBand(true);
    rules.partyPracticeGenerator()->setMaxCountyLines(0);
}

void prairiesEvents(ContestRulesBase& rules)
{
    rules.setContestBands({40, 20, 15, 10});
    rules.setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

qint64 prairiesPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 1}, {QStringLiteral("CW"), 1}};
    return PartySetup::pointsByMode(rules, qso, points, -1);
}

} // namespace

// ---- British Columbia --------------------------------------------------------------------

void BritishColumbiaQsoPartyInBC::initialize()
{
    QsoPartyInside::initialize();
    britishColumbiaParty(*this);
    setReceivedInfoTip(QStringLiteral("District/State/Province/DX"));
    setSentExchangeDescription(QStringLiteral("Call   Report   District Code"));
    setSentInfoTip(QStringLiteral("District Code"));
    // From inside, the districts count one by one next to the states and provinces; the Prairies
    // party instead credits a district as its province.
    setRegionMultipliers(joinedTables({&Multipliers::britishColumbiaDistricts(), &UnitedStatesStates::fiftyStatesAndDC(),
                                       &CanadianProvinces::provinces()}));
    loadBonusCalls(QStringLiteral("BC-QSO-PARTY"));
}

void BritishColumbiaQsoPartyInBC::configureEvents()
{
    britishColumbiaEvents(*this);
}

qint64 BritishColumbiaQsoPartyInBC::qsoPoints(const TransientQso& qso) const
{
    return britishColumbiaPoints(*this, qso);
}

qint64 BritishColumbiaQsoPartyInBC::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // Only the first loaded bonus call earns points, 20 for each QSO counted, so three give 60.
    // mid() yields an empty list when no call is loaded, but the list itself must exist, which is
    // why initialize loads it.
    return 20 * PartySetup::qsosWithAny(bonusCalls()->mid(0, 1), qsos);
}

void BritishColumbiaQsoPartyOutsideBC::initialize()
{
    QsoPartyOutside::initialize();
    britishColumbiaParty(*this);
    setReceivedInfoTip(QStringLiteral("BC District"));
    // Only the districts count from outside. counties() has to be read after the shared setup has
    // run.
    setRegionMultipliers(counties());
    loadBonusCalls(QStringLiteral("BC-QSO-PARTY"));
}

void BritishColumbiaQsoPartyOutsideBC::configureEvents()
{
    britishColumbiaEvents(*this);
}

qint64 BritishColumbiaQsoPartyOutsideBC::qsoPoints(const TransientQso& qso) const
{
    return britishColumbiaPoints(*this, qso);
}

qint64 BritishColumbiaQsoPartyOutsideBC::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // The same rule as for stations inside; the two must be changed together.
    return 20 * PartySetup::qsosWithAny(bonusCalls()->mid(0, 1), qsos);
}

// ---- Canadian Prairies -------------------------------------------------------------------

void CanadianPrairiesQsoPartyInCP::initialize()
{
    QsoPartyInside::initialize();
    prairiesParty(*this);
    setReceivedInfoTip(QStringLiteral("District/State/Province/'DX'"));
    setSentExchangeDescription(QStringLiteral("Call   Report   District"));
    setSentInfoTip(QStringLiteral("District"));
    // The districts are left out on purpose of this table: regionMultiplierCode turns a district
    // into its province, which is found here.
    setRegionMultipliers(joinedTables({&UnitedStatesStates::fiftyStatesAndDC(), &CanadianProvinces::provinces()}));
}

void CanadianPrairiesQsoPartyInCP::configureEvents()
{
    prairiesEvents(*this);
}

qint64 CanadianPrairiesQsoPartyInCP::qsoPoints(const TransientQso& qso) const
{
    return prairiesPoints(*this, qso);
}

// Returns AB, SK or MB, or null when there is no country file, no call, or a call outside the
// Prairies.
QString CanadianPrairiesQsoPartyInCP::prairiesProvinceForCall(const QString& call)
{
    const auto countries = RulesServices::countries();
    if (!countries || call.isEmpty())
        return {};
    // The country file places a call in a province when its record of the second list is
    // Canada's and names the province (the test of `callCouldBeInProvince`, made once here).
    const MultiplierInfoPtr record = countries->infoForCall(call, 1);
    if (!record || record->code != QLatin1String("VE"))
        return {};
    const NamedProvince named = provinceNamedBy(record);
    if (named.kind == NamedProvince::Prairies)
        return named.province;
    if (named.kind == NamedProvince::Other)
        return {}; // the file places the call in another province
    // A country file whose Canadian record names no province (the public one) still knows the
    // call is Canadian; the call's district digit then tells the province.
    const QString byPrefix = codeForCanadianCall(call);
    // VE6 points to Alberta and is kept; VE3 points to Ontario, which is not in the list, and
    // gives null.
    return prairiesProvinces().contains(byPrefix) ? byPrefix : QString();
}

// The length of the info decides the test: two characters must be in the region table, three must
// be a district of the call's own province, and any other length is refused. An empty info fails
// without a message.
bool CanadianPrairiesQsoPartyInCP::infoIsValid(const TransientQso& qso, QLError* error) const
{
    const QString info = qso.receivedExchange.info();
    if (info.isEmpty())
        return false;
    // For a station that is not a home station, any info that is not empty will do.
    if (!isHomeStation(qso))
        return true;
    if (info.size() == 2) {
        const auto regions = regionMultipliers();
        if (regions && regions->contains(info))
            return true;
        return QsoPartySupport::refuseInfo(error, info, QStringLiteral("Expecting a 2-character state or province code."));
    }
    if (info.size() == 3) {
        const QString province = prairiesProvinceForCall(qso.receivedExchange.call());
        if (province.isEmpty())
            return QsoPartySupport::refuseInfo(error, info,
                                               QStringLiteral("3-character code for call not in Prairies province."));
        // The district is sought only in the province of the call, so an Alberta district sent by
        // a Manitoba call is refused although the code exists.
        if (districtsOf(province).contains(info))
            return true;
        // Without an error object the result is false at once and the message is not built.
        return error && QsoPartySupport::refuseInfo(
                            error, info, QStringLiteral("Expecting a 3-character district code for %1.").arg(province));
    }
    return QsoPartySupport::refuseInfo(
        error, info, QStringLiteral("Expecting a 2-character state or province code, or a 3-character Prairies district code."));
}

// A looser test than infoIsValid: a district of any Prairies province passes, without a look at
// which province the call belongs to.
bool CanadianPrairiesQsoPartyInCP::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const QString info = qso.receivedExchange.info();
    if (info.isEmpty() || !isHomeStation(qso))
        return false;
    if (info.size() == 2) {
        const auto regions = regionMultipliers();
        return regions && regions->contains(info);
    }
    if (info.size() == 3)
        return prairiesDistricts().contains(info);
    return false;
}

QString CanadianPrairiesQsoPartyInCP::regionMultiplierCode(const TransientQso& qso, QLError*) const
{
    // Only the verdict matters here, so no error object is passed.
    if (!infoIsValid(qso, nullptr))
        return {};
    const QString info = qso.receivedExchange.info();
    if (info.size() != 3)
        return info;
    // Two Manitoba districts both give MB, the same code as an info of MB, so on one band they
    // make one multiplier.
    for (const QString& province : {kManitoba, kSaskatchewan}) {
        if (districtsOf(province).contains(info))
            return province;
    }
    // For a home station infoIsValid has already found the district in one of the three tables, so
    // one missing from the first two is Alberta's.
    return kAlberta;
}

void CanadianPrairiesQsoPartyOutsideCP::initialize()
{
    QsoPartyOutside::initialize();
    prairiesParty(*this);
    setReceivedInfoTip(QStringLiteral("District"));
    // From outside each district is its own multiplier, with no folding into provinces. The table
    // is the one prairiesParty has just set.
    setRegionMultipliers(counties());
}

void CanadianPrairiesQsoPartyOutsideCP::configureEvents()
{
    prairiesEvents(*this);
}

qint64 CanadianPrairiesQsoPartyOutsideCP::qsoPoints(const TransientQso& qso) const
{
    return prairiesPoints(*this, qso);
}
