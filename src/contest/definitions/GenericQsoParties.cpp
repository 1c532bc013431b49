/*
 * Sets up and scores three state QSO parties: a generic one that learns counties from the log,
 * Maine's, and Hawaii's as worked from outside. Each initialize runs its base class first and then
 * sets the exchange fields, bands and multiplier tables that the scoring methods read back. The
 * couldBe methods tell whether a QSO may count, and the code methods turn its info text into the
 * code that counts. The generic party's table of other multipliers starts empty, grows through
 * updateOtherMultipliers and is emptied by resetOtherMultipliers. Maine and Hawaii work from fixed
 * county tables and override the points as well.
 */
#include "contest/definitions/GenericQsoParties.h"

#include "contest/RulesRegistry.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Bands.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(GenericQsoParty);
QL_REGISTER_CONTEST_RULES(MaineQsoParty);
QL_REGISTER_CONTEST_RULES(HawaiiQsoParty);

using namespace DefinitionSupport;

namespace {
// Entity codes treated as home. The generic party hands them to countryTable; Maine uses them to
// decide whose stations may give a region multiplier.
const QStringList kHomeCountries{QStringLiteral("K"), QStringLiteral("VE"), QStringLiteral("KH6"), QStringLiteral("KL")};
} // namespace

// ---- Generic -----------------------------------------------------------------------------

void GenericQsoParty::initialize()
{
    // The base set-up goes first, so that the settings below have the last word.
    ContestRulesBase::initialize();
    const QString caption = QStringLiteral("Call   RS(T)   State/Province/County/DX");
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setSentExchangeDescription(caption);
    setSentInfoTip(caption);
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(caption);
    setHasRovers(true);
    setInfoMightBeCounties(true);
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(false);
    // The list is a local copy, so adding the 6 and 2 metre bands leaves the shared HF list as it
    // is.
    QList<quint64> bands = Bands::hfContestBands();
    bands << 6 << 2;
    setContestBands(bands);
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FSK"), QStringLiteral("Data"),
                            QStringLiteral("FM")});
    setCountryMultipliers(countryTable(countryListId(), kHomeCountries));
    setRegionMultipliers(joinedTables({&UnitedStatesStates::fiftyStates(), &CanadianProvinces::provinces()}));
    // An empty table, not a null one: couldBeOtherMultiplier is false without a table, and no
    // county could then be learnt.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

QString GenericQsoParty::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindDashDash");
}

// Once country multipliers are ruled out, the length of the info decides. Two letters can be a
// state or province, five or more a state joined to a county, such as NYALB. Text of three or four
// characters is no region, but may still be an other multiplier.
bool GenericQsoParty::couldBeRegionMultiplier(const TransientQso& qso) const
{
    if (couldBeCountryMultiplier(qso))
        return false;
    const qsizetype n = qso.receivedExchange.info().size();
    return n == 2 || n > 4;
}

QString GenericQsoParty::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString info = qso.receivedExchange.info();
    // Short text, and any text from a station outside entity K, is returned unchanged and without
    // a look at the table.
    if (info.size() < 3 || entityCode(*this, qso.receivedExchange.call()) != QLatin1String("K"))
        return info;
    // A state code before or after a county code: "NYALB" and "ALBNY" are both New York. When
    // both ends read as states ("ALBNY" begins with Alabama), the last two letters win.
    const auto regions = regionMultipliers();
    if (regions && regions->contains(info.right(2)))
        return info.right(2);
    if (regions && regions->contains(info.left(2)))
        return info.left(2);
    // Neither end of the text is a known region, so the error is explained and the code stays
    // empty.
    refuse(error, QStringLiteral(" %1:").arg(info),
           QStringLiteral("The QSO info field is not a valid code in the list of Region multipliers. Use option-esc in "
                          "the Info field to see the valid codes."),
           1);
    return {};
}

// This overlaps with the region test: from a K station, NYALB can give region NY and also the
// other multiplier NYALB, while ALB can give only the latter.
bool GenericQsoParty::couldBeOtherMultiplier(const TransientQso& qso) const
{
    return otherMultipliers() && !couldBeCountryMultiplier(qso)
           && entityCode(*this, qso.receivedExchange.call()) == QLatin1String("K")
           && qso.receivedExchange.info().size() > 2;
}

QString GenericQsoParty::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    return qso.receivedExchange.info();
}

// Adds the county of a QSO to the table the first time it is met. Texts already in the table are
// skipped, so repeated calls for the same QSO do no harm.
void GenericQsoParty::updateOtherMultipliers(const TransientQso& qso)
{
    if (!couldBeOtherMultiplier(qso))
        return;
    const QString info = qso.receivedExchange.info();
    const auto table = otherMultipliers();
    if (info.size() < 3 || (table && table->contains(info)))
        return;
    auto record = std::make_shared<MultiplierInfo>();
    // The log gives nothing but the code, so it serves as the name too.
    record->name = info;
    record->code = info;
    insertOtherMultiplier(record);
}

// Forgets what was learnt by putting in a fresh empty table; codes from QSOs no longer in the log
// would otherwise stay.
void GenericQsoParty::resetOtherMultipliers()
{
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

// ---- Maine -------------------------------------------------------------------------------

void MaineQsoParty::initialize()
{
    ContestRulesBase::initialize();
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("State/Province/ME County/DX"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::maineCounties()));
    setHasRovers(true);
    setInfoMightBeCounties(true);
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    setContestBands(Bands::hfContestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
    // No home countries are passed here, unlike in the generic party.
    setCountryMultipliers(countryTable(0));
    setRegionMultipliers(joinedTables({&CanadianProvinces::fourteenProvinces(), &UnitedStatesStates::fiftyStates(),
                                       &UnitedStatesCounties::maineCounties()}));
}

// Narrows the base test to stations whose entity is one of the home countries.
bool MaineQsoParty::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeRegionMultiplier(qso)
           && kHomeCountries.contains(entityCode(*this, qso.receivedExchange.call()));
}

// Looks the info up as a whole, with no splitting of joined codes. An unknown text gives an empty
// code, and no error is filled in.
QString MaineQsoParty::regionMultiplierCode(const TransientQso& qso, QLError*) const
{
    if (!couldBeRegionMultiplier(qso))
        return {};
    const auto regions = regionMultipliers();
    const MultiplierInfoPtr record = regions ? regions->value(qso.receivedExchange.info()) : nullptr;
    return record ? record->code : QString();
}

// The first match wins, so a Maine county is reported as such before the state test is reached.
QString MaineQsoParty::infoKind(const TransientQso& qso) const
{
    const RegionTable& maine = UnitedStatesCounties::maineCounties();
    if (!isInCounties(qso, maine, QStringLiteral("InfoKindMaineCounty")))
        return {};
    if (maine.contains(qso.receivedExchange.info()))
        return QStringLiteral("InfoKindMaineCounty");
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    if (isInCanada(qso))
        return QStringLiteral("InfoKindProvince");
    return QStringLiteral("InfoKindDX");
}

// A refused QSO gives -1. Otherwise the info text alone decides: a Maine county code gives 2,
// anything else 1.
qint64 MaineQsoParty::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    return UnitedStatesCounties::maineCounties().contains(qso.receivedExchange.info()) ? 2 : 1;
}

// ---- Hawaii ------------------------------------------------------------------------------

void HawaiiQsoParty::initialize()
{
    QsoPartyOutside::initialize();
    setStateCode(QStringLiteral("HI"));
    setStateName(QStringLiteral("Hawaii"));
    setCounties(std::make_shared<const RegionTable>(UnitedStatesCounties::hawaiiCounties()));
    setCountyInfoKind(QStringLiteral("InfoKindHawaiiQthId"));
    setReceivedInfoTip(QStringLiteral("HI County"));
    // counties() returns the table set above, so setCounties has to come first.
    setRegionMultipliers(counties());
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
}

void HawaiiQsoParty::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("Data")});
}

qint64 HawaiiQsoParty::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // Every data mode scores like CW.
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 2}, {QStringLiteral("CW"), 3},
                                               {QStringLiteral("FSK"), 3}, {QStringLiteral("PSK"), 3},
                                               {QStringLiteral("Data"), 3}};
    // The table is static and so built only once, on the first call that gets this far. A CW QSO
    // finds 3 and an SSB QSO 2.
    return QsoPartySupport::pointsByMode(points, qso.mode());
}
