// Exchanges that cannot be right are judged: refused in the entry line when the operator asks
// for complete QSOs only, and otherwise logged and marked suspect, counted as suspects by the
// score and the statistics report and never read in part (a CQ zone "55" is no zone 5). Real
// catalogue rules, real SQLite logs, the shared cty.dat and the real entry-line, report and
// export paths.
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "contest/ContestInformation.h"
#include "contest/kit/ContestKit.h"
#include "entry/QsoEntryController.h"
#include "log/CabrilloWriter.h"
#include "log/ExportTestSupport.h"
#include "log/LogReports.h"
#include "log/SentExchangeBuilder.h"
#include "model/Bands.h"
#include "model/EntryFieldTags.h"
#include "support/RulesClassName.h"
#include "support/Positions.h"

namespace {

// The suspect count of the statistics report's score breakdown (its total row's last column).
qint64 reportedSuspects(Log& log)
{
    QString report;
    LogReports::ReportBuilder(log).addScoreBreakdown(report);
    const qsizetype total = report.indexOf(QStringLiteral("<tr class=\"total\">"));
    if (total < 0)
        return -1;
    const QString row = report.mid(total, report.indexOf(QStringLiteral("</tr>"), total) - total);
    qint64 last = -1;
    for (const auto& match : QRegularExpression(QStringLiteral("<td>(\\d+)</td>")).globalMatch(row))
        last = match.captured(1).toLongLong();
    return last;
}

class ImpossibleExchangeTest : public ::testing::Test, public ExportFixture {
protected:
    QTemporaryDir logs{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                           ? QStringLiteral("/dev/shm/ql-impossible-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/ql-impossible-XXXXXX")};
    std::unique_ptr<ContestKit::KitCountries> countries;

    void SetUp() override
    {
        if (TestProfile::sharedDataPath(QStringLiteral("cty.dat")).isEmpty())
            GTEST_SKIP() << "cty.dat is not in the shared data folder";
        countries = std::make_unique<ContestKit::KitCountries>(ContestKit::KitCountries::sharedCtyPath());
        ASSERT_TRUE(countries->loaded());
        UserDefaults& d = UserDefaults::standard();
        d.setString(QStringLiteral("MyCall"), QStringLiteral("W1XYZ"));
        d.setString(QStringLiteral("SentExchangeCall"), QStringLiteral("W1XYZ"));
        // As the program registers them: a zone that differs from the country file's is no
        // reason to suspect a QSO, a zone that is none is.
        d.setBool(QStringLiteral("DoNotSuspectZones"), true);
    }

    LogSession contestLog(const QString& contest, const QString& file = QStringLiteral("log.ql-binary"))
    {
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        LogSession log = Log::createNew(logs.filePath(file), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        return log;
    }
};

// ---- CQ WW through the entry line ----------------------------------------------------------

TEST_F(ImpossibleExchangeTest, ACqZoneThatIsNoZoneIsRefusedWhileTypingAndMarkedSuspectInTheLog)
{
    auto log = contestLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(log);
    {
        ContestEvent event = log->contestEvent();
        event.startDate = profile.clock().now().addSecs(-3600);
        event.duration = 48 * 3600;
        QLError error;
        ASSERT_TRUE(log->setContestEvent(event, &error));
    }
    const ContestRulesBase& rules = *log->contestRules();

    // Asked for complete QSOs only, the entry line refuses the zone and keeps what was typed.
    UserDefaults::standard().setBool(QStringLiteral("refuseCommitOnIncompleteQso"), true);
    logQso(*log, QStringLiteral("K1ABC"), 20, QStringLiteral("CW"), {}, QStringLiteral("55"));
    QsoEntryController* line = positionOf(log)->entryControllerForRun();
    EXPECT_EQ(log->qsoCount(), 0);
    EXPECT_EQ(line->statusText(), QStringLiteral("✦ Will not log incomplete QSO ✦"));
    EXPECT_EQ(line->qso().receivedExchange.zone(), QStringLiteral("55"));
    QLError why;
    EXPECT_FALSE(rules.isExchangeComplete(line->qso(), &why));
    EXPECT_EQ(why.description, QStringLiteral("Invalid Zone: "));
    EXPECT_EQ(why.recoverySuggestion, QStringLiteral("55 is not a CQ zone (1 to 40)"));
    line->wipe();

    // Otherwise it is logged as typed and marked suspect.
    UserDefaults::standard().setBool(QStringLiteral("refuseCommitOnIncompleteQso"), false);
    struct Typed {
        QString call, zone;
        bool suspect;
    } typed[] = {
        {QStringLiteral("K1ABC"), QStringLiteral("55"), true},
        {QStringLiteral("JA1AAA"), QStringLiteral("1414"), true},
        {QStringLiteral("DL1ABC"), QStringLiteral("14"), false},
        {QStringLiteral("JA1BBB"), QStringLiteral("25"), false},
        {QStringLiteral("K2ABC"), QStringLiteral("5"), false},
    };
    for (const Typed& t : typed)
        logQso(*log, t.call, 20, QStringLiteral("CW"), {}, t.zone);
    settle();
    ASSERT_EQ(log->qsoCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const PersistentQso& q = log->persistentQsos().at(i);
        EXPECT_EQ(q.receivedExchange.zone(), typed[i].zone) << "stored as typed";
        EXPECT_EQ(q.isSuspectQso(), typed[i].suspect) << typed[i].call.toStdString();
    }
    // No code is read from a zone that is none, in part or from the country file.
    EXPECT_TRUE(rules.zoneMultiplierCode(log->persistentQsos().at(0)).isNull());
    QLError codeError;
    EXPECT_TRUE(rules.zoneMultiplierCode(log->persistentQsos().at(1), &codeError).isNull());
    EXPECT_EQ(codeError.recoverySuggestion, QStringLiteral("The QSO zone field 1414 is not a CQ zone (1 to 40)."));

    // The score counts the two as suspects and only the real zones (14, 25 and 5) as multipliers.
    const auto t = log->score()->tables();
    const QString all = QStringLiteral("ALL");
    EXPECT_EQ(t->suspects.value(all), 2);
    EXPECT_EQ(t->qsos.value(all).value(all), 3);
    EXPECT_EQ(t->mults.value(all).value(all).value(QStringLiteral("Zone")), 3);
    EXPECT_EQ(reportedSuspects(*log), 2);

    // The Cabrillo file writes them as typed, and a reopened log judges them alike.
    const QString file = CabrilloWriter::constructCabrilloContent(*log);
    EXPECT_TRUE(file.contains(QRegularExpression(QStringLiteral("K1ABC +599 55 "))) ||
                file.contains(QRegularExpression(QStringLiteral("K1ABC +599 55\\s*\\n"))))
        << file.toStdString();
    EXPECT_TRUE(file.contains(QRegularExpression(QStringLiteral("JA1AAA +599 1414")))) << file.toStdString();
    const QString path = log->filePath();
    log->close();
    log.reset();
    LogSession reopened = reopen(path);
    ASSERT_TRUE(reopened);
    settle();
    EXPECT_EQ(reopened->score()->tables()->suspects.value(all), 2);
    EXPECT_EQ(reportedSuspects(*reopened), 2);
}

// ---- Every contest of the catalogue ----------------------------------------------------------

// Stations tried as the good QSO of a contest, with the region each would send.
struct Station {
    const char* call;
    const char* region;
};
const Station kStations[] = {
    {"K3LR", "PA"},    {"W6YI", "CA"},     {"N1ABC", "CT"},    {"W0ABC", "MN"},   {"K5ABC", "TX"},
    {"VE3EJ", "ON"},   {"VE9ABC", "NB"},   {"VE7ABC", "BC"},   {"KH6LC", "HI"},   {"KL7ABC", "AK"},
    {"G3TXF", "SR"},   {"GM3ABC", "HI"},   {"GW3ABC", "CF"},   {"EI5ABC", "DU"},  {"DL1ABC", "B01"},
    {"F5ABC", "75"},   {"I2ABC", "MI"},    {"EA3ABC", "B"},    {"CT1ABC", "LX"},  {"ON4ABC", "AN"},
    {"PA3ABC", "NH"},  {"OK1ABC", "APH"},  {"OM3ABC", "BAA"},  {"HA1ABC", "GY"},  {"YU1ABC", "BG"},
    {"YO3ABC", "B"},   {"LZ1ABC", "SO"},   {"SP5ABC", "W"},    {"9A1ABC", "ZG"},  {"S51ABC", ""},
    {"UA3ABC", "MA"},  {"UA9ABC", "SV"},   {"UR5ABC", "KO"},   {"ES1ABC", "HA"},  {"LY1ABC", "VI"},
    {"YL2ABC", "RI"},  {"OH2ABC", "UU"},   {"SM5ABC", "AB"},   {"LA1ABC", "OS"},  {"OZ1ABC", "KB"},
    {"HB9ABC", "ZH"},  {"OE1ABC", "W"},    {"SV1ABC", ""},     {"4X1ABC", ""},    {"JA1ABC", "10"},
    {"BY1ABC", "BJ"},  {"HL1ABC", "SU"},   {"VU2ABC", ""},     {"VK2ABC", "NSW"}, {"ZL1ABC", ""},
    {"PY2ABC", "SP"},  {"LU1ABC", "C"},    {"CE1ABC", ""},     {"XE1ABC", "DF"},  {"ZS6ABC", "GP"},
    {"5B4ABC", ""},    {"TA1ABC", ""},     {"EA8ABC", "TF"},   {"VO1ABC", "NL"},  {"CO2ABC", ""},
};

// A good value for a field whose guess is empty.
QString goodValue(const ContestRulesBase& rules, int tag, const QString& mode)
{
    const bool phone = mode == u"SSB" || mode == u"FM";
    switch (tag) {
    case EntryTags::Zone: return QStringLiteral("14");
    case EntryTags::Serial: return QStringLiteral("123");
    case EntryTags::Precedence: return QStringLiteral("A");
    case EntryTags::Check: return rules.checkIsNumeric() ? QStringLiteral("72") : QStringLiteral("3A");
    case EntryTags::Name: return QStringLiteral("HANS");
    case EntryTags::Power: return QStringLiteral("100");
    case EntryTags::ClubStatus: return QStringLiteral("CM");
    case EntryTags::ClubName: return QStringLiteral("FRC");
    case EntryTags::SentReport:
    case EntryTags::ReceivedReport: return phone ? QStringLiteral("59") : QStringLiteral("599");
    case EntryTags::Grid: return SentExchangeBuilder::gridForLocatorType(QStringLiteral("JO62QM12"), rules.gridLocatorType());
    default: return {};
    }
}

// The values of a field that no entry line lets through and no station sends: a contest whose
// entry line has the field judges each of them. (Names and club names are free texts.)
QStringList badValues(const ContestRulesBase& rules, int tag)
{
    switch (tag) {
    case EntryTags::Zone: return {QString::number(rules.maxZones() + 15), QStringLiteral("1414"), QStringLiteral("5A")};
    case EntryTags::Serial: return {QStringLiteral("12A")};
    case EntryTags::Check: return rules.checkIsNumeric() ? QStringList{QStringLiteral("7X")} : QStringList{};
    case EntryTags::Precedence: return {QStringLiteral("X")};
    case EntryTags::ClubStatus: return {QStringLiteral("XX")};
    case EntryTags::Grid: return {SentExchangeBuilder::gridForLocatorType(QStringLiteral("ZZ99ZZ99"), rules.gridLocatorType())};
    case EntryTags::SentReport:
    case EntryTags::ReceivedReport: return {QStringLiteral("0"), QStringLiteral("5NN")};
    case EntryTags::Power: return {QStringLiteral("XYZ")};
    case EntryTags::Info: return {QStringLiteral("QQQ")};
    default: return {};
    }
}

// Sets a tag's text in a QSO (the sent report is the sent exchange's).
void setField(TransientQso& q, int tag, const QString& value)
{
    if (tag == EntryTags::SentReport) {
        q.sentExchange.setReport(value);
        return;
    }
    const int stored = tag == EntryTags::ReceivedReport ? int(EntryTags::SentReport) : tag;
    const int field = EntryTags::exchangeFieldForTag(stored);
    if (field >= 0 && tag != EntryTags::Call)
        q.receivedExchange.setText(Exchange::Field(field), value);
}

// Whether the log counts the QSO: its flags as the log computes them while the QSO is typed,
// and the checks it adds when the QSO is stored.
bool counts(const Log& log, TransientQso q)
{
    log.updateQsoFlags(q);
    const ContestRulesBase& rules = *log.contestRules();
    return !q.isSuspectQso() && rules.isExchangeComplete(q) && rules.validateMultipliers(q) &&
           rules.isValidSentCountyCode(q.sentExchange.info()) && rules.infoIsValid(q);
}

// Why the log does not count a QSO, for messages.
QString whyNot(const Log& log, TransientQso q)
{
    log.updateQsoFlags(q);
    const ContestRulesBase& rules = *log.contestRules();
    QStringList out;
    QLError e;
    if (!rules.maybeViable(q, &e))
        out << e.description + u' ' + e.recoverySuggestion;
    if (!rules.isExchangeComplete(q, &(e = {})))
        out << e.description + u' ' + e.recoverySuggestion;
    for (int kind = 0; kind < 6; ++kind)
        if (rules.couldBeMultiplier(kind, q) && rules.multiplierCode(kind, q, &(e = {})).isEmpty())
            out << e.description + u' ' + e.recoverySuggestion;
    if (!rules.isValidSentCountyCode(q.sentExchange.info(), &(e = {})))
        out << e.description + u' ' + e.recoverySuggestion;
    if (!rules.infoIsValid(q, &(e = {})))
        out << e.description + u' ' + e.recoverySuggestion;
    if (q.isSuspectQso() && out.isEmpty())
        out << QStringLiteral("suspect, flags %1").arg(q.flags, 0, 16);
    return q.receivedExchange.call() + u' ' + q.receivedExchange.info() + QStringLiteral(": ") + out.join(u'|');
}

// Whether the contest judges the info of a counted QSO: an info no station sends ("QQQ") makes
// the log leave the QSO out.
bool infoIsJudged(const Log& log, const TransientQso& q)
{
    TransientQso other = q;
    other.receivedExchange.setInfo(QStringLiteral("QQQ"));
    return !counts(log, other);
}

// The contests whose rules read the received info without judging it, with what they make of an
// info no station sends. Every other contest with an info field judges it.
const QHash<QString, QString>& infoNotJudged()
{
    static const QHash<QString, QString> reasons = {
        {QStringLiteral("GeneralLogging"), QStringLiteral("general logging takes any info")},
        {QStringLiteral("GenericInfoContest"), QStringLiteral("the info is a text the sponsor chooses")},
        {QStringLiteral("GenericGridContest"), QStringLiteral("the info is a text the sponsor chooses")},
        {QStringLiteral("GenericSerialNumberContest"), QStringLiteral("the info is a text the sponsor chooses")},
        {QStringLiteral("GenericQsoParty"), QStringLiteral("the generic party has no list of counties")},
        {QStringLiteral("CwOpsMiniCwt03Z"), QStringLiteral("a member number or any place name")},
        {QStringLiteral("CwOpsMiniCwt07Z"), QStringLiteral("a member number or any place name")},
        {QStringLiteral("CwOpsMiniCwt13Z"), QStringLiteral("a member number or any place name")},
        {QStringLiteral("CwOpsMiniCwt19Z"), QStringLiteral("a member number or any place name")},
        {QStringLiteral("JARTSWWRTTYContest"), QStringLiteral("the operator's age, not checked")},
        {QStringLiteral("LatvianMechanicalKeyActivity"), QStringLiteral("a text of the station's choice")},
        {QStringLiteral("RSGB160mContest"), QStringLiteral("a serial or a district; an unknown district is a plain QSO")},
        {QStringLiteral("WorldWideSidebandActivityContest"),
         QStringLiteral("an info that is none of the four categories scores nothing and is not marked")},
        {QStringLiteral("CQMMDXContest"), QStringLiteral("the points read the info's last letter; it is not checked")},
        {QStringLiteral("WorkedAllGermanyOutsideGermany"),
         QStringLiteral("a DOK counts by its first letter; an info without a district letter is a plain QSO")},
        {QStringLiteral("WRTC2022"), QStringLiteral("an abbreviation the table lacks is an unknown society")},
        {QStringLiteral("IARUHFChampionship"),
         QStringLiteral("an info that is neither a zone number nor a society gives no multiplier")},
        {QStringLiteral("InternationalNavalContest"),
         QStringLiteral("an info that begins with no club code is a plain QSO")},
        {QStringLiteral("RSGBCommonwealthContest"),
         QStringLiteral("the info only marks a headquarters station (\"HQ\"); any other is an ordinary station")},
    };
    return reasons;
}

// Fields other than the info that a contest takes as they come, with the reason.
bool fieldIsFree(const QString& rulesClass, int tag)
{
    // General logging refuses no precedence.
    return rulesClass == u"GeneralLogging" && tag == EntryTags::Precedence;
}

// Values tried for a field whose guess is empty, in turn.
QStringList goodValues(const ContestRulesBase& rules, int tag, const QString& mode)
{
    // A check that is a year licensed: an old one, then a rookie's.
    if (tag == EntryTags::Check && rules.checkIsNumeric())
        return {QStringLiteral("72"), QStringLiteral("25")};
    return {goodValue(rules, tag, mode)};
}

TEST_F(ImpossibleExchangeTest, EveryContestMarksAFieldNoStationSendsSuspect)
{
    // Russian and Ukrainian stations send their oblasts, and Russian ones their districts from
    // the list delivered beside the program.
    ContestKit::KitOblasts oblasts;
    ASSERT_TRUE(writeBytes(profile.resourceFolder() + QStringLiteral("/rda_eng.txt"),
                           QByteArrayLiteral("\tAdygeya   Republic   AD\nAD-01\tMAIKOP\nAD-02\tADYGEYSK\n"
                                             "\tMoskovskaya   Oblast   MO\nMO-01\tBALASHIKHA\n")));
    const QStringList names = ContestInformation::allContestNames();
    EXPECT_EQ(names.size(), 271);
    QStringList problems, noGoodQso, infoUnjudged, listedButJudged;
    int judgedFields = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        auto log = contestLog(name);
        ASSERT_TRUE(log);
        const ContestRulesBase& rules = *log->contestRules();
        const QString cls = rulesClassName(rules);
        {
            QLError error;
            ASSERT_TRUE(log->setContestEvent(event48h(*log), &error));
            // A station inside a county contest sends one of its counties.
            if (rules.sentInfoIsCounties() && rules.sentCounties() && !rules.sentCounties()->isEmpty()) {
                Exchange sent = log->category().sentExchange;
                QStringList codes = rules.sentCounties()->keys();
                codes.sort();
                sent.setInfo(codes.first());
                ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
            }
        }
        const QStringList modes = rules.contestQsoModeNames().isEmpty() ? QStringList{QStringLiteral("CW")}
                                                                          : rules.contestQsoModeNames();
        QList<uint> bands = LogContestRules::bands(rules);
        if (bands.isEmpty())
            bands = {20};
        const QList<int> tags = rules.activeQsoEntryFieldTags();
        const bool hasInfo = tags.contains(EntryTags::Info);

        // The good QSO: the first station, band, mode and info the log counts, preferring one
        // whose info the contest judges; the infos a station would send come before the codes of
        // the contest's list. A contest only Europeans or Commonwealth stations enter is tried
        // again from such a station.
        std::optional<TransientQso> good, judgedInfo;
        QString firstRefusal;
        for (const QString& ownCall : {QStringLiteral("W1XYZ"), QStringLiteral("G4XYZ")}) {
            if (good)
                break;
            if (log->category().sentExchange.call() != ownCall) {
                Exchange sent = log->category().sentExchange;
                sent.setCall(ownCall);
                QLError error;
                ASSERT_TRUE(log->setCategorySentExchange(sent, &error));
            }
            for (int phase = 0; phase < 2 && !judgedInfo; ++phase) {
                // The codes of the list are tried on one band and mode.
                const QStringList phaseModes = phase == 0 ? modes : modes.mid(0, 1);
                const QList<uint> phaseBands = phase == 0 ? bands : bands.mid(0, 1);
                for (const QString& mode : phaseModes) {
                    for (uint band : phaseBands) {
                        for (const Station& station : kStations) {
                            TransientQso q;
                            q.timeStamp = utc(12, 1, 0);
                            q.setMode(mode);
                            q.setTransmitFrequency(Bands::bandEdgeForBand(band) + 25000);
                            q.receivedExchange.setCall(QString::fromLatin1(station.call));
                            q.sentExchange = log->category().sentExchange;
                            q.sentExchange.setSerial(QStringLiteral("1"));
                            q.stationName = QStringLiteral("Station A");
                            const QHash<int, QString> guesses = rules.guessesForQso(q);
                            QList<TransientQso> tries{q};
                            for (int tag : tags) {
                                const QStringList values = guesses.contains(tag)
                                                               ? QStringList{guesses.value(tag)}
                                                               : goodValues(rules, tag, mode);
                                QList<TransientQso> more;
                                for (const TransientQso& t : std::as_const(tries)) {
                                    for (const QString& v : values) {
                                        TransientQso u = t;
                                        setField(u, tag, v);
                                        more << u;
                                    }
                                }
                                tries = more;
                            }
                            if (!tags.contains(EntryTags::SentReport))
                                for (TransientQso& t : tries)
                                    t.sentExchange.setReport(goodValue(rules, EntryTags::SentReport, mode));
                            QStringList infos;
                            if (!hasInfo)
                                infos << QString();
                            else if (phase == 0)
                                infos << guesses.value(EntryTags::Info) << QString::fromLatin1(station.region)
                                      << QStringLiteral("DX") << QStringLiteral("--") << QStringLiteral("14")
                                      << QStringLiteral("001");
                            else
                                infos << rules.infoCodes().mid(0, 40);
                            infos.removeDuplicates();
                            for (const TransientQso& t : std::as_const(tries)) {
                                for (const QString& info : std::as_const(infos)) {
                                    if (hasInfo && info.isEmpty())
                                        continue;
                                    TransientQso candidate = t;
                                    if (hasInfo)
                                        candidate.receivedExchange.setInfo(info);
                                    if (!counts(*log, candidate)) {
                                        if (firstRefusal.isEmpty())
                                            firstRefusal = whyNot(*log, candidate);
                                        continue;
                                    }
                                    if (!good)
                                        good = candidate;
                                    if (hasInfo && infoIsJudged(*log, candidate)) {
                                        judgedInfo = candidate;
                                        break;
                                    }
                                }
                                if (judgedInfo || (good && !hasInfo))
                                    break;
                            }
                            if (judgedInfo || (good && !hasInfo))
                                break;
                        }
                        if (judgedInfo || (good && !hasInfo))
                            break;
                    }
                    if (judgedInfo || (good && !hasInfo))
                        break;
                }
                if (good && !hasInfo)
                    break;
            }
        }
        if (!good) {
            noGoodQso << QStringLiteral("%1 (%2): %3").arg(name, cls, firstRefusal);
            continue;
        }
        const TransientQso control = judgedInfo ? *judgedInfo : *good;
        if (hasInfo && !judgedInfo && !infoNotJudged().contains(cls))
            infoUnjudged << QStringLiteral("%1 (%2)").arg(name, cls);
        if (judgedInfo && infoNotJudged().contains(cls))
            listedButJudged << QStringLiteral("%1 (%2) judges \"%3\" from %4")
                                   .arg(name, cls, judgedInfo->receivedExchange.info(),
                                        judgedInfo->receivedExchange.call());

        // The good QSO, then one QSO for each bad value: stored, rescored, counted.
        LogContents c;
        c.category = log->category();
        c.event = log->contestEvent();
        c.me = log->me();
        c.summary = log->summary();
        c.operators = log->operators();
        PersistentQso stored;
        stored.copyFromQso(control);
        stored.identifier = QUuid::createUuid();
        c.qsos << stored;
        QStringList what{QStringLiteral("good")};
        int minute = 1;
        for (int tag : tags) {
            if ((tag == EntryTags::Info && !judgedInfo) || fieldIsFree(cls, tag))
                continue;
            for (const QString& bad : badValues(rules, tag)) {
                TransientQso q = control;
                setField(q, tag, bad);
                q.timeStamp = utc(12, 1, ++minute);
                PersistentQso p;
                p.copyFromQso(q);
                p.identifier = QUuid::createUuid();
                c.qsos << p;
                what << QStringLiteral("field %1 \"%2\"").arg(tag).arg(bad);
                ++judgedFields;
            }
        }
        replace(*log, c);
        const QList<PersistentQso>& judged = log->persistentQsos();
        ASSERT_EQ(judged.size(), what.size());
        QStringList wrong;
        for (int i = 0; i < judged.size(); ++i) {
            const bool shouldBe = i > 0;
            if (judged.at(i).isSuspectQso() != shouldBe)
                wrong << QStringLiteral("%1 %2").arg(what.at(i), shouldBe ? QStringLiteral("not suspect")
                                                                            : QStringLiteral("suspect"));
        }
        const qint64 suspects = judged.size() - 1;
        const qint64 counted = log->score()->tables()->suspects.value(QStringLiteral("ALL"));
        if (wrong.isEmpty() && counted != suspects)
            wrong << QStringLiteral("the score counts %1 suspects of %2").arg(counted).arg(suspects);
        if (wrong.isEmpty() && suspects > 0 && reportedSuspects(*log) != suspects)
            wrong << QStringLiteral("the report counts %1 suspects of %2").arg(reportedSuspects(*log)).arg(suspects);
        if (!wrong.isEmpty())
            problems << QStringLiteral("%1 (%2), good QSO with %3 \"%4\": %5")
                            .arg(name, cls, control.receivedExchange.call(), control.receivedExchange.info(),
                                 wrong.join(QStringLiteral("; ")));
        log.reset();
        for (const QString& f : QDir(logs.path()).entryList(QDir::Files))
            QFile::remove(logs.filePath(f));
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.size() << " contests:\n" << problems.join(u'\n').toStdString();
    EXPECT_TRUE(noGoodQso.isEmpty()) << "no counted QSO found for:\n" << noGoodQso.join(u'\n').toStdString();
    EXPECT_TRUE(infoUnjudged.isEmpty()) << "no station's info is judged:\n" << infoUnjudged.join(u'\n').toStdString();
    EXPECT_TRUE(listedButJudged.isEmpty()) << "listed as not judging the info:\n"
                                           << listedButJudged.join(u'\n').toStdString();
    EXPECT_GT(judgedFields, 500);
}

} // namespace
