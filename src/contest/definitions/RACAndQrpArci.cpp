/*
 * Sets up and scores the RAC contests and the QRP-ARCI party on top of ContestRulesBase. Each
 * initialize() runs the base setup first and then lays its own fields, counting rules and
 * multiplier tables over it. What a RAC entrant sends depends on the entrant's call, so that part
 * sits apart in configureForStation(), while the scoring asks where the worked station is.
 * QrpArciQsoParty scores by membership before continent and writes its own Cabrillo line.
 */
#include "contest/definitions/RACAndQrpArci.h"

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(RAC);
QL_REGISTER_CONTEST_RULES(RACWinter);
QL_REGISTER_CONTEST_RULES(RACCanadaDay);
QL_REGISTER_CONTEST_RULES(QrpArciQsoParty);

using namespace DefinitionSupport;

// ---- RAC ---------------------------------------------------------------------------------

void RAC::initialize()
{
    ContestRulesBase::initialize();
    // No Serial field is active: a serial received from outside Canada goes into Info, which is
    // why the info is declared below as possibly a serial.
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("Province/Territory code or Serial"));
    setInfoMightBeSerial(true);
    setContestBands({160, 80, 40, 20, 15, 10, 6, 2});
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    setRegionMultipliers(joinedTables({&CanadianProvinces::provinces()}));
}

// Canadian stations send their province or territory, all others a serial: the call the log
// has now decides.
void RAC::configureForStation()
{
    // Both branches set the same five properties, so when the log's call changes from a Canadian
    // one to another, or back, nothing of the former setup remains.
    if (isCanadian(ownCall())) {
        setSentExchangeDescription(QStringLiteral("Call   Report   Province/Territory"));
        setHasSentSerial(false);
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
        setSentInfoTip(QStringLiteral("Province or Territory code"));
        setSentInfoKind(QStringLiteral("InfoKindProvince"));
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
        setHasSentSerial(true);
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
        setSentInfoTip(QStringLiteral("Sent Info"));
        setSentInfoKind(QString());
    }
}

bool RAC::isCanadian(const QString& call) const
{
    // VE0 is refused by prefix before the entity is looked up, so the entity code found for such a
    // call does not matter.
    if (call.isEmpty() || Callsigns::prefixForCall(call) == QLatin1String("VE0"))
        return false;
    return entityCode(*this, call) == QLatin1String("VE");
}

bool RAC::couldBeRegionMultiplier(const TransientQso& qso) const
{
    // The call alone decides, not the received info: a VE0 station cannot give a region multiplier
    // even if it sends a province code.
    return isCanadian(qso.receivedExchange.call());
}

QString RAC::infoKind(const TransientQso& qso) const
{
    // A null string means no kind: outside Canada the info is a serial, not a code to look up.
    return isInCanada(qso) ? QStringLiteral("InfoKindProvince") : QString();
}

QStringList RAC::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindProvince")};
}

qint64 RAC::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // Stations outside Canada are settled first, so the 20-point test below is reached by Canadian
    // QSOs alone. There the root call is tested for the RAC ending, but VE3RHQ is compared with
    // the whole call.
    if (!isInCanada(qso))
        return 2;
    const QString& call = qso.receivedExchange.call();
    if (Callsigns::rootCall(call).endsWith(QLatin1String("RAC")) || call == QLatin1String("VE3RHQ"))
        return 20;
    return 10;
}

// ---- QRP-ARCI ----------------------------------------------------------------------------

void QrpArciQsoParty::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("CW")});
}

void QrpArciQsoParty::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   State/Province/Country   Member number/power"));
    setActiveSentExchangeFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::Info, EntryField::Power});
    setSentInfoTip(QStringLiteral("State/Province/Country"));
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport,
                                EntryField::Info, EntryField::Power});
    setReceivedInfoTip(QStringLiteral("State/Province/Country"));
    // A station and a multiplier count again on each band; mode plays no part, as CW is the single
    // mode.
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setCountryMultipliers(countryTable(countryListId()));
    setRegionMultipliers(joinedTables({&UnitedStatesStates::fiftyStates(), &CanadianProvinces::provinces()}));
}

bool QrpArciQsoParty::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const QString code = entityCode(*this, qso.receivedExchange.call());
    // Hawaii (KH6) and Alaska (KL) are entities of their own but belong to the fifty-state table,
    // so they must be named beside K.
    return code == QLatin1String("K") || code == QLatin1String("VE") || code == QLatin1String("KH6")
           || code == QLatin1String("KL");
}

QString QrpArciQsoParty::infoKind(const TransientQso& qso) const
{
    // States and provinces are tried before the country code, which is the answer left for QSOs
    // that are neither.
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    if (isInCanada(qso))
        return QStringLiteral("InfoKindProvince");
    return QStringLiteral("InfoKindCountryCode");
}

bool QrpArciQsoParty::isMember(const TransientQso& qso)
{
    // An empty power is no member number: without this it would score as a member.
    const QString power = qso.receivedExchange.power().trimmed();
    // The test ignores case: "5W" and "500mw" are powers, "1234" is a member number.
    return !power.isEmpty() && !power.toUpper().contains(QLatin1Char('W'));
}

qint64 QrpArciQsoParty::qsoPoints(const TransientQso& qso) const
{
    if (isMember(qso))
        return 5;
    // Membership has already been settled, so continents matter for non-members only. If the
    // entity of either side is unknown the continents cannot be compared, and the QSO scores 4
    // like one between continents.
    const MultiplierInfoPtr mine = myInfo();
    const MultiplierInfoPtr theirs = infoForQso(qso);
    if (mine && theirs && mine->continent == theirs->continent)
        return 2;
    return 4;
}

void QrpArciQsoParty::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // Reports take 3 columns and the received call 13. Infos and powers have no set width and pass
    // through cabrilloText() instead. The newline closes the line that the preamble began.
    text += field(s.report(), 3) + QLatin1Char(' ') + cabrilloText(s.info()) + QLatin1Char(' ')
            + cabrilloText(s.power()) + QLatin1Char(' ') + field(r.call(), 13) + QLatin1Char(' ')
            + field(r.report(), 3) + QLatin1Char(' ') + cabrilloText(r.info()) + QLatin1Char(' ')
            + cabrilloText(r.power()) + QLatin1Char('\n');
}
