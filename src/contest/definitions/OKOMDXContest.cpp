/*
 * Scores and sets up the SSB and CW entries of one contest. Each initialize() runs the base's
 * setup first, then its own mode, info tip and serial setting, and ends in configureShared(),
 * which gives both the same exchange fields, per-band counting and multiplier tables. Scoring
 * turns away QSOs that are not viable, then hands both stations' country records to pointsFor(). A
 * QSO can bring a region multiplier when the worked station is OK or OM, and the Cabrillo lines of
 * both entries come from appendOwnLine().
 */
#include "contest/definitions/OKOMDXContest.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/OK_OMDistricts.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(OK_OMDXContestSSB);
QL_REGISTER_CONTEST_RULES(OK_OMDXContestCW);

using namespace DefinitionSupport;

namespace {

// A null record gives false, so callers can pass a failed country lookup straight in.
bool isOKOMCode(const MultiplierInfoPtr& info)
{
    return info && (info->code == QLatin1String("OK") || info->code == QLatin1String("OM"));
}

// What both entries share once their mode and country list are set.
void configureShared(ContestRulesBase& rules)
{
    rules.setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    rules.setHasSentSerial(true);
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    rules.setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    rules.setQsosArePerBand(true);
    rules.setMultipliersArePerBand(true);
    rules.setCountryMultipliers(countryTable(1));
    // The empty owner makes this pointer refer to the district table without owning or deleting
    // it. It still tests as non-null, and the table has to outlive the rules.
    rules.setRegionMultipliers(
        std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &OK_OMDistricts::multiplierInfoDict()));
}

// Points once the QSO is viable and the received station has a country: 10 for a Czech or
// Slovak station, then by the own station's country and continent.
qint64 pointsFor(const MultiplierInfoPtr& mine, const MultiplierInfoPtr& theirs, qint64 withoutOwnCountry)
{
    if (!theirs)
        return -1;
    // Tested before the own country, so an OK station working another OK gets 10, not 1, and a
    // missing own country still yields 10. Otherwise K with K gives 1, K with VE 3 (same
    // continent) and K with DL 5.
    if (isOKOMCode(theirs))
        return 10;
    if (!mine)
        return withoutOwnCountry;
    if (mine->code == theirs->code)
        return 1;
    return mine->continent == theirs->continent ? 3 : 5;
}

QString cut(const QString& text, qsizetype width)
{
    // left() caps the column at width characters, so a long text cannot push the columns after it
    // to the right.
    return field(text, width).left(width);
}

// Report, serial as stored, call, report, info: text columns cut to their widths.
void appendOwnLine(const ContestRulesBase& rules, QString& text, const TransientQso& qso)
{
    rules.appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += cut(s.report(), 3) + QLatin1Char(' ') + cut(s.serial(), 6) + QLatin1Char(' ') + cut(r.call(), 13) +
            QLatin1Char(' ') + cut(r.report(), 3) + QLatin1Char(' ') + cut(r.info(), 6) + QLatin1Char('\n');
}

} // namespace

// ---- SSB -------------------------------------------------------------------------------------

void OK_OMDXContestSSB::initialize()
{
    ContestRulesBase::initialize();
    p_configureEvents();
    setCountryListId(1);
    setReceivedInfoTip(QStringLiteral("County Code"));
    setInfoMightBeSerial(false);
    configureShared(*this);
}

void OK_OMDXContestSSB::p_configureEvents()
{
    setContestQsoModeNames({QStringLiteral("SSB")});
}

bool OK_OMDXContestSSB::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isOKOMCode(infoForQso(qso));
}

qint64 OK_OMDXContestSSB::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // 5 is the score for a country other than OK or OM when the own country is unknown.
    return pointsFor(myInfo(), infoForQso(qso), 5);
}

QString OK_OMDXContestSSB::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindOKOM");
}

void OK_OMDXContestSSB::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendOwnLine(*this, text, qso);
}

// ---- CW --------------------------------------------------------------------------------------

void OK_OMDXContestCW::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setReceivedInfoTip(QStringLiteral("County Code or Serial"));
    setInfoMightBeSerial(true);
    configureShared(*this);
}

void OK_OMDXContestCW::configureEvents()
{
    setContestQsoModeNames({QStringLiteral("CW")});
}

bool OK_OMDXContestCW::isOKorOM(const QString& call) const
{
    return isOKOMCode(infoForCall(call));
}

bool OK_OMDXContestCW::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return hasRegionMultipliers() && isOKorOM(qso.receivedExchange.call());
}

QString OK_OMDXContestCW::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindOKOM");
}

QStringList OK_OMDXContestCW::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindOKOM")};
}

QString OK_OMDXContestCW::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString& info = qso.receivedExchange.info();
    const auto table = regionMultipliers();
    // A missing table and an unknown code both end in the refusal below. The record's own code is
    // returned, not the typed text, so keys that share a code count as one multiplier.
    if (const MultiplierInfoPtr record = table ? table->value(info) : MultiplierInfoPtr())
        return record->code;
    refuse(error, QStringLiteral("Unknown Region multiplier code %1:").arg(info),
           QStringLiteral("The QSO info field is not a valid code in the list of OK-OM counties. Use option-esc in "
                          "the Info field to see the valid codes."),
           1);
    return {};
}

qint64 OK_OMDXContestCW::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // With no own country this entry gives -1 where SSB gives 5; an OK or OM station still brings
    // 10.
    return pointsFor(myInfo(), infoForQso(qso), -1);
}

void OK_OMDXContestCW::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendOwnLine(*this, text, qso);
}
