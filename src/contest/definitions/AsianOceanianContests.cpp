/*
 * Defines the exchange, multipliers, viability and points of four contests whose rules depend on
 * where the two stations are. Each initialize calls the base first and then overrides its
 * settings, branching on isInside or isOutside where the two sides send different things or count
 * different multipliers. When a QSO is scored, maybeViable runs first and a refusal becomes -1;
 * the points then follow from the band, from the continents and entities of the two calls, or from
 * both. Station records come from the country lookup and may be null, so continent tests go
 * through one null-tolerant helper.
 */
#include "contest/definitions/AsianOceanianContests.h"

#include <cmath>

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/regions/ChineseProvinces.h"
#include "contest/regions/JapanesePrefectures.h"
#include "model/TransientQso.h"
#include "platform/Clock.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"

QL_REGISTER_CONTEST_RULES(AllAsianDxContest);
QL_REGISTER_CONTEST_RULES(JapanInternationalDXContest);
QL_REGISTER_CONTEST_RULES(OceaniaDXContest);
QL_REGISTER_CONTEST_RULES(WorkedAllProvincesChinaContest);

using namespace DefinitionSupport;

namespace {

QString continentOf(const MultiplierInfoPtr& info)
{
    // A missing record gives an empty string, which matches no continent code, so callers can
    // compare the result without a null check of their own.
    return info ? info->continent : QString();
}

// 160 m, 80 m and 10 m, other bands: the points of a table of three.
qint64 byBand(quint64 band, qint64 topBand, qint64 edgeBands, qint64 otherBands)
{
    if (band == 160)
        return topBand;
    if (band == 80 || band == 10)
        return edgeBands;
    // This also catches bands outside the contest, so the helper refuses nothing; callers have to
    // reject a QSO before they ask for its points.
    return otherBands;
}

} // namespace

// ---- All Asian DX ------------------------------------------------------------------------

void AllAsianDxContest::configureEvents()
{
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
}

void AllAsianDxContest::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setContestBands({160, 80, 40, 20, 15, 10});
    setSentExchangeDescription(QStringLiteral("Call  Report  Age (00 optional for YLs)"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Check});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Check});
    setHasSentSerial(false);
    setReceivedCheckTip(QStringLiteral("Age"));
    setCheckIsAge(true);
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    // The two sides count different things: an Asian log collects countries, any other log
    // collects prefixes.
    if (isInside())
        setCountryMultipliers(countryTable(countryListId()));
    else
        setHasPrefixMultipliers(true);
    reset();
}

// An Asian station's QSOs with its own country have no value: the country of the call the
// log has now.
void AllAsianDxContest::configureForStation()
{
    if (!isInside())
        return;
    // Both branches below set the exclusion, so one made for an earlier call does not survive a
    // change to a call whose country is unknown.
    const MultiplierInfoPtr own = myInfo();
    if (own && !own->code.isEmpty()) {
        setExcludedQsoCountryCodes(std::make_shared<const QSet<QString>>(QSet<QString>{own->code}));
    } else {
        // Nothing to exclude: the log's own QSOs are judged like any other Asian's.
        setExcludedQsoCountryCodes(nullptr);
        StatusLog::shared().informUser(
            QStringLiteral("%1: the country of %2 is unknown, so QSOs with your own country are not refused.")
                .arg(contestName(), ownCall()));
    }
}

PracticeExchangeGenerator* AllAsianDxContest::practiceGenerator() const
{
    // The method is const but the slot is handed a non-const pointer to these rules, hence the
    // cast.
    return m_generator.get(const_cast<AllAsianDxContest*>(this));
}

QString AllAsianDxContest::infoKind(const TransientQso&) const
{
    return QStringLiteral("InfoKindAABirthyear");
}

qint64 AllAsianDxContest::ageAt(const QDate& birth, const QDateTime& when)
{
    if (!birth.isValid() || !when.isValid())
        return 0;
    // Both ends are taken in UTC, with the birth date counted from midnight, so the result does
    // not shift with the computer's time zone.
    const double seconds = double(QDateTime(birth, QTime(0, 0), Qt::UTC).secsTo(when.toUTC()));
    if (seconds <= 0)
        return 0;
    // A year is taken as 365.25 days and the fraction is dropped: from 1980-06-15 to 2020-06-20
    // there are 14615 days, which is 40.01 years and gives 40.
    return qint64(std::floor(seconds / 86400.0 / 365.25));
}

void AllAsianDxContest::reset()
{
    // The age at the event's start, so that a log reopened years later still sends what it sent.
    QDateTime when = log() ? log()->contestStartDate() : QDateTime();
    // Without a log, or with a log that has no valid start date, the present time stands in.
    if (!when.isValid())
        when = Clock::shared().now();
    const QVariant stored = UserDefaults::standard().value(QStringLiteral("SentExchangeBirthDate"));
    // The setting may hold a plain date or a date with time; the second is reduced to its UTC day,
    // in line with ageAt. An absent setting yields an invalid date, for which ageAt returns 0.
    const QDate birth =
        stored.typeId() == QMetaType::QDate ? stored.toDate() : stored.toDateTime().toUTC().date();
    // The age is padded to two digits, so 7 is sent as 07 and an unknown birth date as 00.
    setSentInfoString(QStringLiteral("%1").arg(ageAt(birth, when), 2, 10, QLatin1Char('0')));
}

bool AllAsianDxContest::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // An Asian entrant may work any continent; the bar on the own country is set in
    // configureForStation, not tested here.
    if (isInside())
        return true;
    // A call without a country record has no continent and is therefore refused for entrants
    // outside Asia.
    if (continentOf(infoForQso(qso)) == QLatin1String("AS"))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"), QStringLiteral("Non-Asians may work only stations in Asia."),
                  1);
}

qint64 AllAsianDxContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    const quint64 band = qso.band();
    // Only an Asian entrant working another continent gets the higher table: on 80 m that is 6
    // points, against 2 for a contact within Asia. Entrants elsewhere get the lower table, since
    // maybeViable has already limited them to Asia.
    if (isInside() && continentOf(infoForQso(qso)) != QLatin1String("AS"))
        return byBand(band, 9, 6, 3);
    return byBand(band, 3, 2, 1);
}

void AllAsianDxContest::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso);
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // Both ages go through leadingNumber and the same number format, so the sent and received
    // columns keep the same shape.
    CabrilloFields::Line(text)
        .field(s.report(), 3)
        .blank()
        .number(leadingNumber(s.check()), 6, 2, true)
        .blank()
        .field(r.call(), 13)
        .blank()
        .field(r.report(), 3)
        .blank()
        .number(leadingNumber(r.check()), 6, 2, true)
        .end();
}

// ---- JIDX --------------------------------------------------------------------------------

bool JapanInternationalDXContest::isJapaneseCode(const QString& code)
{
    // The country file writes the two JD entities "JD/m" and "JD/o"; older lists "JD1/m" and
    // "JD1/o". Both are Japan here.
    static const QSet<QString> codes{QStringLiteral("JA"), QStringLiteral("JD/m"), QStringLiteral("JD/o"),
                                     QStringLiteral("JD1/m"), QStringLiteral("JD1/o")};
    return codes.contains(code);
}

void JapanInternationalDXContest::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
    // 160 m belongs to the CW event alone; the phone event starts at 80 m.
    setContestBands(isCW() ? QList<quint64>{160, 80, 40, 20, 15, 10} : QList<quint64>{80, 40, 20, 15, 10});
    setZoneKind(0);
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    if (isInside()) {
        setSentExchangeDescription(QStringLiteral("Call   Report   Prefecture"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
        setActiveQsoEntryFieldTags(
            {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Zone});
        setReceivedInfoTip(QStringLiteral("CQ Zone"));
        // Japanese entities are kept out of the country multipliers because maybeViable refuses
        // them to an entrant in Japan.
        setCountryMultipliers(countryTable(countryListId(), {}, [](const MultiplierInfo& info) {
            return !isJapaneseCode(info.code);
        }));
        setHasZoneMultipliers(true);
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Report   CQ Zone"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Zone});
        setActiveQsoEntryFieldTags(
            {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
        setReceivedInfoTip(QStringLiteral("Prefecture"));
        setRegionMultipliers(joinedTables({&JapanesePrefectures::japanesePrefectures()}));
    }
    setHasSentSerial(false);
}

// After the base check, a QSO counts when exactly one side is Japanese. An inside entrant passes
// with a foreign call and fails with a Japanese one; for an outside entrant it is the reverse.
bool JapanInternationalDXContest::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // Japan works the world and the world works Japan; the refusal carries no text.
    return isJapaneseCode(entityCode(*this, qso.receivedExchange.call())) != isInside();
}

qint64 JapanInternationalDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    switch (qso.band()) {
    case 160:
        return 4;
    case 80:
    case 10:
        return 2;
    case 40:
    case 20:
    case 15:
        return 1;
    default:
        return -1;
    }
}

// ---- Oceania DX --------------------------------------------------------------------------

void OceaniaDXContest::initialize()
{
    ContestRulesBase::initialize();
    setContestQsoModeNames({isCW() ? QStringLiteral("CW") : QStringLiteral("SSB")});
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial});
    setHasSentSerial(true);
    setQsosArePerBand(true);
    setQsosArePerMode(false);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setHasPrefixMultipliers(true);
}

bool OceaniaDXContest::isOceania(const QString& call) const
{
    // A call without a country record counts as outside Oceania.
    return continentOf(infoForCall(call)) == QLatin1String("OC");
}

bool OceaniaDXContest::maybeViable(const TransientQso& qso, QLError* error) const
{
    if (!ContestRulesBase::maybeViable(qso, error))
        return false;
    // The call stored with the QSO takes precedence, and the log's category call is used only when
    // that one is empty. The QSO is thus judged by the call it was made under.
    QString own = qso.sentExchange.call();
    if (own.isEmpty() && log())
        own = log()->categorySentCall();
    // One side in Oceania is enough: VK with DL passes in either direction, and so does VK with
    // ZL, while DL with F is refused.
    if (isOceania(own) || isOceania(qso.receivedExchange.call()))
        return true;
    return refuse(error, QStringLiteral("Invalid QSO:"),
                  QStringLiteral("Stations outside Oceania work only stations in Oceania."), 1);
}

qint64 OceaniaDXContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // 20 m is worth least and the value rises towards both ends of the range, up to 20 points on
    // 160 m.
    switch (qso.band()) {
    case 160:
        return 20;
    case 80:
        return 10;
    case 40:
        return 5;
    case 20:
        return 1;
    case 15:
        return 2;
    case 10:
        return 3;
    default:
        return -1;
    }
}

// ---- WAPC --------------------------------------------------------------------------------

void WorkedAllProvincesChinaContest::initialize()
{
    ContestRulesBase::initialize();
    setContestBands({80, 40, 20, 15, 10});
    // Entrants outside China send a serial, the others their province. The received field is
    // shared by both kinds of exchange, which is why it is set up once, after this branch.
    if (isOutside()) {
        setSentExchangeDescription(QStringLiteral("Call   Report   Serial"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial});
        setHasSentSerial(true);
    } else {
        setSentExchangeDescription(QStringLiteral("Call   Report   Province"));
        setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Info});
        setHasSentSerial(false);
    }
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("Chinese Province Code or Serial"));
    setInfoMightBeSerial(true);
    setQsosArePerBand(true);
    // A station may be worked again in another mode on the same band, yet its multiplier still
    // counts once per band.
    setQsosArePerMode(true);
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(false);
    setCountryMultipliers(countryTable(countryListId()));
    setRegionMultipliers(joinedTables({&ChineseProvinces::chineseProvinces()}));
}

bool WorkedAllProvincesChinaContest::isChina(const QString& call) const
{
    return entityCode(*this, call) == QLatin1String("BY");
}

qint64 WorkedAllProvincesChinaContest::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // This test comes first, so a Chinese station is worth 10 to everyone, including another
    // entrant in China.
    if (isChina(qso.receivedExchange.call()))
        return 10;
    const MultiplierInfoPtr theirs = infoForQso(qso);
    // For a Chinese entrant only the other station's continent matters: 3 points within Asia and 5
    // elsewhere, which includes a call without a country record.
    if (!isOutside())
        return continentOf(theirs) == QLatin1String("AS") ? 3 : 5;
    const MultiplierInfoPtr mine = myInfo();
    // From here on the entrant is outside China. The same entity gives 1 and the same continent 3,
    // so the entity has to be compared first. If either record is missing, both tests fail and the
    // QSO earns 5.
    if (mine && theirs && mine->code == theirs->code)
        return 1;
    if (mine && theirs && mine->continent == theirs->continent)
        return 3;
    return 5;
}

bool WorkedAllProvincesChinaContest::couldBeRegionMultiplier(const TransientQso& qso) const
{
    // The received text can be a serial as well as a province, so only a Chinese call lets it
    // count as a province multiplier.
    return isChina(qso.receivedExchange.call());
}

QString WorkedAllProvincesChinaContest::infoKind(const TransientQso& qso) const
{
    // Other stations send a serial, which has no info kind, so the result is empty for them.
    return isChina(qso.receivedExchange.call()) ? QStringLiteral("InfoKindChineseProvince") : QString();
}

QStringList WorkedAllProvincesChinaContest::possibleInfoKinds(const TransientQso&) const
{
    return {QStringLiteral("InfoKindChineseProvince")};
}
