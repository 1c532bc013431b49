/*
 * Sets up, scores and formats an 80 m CW contest for Spain, Portugal and Andorra, and a naval
 * contest where club members and others send different exchanges. In the first, initialize()
 * builds one region table out of several sources and pairs bonus calls with points; the
 * participant test then guards viability and prefixes. In the second, the multipliers are not
 * known beforehand: the table starts empty and grows as QSOs with a known club code are passed in.
 * The list of clubs can be replaced at run time, so it is read and written under a lock.
 */
#include "contest/definitions/UREAndNaval.h"

#include <QDebug>
#include <QMutexLocker>

#include "contest/RulesRegistry.h"
#include "contest/RulesServices.h"
#include "contest/definitions/DefinitionSupport.h"
#include "contest/definitions/QsoPartyBonusStations.h"
#include "contest/definitions/WorldwideSupport.h"
#include "contest/regions/PortugueseDistricts.h"
#include "contest/regions/SpanishProvinces.h"
#include "model/Callsigns.h"
#include "model/TransientQso.h"

QL_REGISTER_CONTEST_RULES(Concurso80mCWURE);
QL_REGISTER_CONTEST_RULES(InternationalNavalContest);

using namespace DefinitionSupport;
using namespace WorldwideSupport;

// ---- URE 80 m CW -------------------------------------------------------------------------------------

void Concurso80mCWURE::configureEvents()
{
    setEventDuration(*this, 14400);
}

void Concurso80mCWURE::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setContestQsoModeNames({QStringLiteral("CW")});
    setContestBands({80});
    setSentExchangeDescription(QStringLiteral("Call   Report   Province"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setHasSentSerial(false);
    setReceivedInfoTip(QStringLiteral("Province"));
    setHasPrefixMultipliers(true);

    // Spanish provinces without "SMR", the mainland Portuguese districts (a district replaces a
    // province of the same code) and Andorra.
    const auto countryForCall = [this](const QString& call) { return infoForCall(call); };
    // A table of this object's own, which the steps below can change before it is handed over as
    // the region table. Their order matters, because later inserts win over earlier ones with the
    // same key.
    auto iberia = std::make_shared<RegionTable>(SpanishProvinces::buildTable(countryForCall));
    iberia->remove(QStringLiteral("SMR"));
    const RegionTable portugal = PortugueseDistricts::buildTable(countryForCall);
    for (auto it = portugal.cbegin(); it != portugal.cend(); ++it)
        if (it.value()->area == QLatin1String("Portugal"))
            iberia->insert(it.key(), it.value());
    // Without a C3 entry in the country table the pointer is null and Andorra is simply left out
    // of the regions.
    if (const MultiplierInfoPtr andorra = countryTable(0)->value(QStringLiteral("C3"))) {
        // The area is changed on a copy, so that the record held by the country table keeps its
        // own.
        auto record = std::make_shared<MultiplierInfo>(andorra->copy());
        record->area = QStringLiteral("Other");
        iberia->insert(QStringLiteral("C3"), std::move(record));
    }
    setRegionMultipliers(std::move(iberia));

    const auto calls = QsoPartyBonusStations::callsFor(QStringLiteral("CONCURSO-80M-CW-URE"));
    QList<BonusStation> stations;
    // Calls and points are paired by position and the shorter list sets the end. Two calls get 10
    // and 5 points; with six calls, the last two get no bonus.
    for (qsizetype i = 0; i < calls->size() && i < bonusStationPoints().size(); ++i)
        stations.append({calls->at(i), bonusStationPoints().at(i)});
    m_bonusStations = std::move(stations);
}

// The order is the ranking: the first value belongs to the first call in the bonus list, so
// sorting or inserting here changes which station earns what.
const QList<qint64>& Concurso80mCWURE::bonusStationPoints()
{
    static const QList<qint64> points{10, 5, 5, 3};
    return points;
}

// Shared by maybeViable() and couldBePrefixMultiplier(), so a change of the admitted countries
// reaches both. A call without a country record is not admitted.
bool Concurso80mCWURE::isValidParticipant(const QString& call) const
{
    const MultiplierInfoPtr info = infoForCall(call);
    return info && (info->code == QLatin1String("EA") || info->code == QLatin1String("CT") ||
                    info->code == QLatin1String("C3"));
}

// The base class is asked first, so that its reason for a refusal is kept and not overwritten by
// the country message.
bool Concurso80mCWURE::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    if (isValidParticipant(qso.receivedExchange.call()))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("Only participants in Spain, Portugal and Andorra are permitted."));
}

bool Concurso80mCWURE::couldBePrefixMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBePrefixMultiplier(qso) && isValidParticipant(qso.receivedExchange.call());
}

QString Concurso80mCWURE::prefixMultiplierCode(const TransientQso& qso, QLError* error) const
{
    // Being called without prefix multipliers is a mistake of the caller, not of the QSO, so it
    // goes to the log and error is left alone. An unreadable call, below, is reported through
    // error.
    if (!hasPrefixMultipliers()) {
        qWarning().noquote() << QStringLiteral("%1 called with no prefix multipliers dictionary").arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    const QString prefix = Callsigns::prefixForCall(qso.receivedExchange.call());
    if (prefix.isEmpty()) {
        refuse(error, QStringLiteral("Unknown Prefix multiplier:"),
               QStringLiteral("The QSO call field does not parse into a valid prefix."), 1);
        return {};
    }
    // Portugal and Andorra count once each, whatever the digit: the prefixes CT1 and CT7 both
    // become "CT", and C31 becomes "C3". A Spanish prefix such as EA4 is returned whole, so each
    // one is a multiplier of its own.
    for (const char* country : {"CT", "C3"})
        if (prefix.startsWith(QLatin1String(country)))
            return QString::fromLatin1(country);
    return prefix;
}

// Viability is settled before the bonus, so a bonus call in a QSO that is not viable still gives
// -1. The call must match exactly, and if it were listed twice the first entry would decide.
qint64 Concurso80mCWURE::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const QString& call = qso.receivedExchange.call();
    for (const BonusStation& station : m_bonusStations)
        if (station.call == call)
            return station.points;
    return 1;
}

void Concurso80mCWURE::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}

// ---- International Naval Contest ----------------------------------------------------------------------

const QHash<QString, QString>& InternationalNavalContest::defaultNavalClubs()
{
    static const QHash<QString, QString> clubs{
        {QStringLiteral("CA"), QStringLiteral("Marine Funker Club Austria (MFCA)")},
        {QStringLiteral("FN"), QStringLiteral("Finnish Naval Amateur Radio Society (FNARS)")},
        {QStringLiteral("IN"), QStringLiteral("Italian Naval \"Old Rhythmers Club\" (INORC)")},
        {QStringLiteral("MA"), QStringLiteral("Marine Amateur Radio Club Netherlands (MARAC)")},
        {QStringLiteral("MF"), QStringLiteral("Marinefunker-Runde e.V. (MF)")},
        {QStringLiteral("MI"), QStringLiteral("Associazione Radioamatori Marinai Italiani (ARMI)")},
        {QStringLiteral("PN"), QStringLiteral("N\u00facleo de Radio Amadores da Armada Portugal (NRA)")},
        {QStringLiteral("RN"), QStringLiteral("Royal Naval Amateur Radio Society (RNARS)")},
        {QStringLiteral("YO"), QStringLiteral("Romanian Marine Radio Amateur Club (YO-MARC)")},
    };
    return clubs;
}

// A member sends the sent info the operator has set (club code and number): the program has
// no identity of its own to put there.
void InternationalNavalContest::initialize()
{
    ContestRulesBase::initialize();
    // Must be set before the branch below, and is read again by appendCabrillo(), so the fields
    // offered for sending and the ones written out stay in step.
    m_isNavalClubMember = contestName().contains(QLatin1String("Member"));
    setNavalClubs(defaultNavalClubs());
    setContestQsoModeNames({QStringLiteral("CW"), QStringLiteral("SSB")});
    setContestBands({80, 40, 20, 15, 10});
    if (m_isNavalClubMember) {
        setSentExchangeDescription(QStringLiteral("Call   Report   Club+MemberNumber"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
        setHasSentSerial(false);
        setSentInfoTip(QStringLiteral("Naval Club code"));
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
        setHasSentSerial(true);
        setSentInfoTip(QStringLiteral("Serial number"));
    }
    // There is no Serial field on the received side: a serial is entered in Info, the same place
    // as a club code, and memberCode() tells them apart.
    setActiveQsoEntryFieldTags({EntryField::Call, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("Naval Club code or serial number"));
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(false);
    setMultipliersArePerMode(false);
    // Starts as an empty table, not a null one, because otherMultiplierCode() treats null as a
    // call made without any multipliers set up.
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

// Returns a copy taken under the lock, so the caller can search it without holding the lock while
// another thread replaces the list.
QHash<QString, QString> InternationalNavalContest::navalClubs() const
{
    QMutexLocker lock(&m_clubsLock);
    return m_navalClubs;
}

void InternationalNavalContest::setNavalClubs(QHash<QString, QString> clubs)
{
    QMutexLocker lock(&m_clubsLock);
    m_navalClubs = std::move(clubs);
}

// Yields the whole info, not just the club part, so each member number is its own multiplier.
// "IN123" is returned as it is, because "IN" is a known club, while "001" gives an empty string,
// because "00" is not. The lookup is case-sensitive.
QString InternationalNavalContest::memberCode(const TransientQso& qso) const
{
    const QString& info = qso.receivedExchange.info();
    if (info.size() < 2 || !navalClubs().contains(info.left(2)))
        return {};
    return info;
}

qint64 InternationalNavalContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    return qso.receivedExchange.info().size() >= 4 ? 10 : 1;
}

// Puts a new empty table in place instead of emptying the current one, so whoever still holds the
// old table keeps it unchanged.
void InternationalNavalContest::resetOtherMultipliers()
{
    setOtherMultipliers(std::make_shared<const RegionTable>());
}

bool InternationalNavalContest::couldBeOtherMultiplier(const TransientQso& qso) const
{
    return ContestRulesBase::couldBeOtherMultiplier(qso) && !memberCode(qso).isEmpty();
}

// Adds the member worked in this QSO to the table. For "IN123" the record has the code "IN123" and
// the full name of club "IN". Infos without a known club code, and QSOs without a call, add
// nothing.
void InternationalNavalContest::updateOtherMultipliers(const TransientQso& qso)
{
    const QString code = memberCode(qso);
    if (code.isEmpty() || qso.receivedExchange.call().isEmpty())
        return;
    auto record = std::make_shared<MultiplierInfo>();
    record->code = code;
    // This reads the club list a second time, after memberCode(). If it was replaced in between
    // and the club is gone, the name is left empty but the record is still added.
    record->name = navalClubs().value(code.left(2));
    insertOtherMultiplier(std::move(record));
}

// Gives no reason through the error parameter, which it ignores; an empty result is the sole sign
// that the QSO has no member code.
QString InternationalNavalContest::otherMultiplierCode(const TransientQso& qso, QLError*) const
{
    if (!otherMultipliers()) {
        qWarning().noquote() << QStringLiteral("%1 called with no other multipliers dictionary").arg(QLatin1String(Q_FUNC_INFO));
        return {};
    }
    const QString code = memberCode(qso);
    return code.isEmpty() ? QString() : code;
}

// The exchange as entered, only the received call padded; an empty field keeps its place.
void InternationalNavalContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, cabrilloSafe(qso), 13);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // The text is trimmed before the test, so a field of blanks also gets the placeholder. Without
    // it, the words that follow would move one place to the left.
    const auto word = [](const QString& value) {
        const QString t = cabrilloText(value).trimmed();
        return t.isEmpty() ? emptyFieldPlaceholder() : t;
    };
    // The sent word follows the membership flag, info for a member and serial for others. The
    // received word is taken from info in both cases, since that is where either kind is entered.
    text += word(s.report()) + QLatin1Char(' ') + word(m_isNavalClubMember ? s.info() : s.serial()) +
            QLatin1Char(' ') + column(r.call(), 13) + QLatin1Char(' ') + word(r.report()) + QLatin1Char(' ') +
            word(r.info()) + QLatin1Char('\n');
}
