/*
 * Sets up and scores a 160 m contest and a VHF grid contest, both derived from ContestRulesBase.
 * In the first, the entity of a call decides nearly everything: what the entrant sends, how a
 * received exchange is read, which multiplier it can give and how many points it earns. The second
 * is fixed by its settings, with points that depend on the band alone. Both refuse a QSO with -1
 * when maybeViable rejects it.
 */
#include "contest/definitions/CQ160AndVHF.h"

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"
#include "platform/UserDefaults.h"

QL_REGISTER_CONTEST_RULES(CQ160);
QL_REGISTER_CONTEST_RULES(CQWWVHF);

using namespace DefinitionSupport;

// ---- CQ 160 ------------------------------------------------------------------------------

void CQ160::initialize()
{
    ContestRulesBase::initialize();
    setEventLimits(*this, 108000, 1800);
    setCountryListId(1);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("State/Province/CQZone"));
    // K and VE are left out of the countries because their stations count through the states and
    // provinces of the region table below. The list number is the same one given to
    // setCountryListId.
    setCountryMultipliers(countryTable(1, {QStringLiteral("K"), QStringLiteral("VE")}));
    setRegionMultipliers(joinedTables({&UnitedStatesStates::conusStatesAndDC(), &CanadianProvinces::fourteenProvinces()}));
    setContestBands({160});
    setMultipliersArePerBand(true);
}

// The sent exchange follows the own call's entity: a station without a call or a known entity
// sends zone 0.
void CQ160::configureForStation()
{
    // An empty own call skips the lookup, and the record may be null even with a call, so each
    // later use of it is guarded.
    const MultiplierInfoPtr mine = ownCall().isEmpty() ? nullptr : myInfo();
    const QString entity = mine ? mine->code : QString();
    if (entity == QLatin1String("K") || entity == QLatin1String("VE")) {
        const bool states = entity == QLatin1String("K");
        setSentExchangeDescription(states ? QStringLiteral("Call   Report   State")
                                          : QStringLiteral("Call   Report   Province"));
        setSentInfoTip(states ? QStringLiteral("State") : QStringLiteral("Province"));
        // The state or province cannot be derived from the call, so it comes from the user's
        // settings. The zone in the other branch is taken from the country record, for example 14
        // for a DL call.
        setSentInfoString(UserDefaults::standard().string(QStringLiteral("MyAdministrativeRegionCode")));
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Report   CQ Zone"));
        setSentInfoTip(QStringLiteral("CQ Zone"));
        setSentInfoString(QString::number(mine ? mine->cqZone : 0));
    }
}

qint64 CQ160::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // Points depend on comparing the two stations, so the QSO earns nothing until both country
    // records are known.
    if (!mine || !theirs)
        return -1;
    // The same entity is tested before the continent, since it would match there too: K with K
    // gives 2, K with VE 5 and K with DL 10.
    if (mine->code == theirs->code)
        return 2;
    return mine->continent == theirs->continent ? 5 : 10;
}

QString CQ160::infoKind(const TransientQso& qso) const
{
    // The kind follows the station worked, not the entrant, as it describes the received exchange.
    // Any entity other than K and VE is read as sending a zone.
    const QString entity = entityCode(*this, qso.receivedExchange.call());
    if (entity == QLatin1String("K"))
        return QStringLiteral("InfoKindState");
    if (entity == QLatin1String("VE"))
        return QStringLiteral("InfoKindProvince");
    return QStringLiteral("InfoKindCQZone");
}

bool CQ160::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const QString entity = entityCode(*this, qso.receivedExchange.call());
    // These are the two entities left out of the country table, so a received zone is not looked
    // up as a state or province.
    return entity == QLatin1String("K") || entity == QLatin1String("VE");
}

void CQ160::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- CQ World Wide VHF -------------------------------------------------------------------

void CQWWVHF::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Grid"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Grid});
    setSentInfoTip(QStringLiteral("4-character grid"));
    // The locator type goes together with the 4-character tips given for both directions.
    setGridLocatorType(0);
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Grid});
    setReceivedInfoTip(QStringLiteral("4-character grid"));
    setContestBands({6, 2});
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("Data"),
                            QStringLiteral("FM")});
    setHasRovers(true);
    // A rover is told apart by its grid, the same field that supplies the locator multiplier.
    setRoverLocationEntryField(EntryField::Grid);
    setQsosArePerBand(true);
    setHasLocatorMultipliers(true);
    setMultipliersArePerBand(true);
}

qint64 CQWWVHF::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    switch (qso.band()) {
    case 6: return 1;
    case 2: return 2;
    default: return -1;
    }
}

void CQWWVHF::appendCabrillo(QString& text, const TransientQso& qso) const
{
    // The preamble and the received call share a width of 13 and both grids use 6, which keeps the
    // columns aligned from line to line.
    appendCabrilloQsoPreamble(text, qso, 13);
    CabrilloFields::Line(text)
        .field(qso.sentExchange.grid(), 6)
        .blank()
        .field(qso.receivedExchange.call(), 13)
        .blank()
        .field(qso.receivedExchange.grid(), 6)
        .end();
}
