/*
 * Scores one contest from two sides, entrants inside the Union and those outside, over a common
 * base class. The base sets the bands, modes and multiplier tables and decides whether a received
 * info is a region code; that answer feeds the info kind, the region multiplier and the 10-point
 * score. Each side runs the base set-up first and then adds its own sent exchange. Their scoring
 * uses the same tests and values but in a different order.
 */
#include "contest/definitions/EuropeanUnionDX.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/EuropeanUnionRegions.h"
#include "model/Bands.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(EuropeanUnionDXContestInEuropeanUnion);
QL_REGISTER_CONTEST_RULES(EuropeanUnionDXContestOutsideEuropeanUnion);

using namespace DefinitionSupport;

void EuropeanUnionDXContest::initialize()
{
    ContestRulesBase::initialize();
    setContestBands(Bands::hfContestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("EU Region or ITU Zone"));
    setCountryMultipliers(countryTable(0));
    // The pointer is built on an empty owner, so it never deletes the table it points to; that
    // table must outlive the rules object.
    setRegionMultipliers(
        std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &EuropeanUnionRegions::multiplierInfoDict()));
    // Entity codes, compared as whole strings with the code of the station's country record; SV
    // does not cover SV9, so both are listed.
    m_europeanUnionCountryCodes = {
        QStringLiteral("OE"), QStringLiteral("ON"), QStringLiteral("LZ"),  QStringLiteral("9A"), QStringLiteral("5B"),
        QStringLiteral("OK"), QStringLiteral("OZ"), QStringLiteral("ES"),  QStringLiteral("OH"), QStringLiteral("F"),
        QStringLiteral("DL"), QStringLiteral("SV"), QStringLiteral("SV9"), QStringLiteral("HA"), QStringLiteral("EI"),
        QStringLiteral("I"),  QStringLiteral("YL"), QStringLiteral("LY"),  QStringLiteral("LX"), QStringLiteral("9H"),
        QStringLiteral("SP"), QStringLiteral("CT"), QStringLiteral("YO"),  QStringLiteral("OM"), QStringLiteral("S5"),
        QStringLiteral("EA"), QStringLiteral("SM"), QStringLiteral("PA")};
}

bool EuropeanUnionDXContest::isEURegion(const TransientQso& qso) const
{
    const auto table = regionMultipliers();
    return table && table->contains(qso.receivedExchange.info());
}

bool EuropeanUnionDXContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    if (!hasRegionMultipliers())
        return false;
    if (isEURegion(qso))
        return true;
    // A station of a listed country still qualifies when its region is missing or unknown. A DL
    // station logged with 28 therefore gets the region kind from infoKind, not the zone kind.
    const MultiplierInfoPtr info = infoForQso(qso);
    return info && m_europeanUnionCountryCodes.contains(info->code);
}

QString EuropeanUnionDXContest::infoKind(const TransientQso& qso) const
{
    return couldBeRegionMultiplier(qso) ? QStringLiteral("InfoKindEURegion") : QStringLiteral("InfoKindITUZone");
}

void EuropeanUnionDXContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

bool EuropeanUnionDXContest::isSameCountry(const TransientQso& qso) const
{
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // False when either country is unknown. Such a QSO without a known region also fails the
    // continent test and scores 5.
    return mine && theirs && mine->code == theirs->code;
}

bool EuropeanUnionDXContest::isSameContinent(const TransientQso& qso) const
{
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    return mine && theirs && mine->continent == theirs->continent;
}

// ---- The two sides ---------------------------------------------------------------------------

void EuropeanUnionDXContestInEuropeanUnion::initialize()
{
    EuropeanUnionDXContest::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   EU Region"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
}

// Scored by the table whatever the band or mode: the log leaves a QSO it refuses out of the
// score.
qint64 EuropeanUnionDXContestInEuropeanUnion::qsoPoints(const TransientQso& qso) const
{
    // Must come before the region test: a DL entrant working another DL station with a known
    // region gets 2, not 10.
    if (isSameCountry(qso))
        return 2;
    if (isEURegion(qso))
        return 10;
    return isSameContinent(qso) ? 3 : 5;
}

void EuropeanUnionDXContestOutsideEuropeanUnion::initialize()
{
    EuropeanUnionDXContest::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   ITU Zone"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Zone});
}

qint64 EuropeanUnionDXContestOutsideEuropeanUnion::qsoPoints(const TransientQso& qso) const
{
    // The region goes first on this side, so even a station of the entrant's own country scores 10
    // if it gives a known region.
    if (isEURegion(qso))
        return 10;
    if (isSameCountry(qso))
        return 2;
    // Reached without a known region: a European entrant gets 3 for another European country and 5
    // for Japan.
    return isSameContinent(qso) ? 3 : 5;
}
