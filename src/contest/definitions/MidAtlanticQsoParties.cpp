/*
 * Sets up and scores the Delaware and Maryland-DC QSO parties for entrants outside those areas.
 * Initialization passes the area's county table to PartySetup::identify and then takes counties()
 * as the region multipliers, while configureEvents sets the bands and modes. Points are looked up
 * by mode name, and Maryland-DC adds a flat bonus that depends on the call list loaded during
 * initialize.
 */
#include "contest/definitions/MidAtlanticQsoParties.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/PartySetup.h"
#include "contest/regions/UnitedStatesCounties.h"
#include "model/Bands.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(DelawareQsoPartyOutsideDelaware);
QL_REGISTER_CONTEST_RULES(MarylandDCQsoPartyOutsideMarylandDC);

// ---- Delaware ----------------------------------------------------------------------------

void DelawareQsoPartyOutsideDelaware::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("DE"), QStringLiteral("Delaware"),
                         QStringLiteral("InfoKindDelawareCountyState"), UnitedStatesCounties::delawareCounties());
    setReceivedInfoTip(QStringLiteral("DE County"));
    setRegionMultipliers(counties());
    setPowerMultipliers(PartySetup::power(2, 3));
}

void DelawareQsoPartyOutsideDelaware::configureEvents()
{
    setContestBands({160, 80, 40, 20, 15, 10});
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
}

qint64 DelawareQsoPartyOutsideDelaware::qsoPoints(const TransientQso& qso) const
{
    // The key must be spelled like the mode name in configureEvents, or SSB would take the
    // fallback: SSB gives 10, and CW, which is not in the table, gives 20.
    static const QHash<QString, qint64> points{{QStringLiteral("SSB"), 10}};
    return PartySetup::pointsByMode(*this, qso, points, 20);
}

// ---- Maryland-DC -------------------------------------------------------------------------

void MarylandDCQsoPartyOutsideMarylandDC::initialize()
{
    QsoPartyOutside::initialize();
    PartySetup::identify(*this, QStringLiteral("MD"), QStringLiteral("Maryland"), QStringLiteral("InfoKindMarylandDCCounty"),
                         UnitedStatesCounties::marylandDCCounties());
    setReceivedInfoTip(QStringLiteral("MD County"));
    setRegionMultipliers(counties());
    setPowerMultipliers(PartySetup::power(2, 3));
    loadBonusCalls(QStringLiteral("MDC-QSO-PARTY"));
    partyPracticeGenerator()->setDxExchange(1);
}

void MarylandDCQsoPartyOutsideMarylandDC::configureEvents()
{
    setContestBands(Bands::hfContestBands());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB"), QStringLiteral("FM")});
}

qint64 MarylandDCQsoPartyOutsideMarylandDC::qsoPoints(const TransientQso& qso) const
{
    // CW gives 3; SSB and FM are not listed and share the fallback of 1.
    static const QHash<QString, qint64> points{{QStringLiteral("CW"), 3}};
    return PartySetup::pointsByMode(*this, qso, points, 1);
}

qint64 MarylandDCQsoPartyOutsideMarylandDC::bonusPoints(const QList<const TransientQso*>& qsos) const
{
    // Only the first loaded call counts, and the bonus is flat: three QSOs with that station still
    // give 50, and none gives 0. initialize must have loaded the list before this runs.
    return PartySetup::qsosWithAny(bonusCalls()->mid(0, 1), qsos) > 0 ? 50 : 0;
}
