/*
 * Sets up a sprint that exchanges serial, name and location, and decides which multiplier a
 * contact can be. The region table comes from the North American QSO Party, but multipliers here
 * count once for the whole contest instead of once per band. The country table is not limited by
 * continent, so couldBeCountryMultiplier applies that limit for each contact. A single class
 * serves both CW and SSB, with isCW choosing the mode during initialize.
 */
#include "contest/definitions/NorthAmericanSprint.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/NorthAmericanQsoParty.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(NorthAmericanSprint);

using namespace DefinitionSupport;

void NorthAmericanSprint::configureEvents()
{
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
}

void NorthAmericanSprint::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Serial   Name   State/Province/NA Country/DX"));
    setHasSentSerial(true);
    const QList<int> tags{EntryField::Call, EntryField::Serial, EntryField::Name, EntryField::Info};
    setActiveSentExchangeFieldTags(tags);
    setSentInfoTip(QStringLiteral("State/Province/NA Country/DX"));
    setActiveQsoEntryFieldTags(tags);
    setReceivedInfoTip(QStringLiteral("State/Province/NA Country/DX"));
    // A station may be worked again on another band for points, but with both multiplier flags off
    // a state worked on 80 and again on 40 is still one multiplier.
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(false);
    setRegionMultipliers(northAmericanRegionTable());
    setCountryMultipliers(
        countryTable(1, {QStringLiteral("K"), QStringLiteral("VE"), QStringLiteral("KH6"), QStringLiteral("KL")}));
    setContestBands({80, 40, 20});
}

// Tests for entity K alone, so Alaska and Hawaii, which have the entities KL and KH6, give false.
bool NorthAmericanSprint::isInConusStates(const TransientQso& qso) const
{
    return entityCode(*this, qso.receivedExchange.call()) == QLatin1String("K");
}

bool NorthAmericanSprint::couldBeRegionMultiplier(const TransientQso& qso) const
{
    const QString code = entityCode(*this, qso.receivedExchange.call());
    return code == QLatin1String("K") || code == QLatin1String("VE") || code == QLatin1String("KH6")
           || code == QLatin1String("KL");
}

// Narrows the base's answer to North America. The null check matters because a call may resolve to
// no info.
bool NorthAmericanSprint::couldBeCountryMultiplier(const TransientQso& qso) const
{
    if (!ContestRulesBase::couldBeCountryMultiplier(qso))
        return false;
    const MultiplierInfoPtr info = infoForQso(qso);
    return info && info->continent == QLatin1String("NA");
}

// The steps run from narrow to wide: VE is itself in North America, so it must be tested before
// the continent or it would be given a country code. A call without info ends as DX.
QString NorthAmericanSprint::infoKind(const TransientQso& qso) const
{
    if (isInConusStates(qso))
        return QStringLiteral("InfoKindState");
    const MultiplierInfoPtr info = infoForQso(qso);
    if (info && info->code == QLatin1String("VE"))
        return QStringLiteral("InfoKindProvince");
    if (info && info->continent == QLatin1String("NA"))
        return QStringLiteral("InfoKindCountryCode");
    return QStringLiteral("InfoKindDX");
}

// Both serials go through leadingNumber, so what is written is a number and not the logged text.
// The sent fields and the received ones keep the same order, with the received call between them.
void NorthAmericanSprint::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 10);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    text += number(leadingNumber(s.serial()), 4, 1, false) + QLatin1Char(' ') + field(s.name(), 10) + QLatin1Char(' ')
            + field(s.info(), 3) + QLatin1Char(' ') + field(r.call(), 10) + QLatin1Char(' ')
            + number(leadingNumber(r.serial()), 4, 1, false) + QLatin1Char(' ') + field(r.name(), 10)
            + QLatin1Char(' ') + field(r.info(), 3) + QLatin1Char('\n');
}
