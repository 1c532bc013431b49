/*
 * Classifies and scores contacts for two QSO parties that share a weekend with two others, with
 * separate rules for stations inside and outside each area. Every initialize runs its base first,
 * then sets the area's states, county table, multiplier tables and practice format. For an inside
 * station, infoKind names the kind of code received and regionMultiplierCode turns it into a state
 * or province code; qsoPoints rates the contact by mode. The inside classes share one merged
 * county table and the same lookup helpers, while the outside ones use their own area's counties
 * as multipliers.
 */
#include "contest/definitions/NewEnglandSeventhAreaQsoParties.h"

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(NewEnglandQsoPartyInNewEngland);
QL_REGISTER_CONTEST_RULES(NewEnglandQsoPartyOutsideNewEngland);
QL_REGISTER_CONTEST_RULES(SeventhCallAreaQsoPartyInW7);
QL_REGISTER_CONTEST_RULES(SeventhCallAreaQsoPartyOutsideW7);

using namespace DefinitionSupport;

namespace {

// These entities are kept out of the inside classes' country multipliers, because their contacts
// count through states and provinces instead.
const QStringList kHomeCountries{QStringLiteral("K"), QStringLiteral("VE"), QStringLiteral("KH6"), QStringLiteral("KL")};
const QStringList kNewEngland{QStringLiteral("ME"), QStringLiteral("NH"), QStringLiteral("VT"),
                              QStringLiteral("MA"), QStringLiteral("RI"), QStringLiteral("CT")};
const QStringList kSeventhArea{QStringLiteral("AZ"), QStringLiteral("ID"), QStringLiteral("MT"), QStringLiteral("NV"),
                               QStringLiteral("OR"), QStringLiteral("UT"), QStringLiteral("WA"), QStringLiteral("WY")};

// Gives -1 for a contact that maybeViable turns down, which keeps it apart from a scored one.
// Otherwise SSB earns 1 and every other mode earns 2, whether CW or digital.
qint64 newEnglandPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    if (!rules.maybeViable(qso))
        return -1;
    return qso.mode() == QLatin1String("SSB") ? 1 : 2;
}

// "Data" scores like the other digital modes.
qint64 seventhAreaPoints(const ContestRulesBase& rules, const TransientQso& qso)
{
    if (!rules.maybeViable(qso))
        return -1;
    // Voice and CW earn 3 and the digital names 4. The table is static, so it is built on the
    // first call and then shared by the inside and outside classes.
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 3}, {QStringLiteral("CW"), 3},
                                               {QStringLiteral("FSK"), 4}, {QStringLiteral("PSK"), 4},
                                               {QStringLiteral("Data"), 4}};
    return QsoPartySupport::pointsByMode(points, qso.mode());
}

// The information kinds of the four parties' state-county codes, in the order tried.
QString sameWeekendInfoKind(const ContestRulesBase& rules, const TransientQso& qso)
{
    // The first table that claims the contact decides, so the order settles the kind if more than
    // one would match. An empty result means that no county table matched, and callers rely on
    // that to try something else.
    if (rules.isInCounties(qso, UnitedStatesCounties::seventhCallAreaCounties(), QStringLiteral("InfoKind7QP")))
        return QStringLiteral("InfoKind7QP");
    if (rules.isInCounties(qso, UnitedStatesCounties::neqpCounties(), QStringLiteral("InfoKindNEQPStateCounty")))
        return QStringLiteral("InfoKindNEQPStateCounty");
    if (rules.isInCounties(qso, UnitedStatesCounties::indianaCounties(), QStringLiteral("InfoKindIndianaCounty")))
        return QStringLiteral("InfoKindIndianaCounty");
    if (rules.isInCounties(qso, UnitedStatesCounties::delawareCounties(), QStringLiteral("InfoKindDelawareCountyState")))
        return QStringLiteral("InfoKindDelawareCountyState");
    return {};
}

// A state or province by its two letters, else the state of a state-county code of the
// four parties.
QString sameWeekendRegionCode(const ContestRulesBase& rules, const TransientQso& qso, QLError* error)
{
    const QString info = qso.receivedExchange.info();
    if (info.isEmpty())
        return {};
    // DX also has two letters but is no state or province, so it skips this lookup and goes
    // straight to sameWeekendState.
    if (info.size() == 2 && info != QLatin1String("DX")) {
        const auto regions = rules.regionMultipliers();
        MultiplierInfoPtr record = regions ? regions->value(info) : nullptr;
        // A code missing from the table gets a second try through the alternate codes. Returning
        // the record's own code below means that both spellings count as one multiplier.
        if (!record && regions) {
            if (const auto alternates = rules.regionMultiplierCodeForAlternateCode())
                record = regions->value(alternates->value(info));
        }
        if (record)
            return record->code;
        // With an error to fill, unknown letters are refused here with a message. Without one, the
        // info goes on to sameWeekendState like a longer code.
        if (error) {
            QsoPartySupport::refuseInfo(error, info, QStringLiteral("Expecting a 2-character state or province code"));
            return {};
        }
    }
    return QsoPartySupport::sameWeekendState(info, error);
}

// Built once on first use and then shared, so both inside classes point at the same table. It is
// const because a change made for one party would reach the other.
std::shared_ptr<const RegionTable> mergedCounties()
{
    static const auto table = std::make_shared<const RegionTable>(QsoPartySupport::sameWeekendCounties());
    return table;
}

} // namespace

// ---- New England -------------------------------------------------------------------------

void NewEnglandQsoPartyInNewEngland::initialize()
{
    QsoPartyInside::initialize();
    setRegionCodes(kNewEngland);
    setStateName(QStringLiteral("New England"));
    setCountyInfoKind(QStringLiteral("InfoKindNEQPStateCounty"));
    // The merged table holds the counties of all four parties, although the county kind set above
    // is New England's own; infoKind sorts out the others.
    setCounties(mergedCounties());
    setReceivedInfoTip(QStringLiteral("NEQP StateCounty"));
    setReceivedInfoTip(QStringLiteral("County/State/Province/DX"));
    setSentExchangeDescription(QStringLiteral("Call   Report   NEQP StateCounty"));
    setSentInfoTip(QStringLiteral("NEQP StateCounty"));
    // States and provinces are the region multipliers here, not counties, which is why
    // regionMultiplierCode has to reduce a county code to its state.
    setRegionMultipliers(joinedTables({&UnitedStatesStates::fiftyStates(), &CanadianProvinces::fourteenProvinces()}));
    setCountryMultipliers(countryTable(0, kHomeCountries));
    partyPracticeGenerator()->setCountyFormat(QsoPartyPracticeGenerator::StateBeforeCounty);
}

void NewEnglandQsoPartyInNewEngland::configureEvents()
{
    setContestBands({80, 40, 20, 15, 10});
}

qint64 NewEnglandQsoPartyInNewEngland::qsoPoints(const TransientQso& qso) const
{
    return newEnglandPoints(*this, qso);
}

// Extends the key with both locations, so contacts that differ in either one get different keys.
// With CTHAR sent and ORDES received, the key gains "CTHAR_OR"; a New England county would stay
// whole after the underscore.
QString NewEnglandQsoPartyInNewEngland::appendLocationHashToHash(const QString& key, const TransientQso& qso) const
{
    QString sent = qso.sentExchange.info();
    // A contact without sent info of its own takes the location stored with the log. With no log
    // attached, the sent part stays empty.
    if (sent.isEmpty() && log())
        sent = log()->categorySentInfo();
    const QString info = qso.receivedExchange.info();
    QString received;
    // The order matters: New England counties are kept whole and Delaware ones become DE before
    // the length is looked at. Whatever else has five or more characters is cut to its first two,
    // so two counties of one distant state give the same key, while a short code such as NY passes
    // unchanged.
    if (UnitedStatesCounties::neqpCounties().contains(info))
        received = info;
    else if (UnitedStatesCounties::delawareCounties().contains(info))
        received = QStringLiteral("DE");
    else if (info.size() >= 5)
        received = info.left(2);
    else
        received = info;
    return key + sent + QLatin1Char('_') + received;
}

// The base's answer wins, and the four county tables are tried just for contacts it leaves without
// a kind.
QString NewEnglandQsoPartyInNewEngland::infoKind(const TransientQso& qso) const
{
    const QString base = QsoPartyInside::infoKind(qso);
    if (!base.isEmpty())
        return base;
    return sameWeekendInfoKind(*this, qso);
}

// Lets through everything but DX, including a contact whose kind is empty, so an unrecognised code
// still reaches regionMultiplierCode and can be refused there with a message.
bool NewEnglandQsoPartyInNewEngland::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return infoKind(qso) != QLatin1String("InfoKindDX");
}

QString NewEnglandQsoPartyInNewEngland::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    return sameWeekendRegionCode(*this, qso, error);
}

void NewEnglandQsoPartyOutsideNewEngland::initialize()
{
    QsoPartyOutside::initialize();
    setRegionCodes(kNewEngland);
    setStateName(QStringLiteral("New England"));
    setCountyInfoKind(QStringLiteral("InfoKindNEQPStateCounty"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::neqpCounties()));
    setReceivedInfoTip(QStringLiteral("NEQP StateCounty"));
    // The county table doubles as the multiplier table, so this has to follow setCounties.
    setRegionMultipliers(counties());
    partyPracticeGenerator()->setCountyFormat(QsoPartyPracticeGenerator::StateBeforeCounty);
}

void NewEnglandQsoPartyOutsideNewEngland::configureEvents()
{
    setContestBands({80, 40, 20, 15, 10});
}

qint64 NewEnglandQsoPartyOutsideNewEngland::qsoPoints(const TransientQso& qso) const
{
    return newEnglandPoints(*this, qso);
}

// ---- Seventh call area -------------------------------------------------------------------

void SeventhCallAreaQsoPartyInW7::initialize()
{
    QsoPartyInside::initialize();
    setRegionCodes(kSeventhArea);
    setStateName(QStringLiteral("7QP"));
    setCountyInfoKind(QStringLiteral("InfoKind7QP"));
    setCounties(mergedCounties());
    setReceivedInfoTip(QStringLiteral("7QP StateCounty"));
    // This takes provinces() where the New England inside class takes fourteenProvinces(), so the
    // two multiplier tables are not interchangeable.
    setRegionMultipliers(joinedTables({&UnitedStatesStates::fiftyStates(), &CanadianProvinces::provinces()}));
    setCountryMultipliers(countryTable(0, kHomeCountries));
    QsoPartyPracticeGenerator* generator = partyPracticeGenerator();
    generator->setCountyFormat(QsoPartyPracticeGenerator::StateBeforeCounty);
    generator->setAllowStateElision(true);
}

void SeventhCallAreaQsoPartyInW7::configureEvents()
{
    setContestBands({160, 80, 40, 20, 15, 10});
    // These names are also the keys of the table in seventhAreaPoints; a mode added here needs its
    // points there too.
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK"),
                            QStringLiteral("Data")});
}

qint64 SeventhCallAreaQsoPartyInW7::qsoPoints(const TransientQso& qso) const
{
    return seventhAreaPoints(*this, qso);
}

// Unlike the New England version, this one does not ask the base. Counties come first, then
// states, then Canada, and a contact that fits none of them gets an empty kind.
QString SeventhCallAreaQsoPartyInW7::infoKind(const TransientQso& qso) const
{
    const QString county = sameWeekendInfoKind(*this, qso);
    if (!county.isEmpty())
        return county;
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    if (isInCanada(qso))
        return QStringLiteral("InfoKindProvince");
    return {};
}

QString SeventhCallAreaQsoPartyInW7::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    return sameWeekendRegionCode(*this, qso, error);
}

void SeventhCallAreaQsoPartyOutsideW7::initialize()
{
    QsoPartyOutside::initialize();
    setRegionCodes(kSeventhArea);
    setStateName(QStringLiteral("7QP"));
    setCountyInfoKind(QStringLiteral("InfoKind7QP"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::seventhCallAreaCounties()));
    setReceivedInfoTip(QStringLiteral("7QP StateCounty"));
    // Each county of the area is a multiplier of its own here, with no reduction to states, so the
    // table must already be set.
    setRegionMultipliers(counties());
    QsoPartyPracticeGenerator* generator = partyPracticeGenerator();
    generator->setCountyFormat(QsoPartyPracticeGenerator::StateBeforeCounty);
    generator->setAllowStateElision(true);
}

void SeventhCallAreaQsoPartyOutsideW7::configureEvents()
{
    setContestBands({160, 80, 40, 20, 15, 10});
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("PSK"),
                            QStringLiteral("Data")});
}

qint64 SeventhCallAreaQsoPartyOutsideW7::qsoPoints(const TransientQso& qso) const
{
    return seventhAreaPoints(*this, qso);
}
