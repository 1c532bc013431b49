/*
 * Holds the rules of three field days. The first two share their set-up, mode points, power factor
 * and exchange columns through the helpers below, and differ in event limits, QRP factor,
 * multipliers and line ending. Winter Field Day also recounts its multipliers from the QSO counts
 * and draws a bonus from the log's soapbox text. The third stands apart, with serials, branch
 * multipliers and a QSO identity that includes the clock hour. Power category, soapbox and own
 * branch are read from the log at the time of the call, and each use allows for there being no
 * log.
 */
#include "contest/definitions/FieldDays.h"

#include "contest/RulesLogContext.h"
#include "contest/RulesRegistry.h"
#include "contest/regions/Multipliers.h"
#include "contest/regions/NZARTBranches.h"
#include "model/Bands.h"
#include "model/QLConstants.h"
#include "model/TransientQso.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

QL_REGISTER_CONTEST_RULES(ARRLFieldDay);
QL_REGISTER_CONTEST_RULES(WinterFieldDay);
QL_REGISTER_CONTEST_RULES(VuriWhiteMemorialFieldDay);

using namespace DefinitionSupport;

namespace {

const QStringList& fieldDayModes()
{
    static const QStringList modes{QStringLiteral("CW"),  QStringLiteral("SSB"),  QStringLiteral("FSK"),
                                   QStringLiteral("PSK"), QStringLiteral("Data"), QStringLiteral("FM")};
    return modes;
}

// What ARRL and Winter Field Day share: the class in the check field, the section in the info
// field, one QSO per station, band and mode group.
void configureSectionFieldDay(ContestRulesBase& rules)
{
    rules.setActiveSentExchangeFieldTags({EntryField::Call, EntryField::Check, EntryField::Info});
    rules.setSentInfoTip(QStringLiteral("ARRL Section code"));
    rules.setSentInfoKind(QStringLiteral("InfoKindSection"));
    // Copied from the user's settings when the rules are set up; this call does not follow a later
    // change of the setting.
    rules.setSentInfoString(UserDefaults::standard().string(QStringLiteral("SentExchangeSection")));
    rules.setActiveQsoEntryFieldTags({EntryField::Call, EntryField::Check, EntryField::Info});
    rules.setReceivedInfoTip(QStringLiteral("ARRL Section code"));
    // A class such as 3A holds a letter, so the check cannot be treated as a number here.
    rules.setCheckIsNumeric(false);
    rules.setContestQsoModeNames(fieldDayModes());
    rules.setQsosArePerBand(true);
    rules.setQsosArePerMode(true);
    // Neither pointer owns its table: the empty owner means nothing is deleted when the rules go
    // away, so both tables must outlive them.
    rules.setRegionMultipliers(std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &Multipliers::arrlSections()));
    rules.setRegionMultiplierCodeForAlternateCode(
        std::shared_ptr<const AlternateCodeMap>(std::shared_ptr<void>(), &Multipliers::arrlSectionsAlternateCodes()));
}

// Mode points times the factor of the log's power category (as the log holds it: "LOW",
// "Low" ...).
qint64 sectionFieldDayPoints(const ContestRulesBase& rules, const TransientQso& qso, qint64 qrpFactor)
{
    if (!rules.maybeViable(qso))
        return -1;
    const QString& mode = qso.mode();
    // Phone is worth 1; whatever is not SSB or FM, CW and digital alike, is worth 2.
    const qint64 points = mode == QLatin1String("SSB") || mode == QLatin1String("FM") ? 1 : 2;
    // Without a log there is no power category, and the plain mode points stand.
    const QString power = rules.log() ? rules.log()->categoryPower() : QString();
    // A CW QSO is worth 2 x 2 = 4 at low power. With QRP it is 2 x 5 = 10 in ARRL Field Day and 2
    // x 4 = 8 in Winter Field Day, and in any other category it stays 2.
    if (power.compare(QLatin1String("Low"), Qt::CaseInsensitive) == 0)
        return points * 2;
    if (power.compare(QLatin1String("QRP"), Qt::CaseInsensitive) == 0)
        return points * qrpFactor;
    return points;
}

QString sectionInfoKind(const ContestRulesBase& rules, const TransientQso& qso)
{
    // Decided from the call alone, not from the info received, so a mistyped section does not turn
    // a domestic station into DX.
    return rules.isDomestic(qso.receivedExchange.call()) ? QStringLiteral("InfoKindSection")
                                                         : QStringLiteral("InfoKindDX");
}

// Class (3), section (6), call (13), class, section, with single blanks between.
CabrilloFields::Line& writeSectionExchangeColumns(CabrilloFields::Line& line, const TransientQso& qso)
{
    const Exchange& s = qso.sentExchange;
    const Exchange& r = qso.receivedExchange;
    // Returns the line still open: ARRL Field Day adds a transmitter number before end(), Winter
    // Field Day ends it at once.
    return line.field(s.check(), 3)
        .blank()
        .field(s.info(), 6)
        .blank()
        .field(r.call(), 13)
        .blank()
        .field(r.check(), 3)
        .blank()
        .field(r.info(), 6);
}

} // namespace

// ---- ARRL Field Day ----------------------------------------------------------------------

void ARRLFieldDay::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Class   Section/DX"));
    configureSectionFieldDay(*this);
    setReceivedCheckTip(QStringLiteral("Class"));
    setContestBands({160, 80, 40, 20, 15, 10, 6, 2, 70});
}

void ARRLFieldDay::configureEvents()
{
    // In seconds: at most 24 hours on the air and at least 3 hours for a break to count as off
    // time.
    setEventLimits(*this, 86400, 10800);
}

QString ARRLFieldDay::infoKind(const TransientQso& qso) const
{
    return sectionInfoKind(*this, qso);
}

bool ARRLFieldDay::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return isDomestic(qso.receivedExchange.call());
}

qint64 ARRLFieldDay::qsoPoints(const TransientQso& qso) const
{
    return sectionFieldDayPoints(*this, qso, 5);
}

void ARRLFieldDay::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendCabrilloQsoPreamble(text, qso, 13);
    CabrilloFields::Line line(text);
    // transmitterNumber answers 0 for a missing or unknown station name, so the column is always
    // filled and the cast to unsigned has no negative value to wrap.
    writeSectionExchangeColumns(line, qso).blank().number(quint64(transmitterNumber(*this, qso)), 0, 0, false).end();
}

PracticeExchangeGenerator* ARRLFieldDay::practiceGenerator() const
{
    // The slot needs a changeable rules object, because making the generator also registers it
    // with the rules; the cast allows that from a const getter. Later calls return the same
    // generator.
    return m_generator.get(const_cast<ARRLFieldDay*>(this));
}

// ---- Winter Field Day --------------------------------------------------------------------

void WinterFieldDay::initialize()
{
    ContestRulesBase::initialize();
    setSentExchangeDescription(QStringLiteral("Call   Class+Category   Section/DX"));
    configureSectionFieldDay(*this);
    setReceivedCheckTip(QStringLiteral("Class+Category"));
    setContestBands(Bands::contestBands());
    // These two settings go with the groups in adjustScoreMultipliers, where SSB and FM are one
    // mode and FSK, PSK and Data another. Change them together.
    setQsosArePerPhoneMode(false);
    setQsosArePerDigitalMode(false);
    setMultipliersArePerBand(true);
}

// Replaces the multiplier totals with the number of mode groups worked on each band, 0 to 3. With
// 12 CW, 3 SSB and 5 FM QSOs on 40 m and 4 FSK on 20 m, the bands give 2 and 1, and the total is
// 3.
void WinterFieldDay::adjustScoreMultipliers(ScoreCounts& counts) const
{
    static const QList<QStringList> groups = {
        {QStringLiteral("CW")},
        {QStringLiteral("SSB"), QStringLiteral("FM")},
        {QStringLiteral("FSK"), QStringLiteral("PSK"), QStringLiteral("Data")}};
    const QString all = QStringLiteral("ALL");
    qint64 total = 0;
    for (const QString& band : counts.bands) {
        const ScoreCounts::Counts perMode = counts.qsos.value(band);
        qint64 worked = 0;
        for (const QStringList& group : groups) {
            qint64 n = 0;
            for (const QString& mode : group)
                n += perMode.value(mode);
            // A group counts once however many QSOs it holds, so SSB and FM together still add 1.
            worked += n > 0 ? 1 : 0;
        }
        // Just the all-modes entry of the band is overwritten; entries for single modes are left
        // as they were.
        counts.mults[band][all][all] = worked;
        total += worked;
    }
    counts.mults[all][all][all] = total;
}

QString WinterFieldDay::infoKind(const TransientQso& qso) const
{
    return sectionInfoKind(*this, qso);
}

// A station outside the sections sends "DX": it is no section to look up, so its QSO is not
// suspect for want of one.
bool WinterFieldDay::couldBeRegionMultiplier(const TransientQso& qso) const
{
    return isDomestic(qso.receivedExchange.call());
}

qint64 WinterFieldDay::qsoPoints(const TransientQso& qso) const
{
    return sectionFieldDayPoints(*this, qso, 4);
}

// Each phrase found adds 1500 once, however often it is repeated, up to 6000 for all four. Case is
// ignored but the wording must match: "Satellite QSO, setting up outdoors" gives 3000, while a
// phrase broken over two lines is not found.
qint64 WinterFieldDay::soapboxBonus(const QString& soapbox)
{
    static const QStringList phrases{QStringLiteral("not using commercial power"),
                                     QStringLiteral("setting up outdoors"),
                                     QStringLiteral("setting up away from home"), QStringLiteral("satellite qso")};
    if (soapbox.isEmpty())
        return 0;
    qint64 bonus = 0;
    for (const QString& phrase : phrases) {
        if (soapbox.contains(phrase, Qt::CaseInsensitive))
            bonus += 1500;
    }
    return bonus;
}

qint64 WinterFieldDay::bonusPoints(const QList<const TransientQso*>&) const
{
    // The QSOs play no part in the bonus; it comes from the soapbox text alone.
    return log() ? soapboxBonus(log()->soapbox()) : 0;
}

// The digital modes are all "DI" in this contest's lines.
void WinterFieldDay::appendCabrillo(QString& text, const TransientQso& qso) const
{
    const bool markSuspect = UserDefaults::standard().boolean(QStringLiteral("MarkSQAsXQso"));
    text += markSuspect && qso.testFlag(QsoFlag::Suspect) ? QLatin1String("X-QSO: ") : QLatin1String("QSO: ");
    text += CabrilloFields::frequency(qso.transmitFrequency()) + QLatin1Char(' ');
    QString mode = QLConstants::cabrilloModeFromQsoModeName(qso.mode());
    // The mode has to be replaced before it is written, which is why the start of the line is put
    // together here and not by appendCabrilloQsoPreamble.
    if (mode == QLatin1String("PS") || mode == QLatin1String("RY") || mode == QLatin1String("DG"))
        mode = QStringLiteral("DI");
    text += mode + QLatin1Char(' ') + CabrilloFields::dateTime(qso.timeStamp) + QLatin1Char(' ');
    text += field(qso.sentExchange.call(), 13).toUpper() + QLatin1Char(' ');
    CabrilloFields::Line line(text);
    writeSectionExchangeColumns(line, qso).end();
}

PracticeExchangeGenerator* WinterFieldDay::practiceGenerator() const
{
    return m_generator.get(const_cast<WinterFieldDay*>(this));
}

// ---- Vuri Ririr Memorial Field Day -------------------------------------------------------

void VuriWhiteMemorialFieldDay::initialize()
{
    ContestRulesBase::initialize();
    configureEvents();
    setSentExchangeDescription(QStringLiteral("Call   Report   Serial  Branch"));
    setHasSentSerial(true);
    setActiveSentExchangeFieldTags({EntryField::Call, EntryField::SentReport, EntryField::Serial, EntryField::Info});
    setSentInfoTip(QStringLiteral("NZART Branch code"));
    setActiveQsoEntryFieldTags(
        {EntryField::Call, EntryField::SentReport, EntryField::ReceivedReport, EntryField::Serial, EntryField::Info});
    setReceivedInfoTip(QStringLiteral("NZART Branch code"));
    setContestBands({80, 40});
    setQsosArePerBand(true);
    setQsosArePerMode(true);
    setRegionMultipliers(std::shared_ptr<const RegionTable>(std::shared_ptr<void>(), &NZARTBranches::multipliers()));
    // One branch worked on 80 m CW, 80 m SSB and 40 m CW gives three multipliers.
    setMultipliersArePerBand(true);
    setMultipliersArePerMode(true);
}

void VuriWhiteMemorialFieldDay::configureEvents()
{
    const ContestEventTemplatePtr current = contestEventTemplate();
    // The limits are changed on a copy, so other holders of the current template do not see them;
    // with no template a new one is made.
    auto changed = current ? std::make_shared<ContestEventTemplate>(*current) : std::make_shared<ContestEventTemplate>();
    changed->setDuration(86400);
    // 86400 - 21600 = 64800 seconds, 18 hours of operating in a 24-hour event.
    changed->setMaximumOnTime(86400 - 21600);
    setContestEventTemplate(changed);
    // The 21600 here is the same six hours taken off the on time above; the two must change
    // together.
    setMandatoryOffPeriods({MandatoryOffPeriod{32400, 21600}});
}

QString VuriWhiteMemorialFieldDay::infoKind(const TransientQso& qso) const
{
    // Overseas stations and those of one's own branch both get the dash kind, as neither can be a
    // multiplier.
    return couldBeRegionMultiplier(qso) ? QStringLiteral("InfoKindNZARTBranch") : QStringLiteral("InfoKindDashDash");
}

// Branches other than one's own count; overseas stations send no branch.
bool VuriWhiteMemorialFieldDay::couldBeRegionMultiplier(const TransientQso& qso) const
{
    // A call with no known entity gives an empty code and is turned away here too.
    if (entityCode(*this, qso.receivedExchange.call()) != QLatin1String("ZL"))
        return false;
    // One's own branch comes from the log's category data, not from the exchange sent in this QSO.
    const QString own = log() ? log()->categorySentInfo() : QString();
    return qso.receivedExchange.info() != own;
}

// A station may be worked again in each clock hour (UTC).
QString VuriWhiteMemorialFieldDay::qsoHash(const TransientQso& qso, quint64 band, const QString& mode) const
{
    // A QSO without a valid time is hashed under the current hour. The suffix has two digits, so
    // 09:59 UTC gives "09" and 10:00 gives "10", two separate QSOs.
    const QDateTime when = qso.timeStamp.isValid() ? qso.timeStamp : Clock::shared().now();
    return ContestRulesBase::qsoHash(qso, band, mode)
           + QStringLiteral("%1").arg(when.toUTC().time().hour(), 2, 10, QLatin1Char('0'));
}

qint64 VuriWhiteMemorialFieldDay::qsoPoints(const TransientQso& qso) const
{
    if (!maybeViable(qso))
        return -1;
    // The country is tested before the mode, so an overseas QSO scores 10 in any mode, as does one
    // whose entity is unknown.
    if (entityCode(*this, qso.receivedExchange.call()) != QLatin1String("ZL"))
        return 10;
    if (qso.mode() == QLatin1String("SSB"))
        return 3;
    if (qso.mode() == QLatin1String("CW"))
        return 5;
    // Other modes within the country are accepted but worth nothing, unlike the -1 of a refused
    // QSO.
    return 0;
}

void VuriWhiteMemorialFieldDay::appendCabrillo(QString& text, const TransientQso& qso) const
{
    appendSafeBaseLine(*this, text, qso);
}
