/*
 * Sets up a one-band CW contest whose rules turn on whether the operator's own call is domestic.
 * initialize makes the settings both sides share, and configureForStation adds the sent exchange
 * and the country multipliers that depend on the station. Viability, points and the Cabrillo line
 * ask ownCallIsDomestic again for each QSO, while the settings keep the side found when
 * configureForStation last ran, so it has to run again after a change of own call.
 */
#include "contest/definitions/ARRL160.h"

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/Multipliers.h"
#include "model/TransientQso.h"
#include "platform/UserDefaults.h"

QL_REGISTER_CONTEST_RULES(ARRL160);

using namespace DefinitionSupport;

void ARRL160::initialize()
{
    ContestRulesBase::initialize();
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("Section code"));
    setContestBands({160});
    setContestQsoModeNames({QStringLiteral("CW")});
    setMultipliersArePerBand(true);
    setRegionMultipliers(std::make_shared<const RegionTable>(Multipliers::arrlSections()));
    setRegionMultiplierCodeForAlternateCode(
        std::make_shared<const AlternateCodeMap>(Multipliers::arrlSectionsAlternateCodes()));
}

bool ARRL160::ownCallIsDomestic() const
{
    // Without entity data for the own call the code stays empty, matches none of the tests below,
    // and the entrant counts as outside. KP and KH are tested as prefixes because their entities
    // carry a suffix, as in KP4 or KH6, while K must match whole or it would take in every code
    // that starts with that letter.
    const MultiplierInfoPtr mine = myInfo();
    const QString own = mine ? mine->code : QString();
    // Every domestic entrant (the states, their territories and Canada) sends its section and
    // counts entities: a KH6, KL7 or KP4 station is in an ARRL section like any other.
    return own == QLatin1String("K") || own == QLatin1String("VE") || own.startsWith(QLatin1String("KP"))
           || own.startsWith(QLatin1String("KH")) || own == QLatin1String("KL");
}

// Both branches make the same six settings, so that a station moved from one side to the other
// keeps nothing of its earlier side. A setting added to one branch needs its counterpart in the
// other.
void ARRL160::configureForStation()
{
    const MultiplierInfoPtr mine = myInfo();
    if (ownCallIsDomestic()) {
        const bool canada = mine && mine->code == QLatin1String("VE");
        setSentExchangeDescription(canada ? QStringLiteral("Call   Report    RAC Section")
                                          : QStringLiteral("Call   Report   ARRL Section"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
        setSentInfoTip(canada ? QStringLiteral("RAC Section code") : QStringLiteral("ARRL Section code"));
        setSentInfoString(UserDefaults::standard().string(QStringLiteral("SentExchangeSection")));
        // These entities count through their sections, so they are left out of the country table.
        const QStringList excluded{
            QStringLiteral("K"),   QStringLiteral("VE"),  QStringLiteral("KL"),   QStringLiteral("KP1"),
            QStringLiteral("KP2"), QStringLiteral("KP3"), QStringLiteral("KP4"),  QStringLiteral("KP5"),
            QStringLiteral("KH0"), QStringLiteral("KH1"), QStringLiteral("KH2"),  QStringLiteral("KH3"),
            QStringLiteral("KH4"), QStringLiteral("KH5"), QStringLiteral("KH6"),  QStringLiteral("KH7K"),
            QStringLiteral("KH8"), QStringLiteral("KH8/s"), QStringLiteral("KH9")};
        setCountryMultipliers(countryTable(0, excluded));
        setExcludedCountryCodes(excluded);
    } else {
        // Outside, the entrant works only domestic stations and counts only their sections.
        setSentExchangeDescription(QStringLiteral("Call   Report"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport});
        setSentInfoTip(QStringLiteral("Sent Info"));
        setSentInfoString(UserDefaults::standard().string(QStringLiteral("SentExchangeRegion")));
        setCountryMultipliers(nullptr);
        setExcludedCountryCodes({});
    }
}

bool ARRL160::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // A QSO between two stations outside is refused without a text.
    return ownCallIsDomestic() || isDomestic(qso.receivedExchange.call());
}

qint64 ARRL160::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // maybeViable has ruled out two outside stations, so 5 means that exactly one side is
    // domestic: K with VE gives 2, K with DL gives 5, and DL with K gives 5.
    return ownCallIsDomestic() && isDomestic(qso.receivedExchange.call()) ? 2 : 5;
}

QString ARRL160::infoKind(const TransientQso& qso) const
{
    return isDomestic(qso.receivedExchange.call()) ? QStringLiteral("InfoKindSection") : QStringLiteral("InfoKindDX");
}

bool ARRL160::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return isDomestic(qso.receivedExchange.call());
}

// A station outside sends call and report only: its line writes the sent report's column and
// an empty six-column exchange field, so every line keeps the same columns.
void ARRL160::appendCabrillo(QString& text, const TransientQso& qso) const
{
    if (ownCallIsDomestic()) {
        appendSafeBaseLine(*this, text, qso);
        return;
    }
    appendCabrilloQsoPreamble(text, qso, 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The received text is cut at its first hyphen, so AB-CD is written as AB, and a text without
    // a hyphen stays whole before it is fitted to six columns.
    text += field(s.report(), 3) + QLatin1Char(' ') + field(QString(), 6) + QLatin1Char(' ') + field(r.call(), 13)
            + QLatin1Char(' ') + field(r.report(), 3) + QLatin1Char(' ')
            + field(r.info().section(QLatin1Char('-'), 0, 0), 6);
    // The transmitter column appears only when the log names at least two stations; without a log
    // the list is empty and the column is left out.
    const QStringList stations = log() ? log()->stationNames() : QStringList();
    if (stations.size() >= 2)
        text += QLatin1Char(' ') + QString::number(transmitterNumber(*this, qso));
    text += QLatin1Char('\n');
}
