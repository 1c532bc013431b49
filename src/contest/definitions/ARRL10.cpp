/*
 * Scores QSOs by mode and turns a received info text into a US, Canadian or Mexican region
 * multiplier. The ending of the contest name picks one of three sent exchanges, while the
 * multiplier tables are the same for every entrant. initialize() has to run before
 * regionMultiplierCode(), which dereferences the m_northRegions table built there. Both pass
 * Mexican codes through mexicanKey(), so the code given for a QSO matches its key in the region
 * table.
 */
#include "contest/definitions/ARRL10.h"

#include "contest/RulesRegistry.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/regions/CanadianProvinces.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/UnitedStatesStates.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(ARRL10);

using namespace DefinitionSupport;

namespace {
// A Mexican state whose code is also a state's or province's code ("BC": Baja California and
// British Columbia) is a multiplier of its own under this key.
QString mexicanKey(const QString& code, const RegionTable& north)
{
    return north.contains(code) ? code + QStringLiteral("-XE") : code;
}
} // namespace

// The test is case-sensitive and looks at the end of the name only; no name can satisfy both this
// and entrantIsMexico().
bool ARRL10::entrantIsUSOrCanada() const { return contestName().endsWith(QLatin1String("K/VE")); }
bool ARRL10::entrantIsMexico() const { return contestName().endsWith(QLatin1String("XE")); }

void ARRL10::configureEvents() { setEventLimits(*this, 129600, 1800); }

void ARRL10::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    if (entrantIsUSOrCanada()) {
        setSentExchangeDescription(QStringLiteral("Call   Report   US state/Canadian province"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
        setSentInfoTip(QStringLiteral("State or Province code"));
    } else if (entrantIsMexico()) {
        setSentExchangeDescription(QStringLiteral("Call   Mexican State"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
        setSentInfoTip(QStringLiteral("Mexican State code"));
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Serial"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
        setHasSentSerial(true);
        setInfoMightBeSerial(true);
    }
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("State/Province code or Serial"));
    setCountryMultipliers(countryTable(0, {QStringLiteral("K"), QStringLiteral("VE"), QStringLiteral("XE"),
                                           QStringLiteral("KH6"), QStringLiteral("KL")}));

    auto north = joinedTables({&UnitedStatesStates::fiftyStatesAndDC(), &CanadianProvinces::fourteenProvinces()});
    // Kept without the Mexican states: mexicanKey() tests for clashes against it, and calls
    // outside Mexico are resolved in it. The full table below starts as a copy, so the inserts
    // leave this one alone.
    m_northRegions = north;
    auto all = std::make_shared<RegionTable>(*north);
    const RegionTable& mexico = Multipliers::mexicanStates();
    for (auto it = mexico.cbegin(); it != mexico.cend(); ++it) {
        const QString key = mexicanKey(it.key(), *north);
        if (key == it.key()) {
            all->insert(key, it.value());
        } else {
            // The record belongs to the shared Mexican list, so a copy takes the new code. For
            // "BC" the table gains "BC-XE" beside the province's "BC", and the shared record still
            // says "BC".
            auto record = std::make_shared<MultiplierInfo>(it.value()->copy());
            record->code = key;
            all->insert(key, record);
        }
    }
    setRegionMultipliers(std::move(all));
    setRegionMultiplierCodeForAlternateCode(
        std::make_shared<const AlternateCodeMap>(Multipliers::mexicanStatesAlternateCodes()));
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
    setContestBands({10});
}

// The answer is -1, not 0, both for a QSO that fails maybeViable() and for a mode other than
// exactly "SSB" or "CW".
qint64 ARRL10::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    if (qso.mode() == QLatin1String("SSB"))
        return 2;
    if (qso.mode() == QLatin1String("CW"))
        return 4;
    return -1;
}

// The country of the received call decides, not the info text. A call that is neither VE, XE nor
// in the fifty states gets a null kind.
QString ARRL10::infoKind(const TransientQso& qso) const
{
    const QString code = entityCode(*this, qso.receivedExchange.call());
    if (code == QLatin1String("VE"))
        return QStringLiteral("InfoKindProvince");
    if (code == QLatin1String("XE"))
        return QStringLiteral("InfoKindXEState");
    if (DefinitionSupport::isInFiftyStates(*this, qso))
        return QStringLiteral("InfoKindState");
    return {};
}

QStringList ARRL10::possibleInfoKinds(const TransientQso&) const { return {QStringLiteral("InfoKindState")}; }

// Looks only at the call's entity, so a QSO accepted here may still get no code from
// regionMultiplierCode() when its info is unknown. The codes repeat those given to countryTable()
// in initialize(); keep the two lists in step.
bool ARRL10::couldBeRegionMultiplier(const TransientQso& qso) const
{
    static const QStringList codes{QStringLiteral("K"), QStringLiteral("VE"), QStringLiteral("XE"),
                                   QStringLiteral("KH6"), QStringLiteral("KL")};
    return codes.contains(entityCode(*this, qso.receivedExchange.call()));
}

QString ARRL10::regionMultiplierCode(const TransientQso& qso, QLError* error) const
{
    const QString& info = qso.receivedExchange.info();
    const MultiplierInfo* record = nullptr;
    bool mexican = false;
    // The call's entity picks the table, since the same text can name two regions: "BC" gives
    // "BC-XE" from an XE call and "BC" from any other. The shared Mexican record holds the plain
    // code, which is why the key is made again on return.
    if (entityCode(*this, qso.receivedExchange.call()) == QLatin1String("XE")) {
        record = RegionTables::resolve(Multipliers::mexicanStates(), &Multipliers::mexicanStatesAlternateCodes(), info);
        mexican = true;
    } else {
        // Takes every call outside Mexico without checking its country, and with no alternate
        // codes.
        record = RegionTables::resolve(*m_northRegions, nullptr, info);
    }
    if (record)
        return mexican ? mexicanKey(record->code, *m_northRegions) : record->code;
    refuse(error, QStringLiteral("Unknown Region multiplier code %1:").arg(info),
           QStringLiteral("The QSO info field is not a valid code in the list of Region multipliers. Use option-esc "
                          "in the Info field to see the valid codes."),
           1);
    return {};
}

void ARRL10::appendCabrillo(QString& text, const TransientQso& qso) const { appendSafeBaseLine(*this, text, qso); }
