/*
 * Gives the Affiliated Societies contests a common serial exchange, two bands and a flat score,
 * with one subclass for each mode group. The subclasses run RSGBAFS::initialize() first and then
 * narrow the modes; the data contest also refuses QSOs in other modes.
 */
#include "contest/definitions/RSGBAFS.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RSGBAFS);
QL_REGISTER_CONTEST_RULES(RSGBAFSCW);
QL_REGISTER_CONTEST_RULES(RSGBAFSSSB);
QL_REGISTER_CONTEST_RULES(RSGBAFSData);

using namespace DefinitionSupport;

void RSGBAFS::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
    setContestBands({80, 40});
    setQsosArePerBand(true);
}

qint64 RSGBAFS::qsoPoints(const TransientQso& qso) const
{
    // maybeViable() is virtual, so in the data contest a QSO in another mode also ends here with
    // -1.
    return maybeViable(qso) ? 10 : -1;
}

void RSGBAFS::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    appendCabrilloQsoSerial(text, cabrilloSafe(qso));
}

void RSGBAFSCW::initialize()
{
    RSGBAFS::initialize();
    configureEvents();
}

void RSGBAFSCW::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("CW")});
}

void RSGBAFSSSB::initialize()
{
    RSGBAFS::initialize();
    setContestQsoModeNames({QStringLiteral("SSB")});
}

void RSGBAFSData::initialize()
{
    RSGBAFS::initialize();
    configureEvents();
    // FSK and PSK are counted apart, so a station may be worked in both on the same band.
    setQsosArePerMode(true);
    setQsosArePerDigitalMode(true);
}

void RSGBAFSData::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("FSK"), QStringLiteral("PSK")});
}

bool RSGBAFSData::maybeViable(const TransientQso& qso, QLError* error) const
{
    // The common checks go first: when they refuse, their error is kept and the mode is not looked
    // at.
    if (!RSGBAFS::maybeViable(qso, error))
        return false;
    if (qso.mode() == QLatin1String("FSK") || qso.mode() == QLatin1String("PSK"))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO"), QStringLiteral("QSO mode must be FSK or PSK."), 1);
}
