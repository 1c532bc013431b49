// Every contest of the catalogue, from QSOs in the log to a Cabrillo file and back: QSOs logged
// through the run line whose every exchange field holds a value of its own kind for the contest
// (a zone, a section, a county, an IOTA reference, a locator, a serial ...), and one whose last
// field is left empty, are exported, imported into a new log of the contest and exported again.
// The QSOs come back field for field and the two files are the same. Real catalogue rules, the
// real country file, real log files, the real export and import.
#include <gtest/gtest.h>
#include <optional>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include "contest/ContestInformation.h"
#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "entry/QsoEntryController.h"
#include "ExportTestSupport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "model/Bands.h"
#include "model/Countries.h"
#include "model/EntryFieldTags.h"
#include "support/RulesClassName.h"
#include "support/Positions.h"

namespace {

// The rules whose Cabrillo QSO line cannot carry every exchange field the operator enters, with
// the reason; the fields the line leaves out are not compared for their contests. Every other
// contest must bring back every field it enters.
const QHash<QString, QString>& rulesThatCannot()
{
    static const QHash<QString, QString> cannot = {
        // Also the rules of every catalogue contest whose own class is not built yet.
        {QStringLiteral("GeneralLogging"),
         QStringLiteral("The base QSO line carries the reports and the info only: the received name and "
                        "precedence and the sent power are entered but have no column.")},
        {QStringLiteral("ARRLRookieRoundup"),
         QStringLiteral("The contest writes the base QSO line (report and info): the name and the year "
                        "first licensed (check) of both sides have no column.")},
        {QStringLiteral("GenericGridContest"),
         QStringLiteral("The contest's line carries reports and grids: the free info texts of both sides "
                        "have no column.")},
        {QStringLiteral("CwOpsMiniCwt03Z"), QStringLiteral("The weekly session writes the base QSO line: the names of "
                                                           "both sides have no column.")},
        {QStringLiteral("CwOpsMiniCwt07Z"), QStringLiteral("The weekly session writes the base QSO line: the names of "
                                                           "both sides have no column.")},
        {QStringLiteral("CwOpsMiniCwt13Z"), QStringLiteral("The weekly session writes the base QSO line: the names of "
                                                           "both sides have no column.")},
        {QStringLiteral("CwOpsMiniCwt19Z"), QStringLiteral("The weekly session writes the base QSO line: the names of "
                                                           "both sides have no column.")},
        {QStringLiteral("K1USNSlowSpeedTestMonday"),
         QStringLiteral("The weekly session writes the base QSO line: the names of both sides have no column.")},
        {QStringLiteral("K1USNSlowSpeedTestFriday"),
         QStringLiteral("The weekly session writes the base QSO line: the names of both sides have no column.")},
        {QStringLiteral("MediumSpeedTest03Z"),
         QStringLiteral("The weekly session writes the base QSO line: the names of both sides have no column.")},
        {QStringLiteral("MediumSpeedTest13Z"),
         QStringLiteral("The weekly session writes the base QSO line: the names of both sides have no column.")},
        {QStringLiteral("MediumSpeedTest19Z"),
         QStringLiteral("The weekly session writes the base QSO line: the names of both sides have no column.")},
        {QStringLiteral("NorthCarolinaQsoPartyInNorthCarolina"),
         QStringLiteral("The party's line carries the sent information, the call and the received "
                        "information: the reports entered inside North Carolina have no column.")},
        {QStringLiteral("RSGBClubCalls"),
         QStringLiteral("The contest's line carries the received club status and code only: the sent ones "
                        "have no column.")},
        // Keyed by the contest name: the class's HF variants carry every field.
        {QStringLiteral("RSGB Platinum Jubilee VHF"),
         QStringLiteral("The VHF jubilee line writes the grids where the HF one writes the serials: the "
                        "serials have no column.")},
    };
    return cannot;
}

// The rules class a log of the catalogue runs.
QString rulesClass(const Log& log)
{
    const ContestRulesBase* made = log.contestRules();
    return made ? rulesClassName(*made) : QStringLiteral("General Logging");
}

// Calls from several parts of the world; each contest takes the first pair of own call and call
// worked that its rules find a possible QSO.
const QStringList& candidateCalls()
{
    static const QStringList calls = {
        QStringLiteral("W3HQ"),   QStringLiteral("K1AA"),   QStringLiteral("G4ABC"),  QStringLiteral("ON4ABC"),
        QStringLiteral("DL1ABC"), QStringLiteral("VE3ABC"), QStringLiteral("JA1ABC"), QStringLiteral("OK1ABC"),
        QStringLiteral("UA3ABC"), QStringLiteral("EA3ABC"), QStringLiteral("VK2ABC"), QStringLiteral("PY2ABC"),
        QStringLiteral("ZS6ABC"), QStringLiteral("GI4ABC"), QStringLiteral("YU1ABC"), QStringLiteral("S51ABC"),
    };
    return calls;
}

// Infos of kinds the rules have no table or guess for.
QString infoOfKind(const QString& kind, bool sent)
{
    static const QHash<QString, QPair<QString, QString>> byKind = {
        {QStringLiteral("InfoKindIOTA"), {QStringLiteral("EU-005"), QStringLiteral("OC-001")}},
        {QStringLiteral("InfoKindDX"), {QStringLiteral("DX"), QStringLiteral("DX")}},
        {QStringLiteral("InfoKindDashDash"), {QStringLiteral("--"), QStringLiteral("--")}},
        {QStringLiteral("InfoKindCQZone"), {QStringLiteral("5"), QStringLiteral("14")}},
        {QStringLiteral("InfoKindITUZone"), {QStringLiteral("8"), QStringLiteral("28")}},
        {QStringLiteral("InfoKindAABirthyear"), {QStringLiteral("68"), QStringLiteral("72")}},
        {QStringLiteral("InfoKindCWops"), {QStringLiteral("1234"), QStringLiteral("567")}},
        {QStringLiteral("InfoKindGenericInfo"), {QStringLiteral("CT"), QStringLiteral("MA")}},
    };
    const auto it = byKind.constFind(kind);
    if (it != byKind.cend())
        return sent ? it->first : it->second;
    return sent ? QStringLiteral("CT") : QStringLiteral("MA");
}

// A code of the rules' own info list, other than `not`; null when they have none.
QString infoCode(const ContestRulesBase& rules, const QString& avoid)
{
    for (const QString& code : rules.infoCodes())
        if (code != avoid && !code.contains(u'/') && !code.contains(u' ') && code != u"--")
            return code;
    return {};
}

QString gridOfKind(int type, bool sent)
{
    const QString grid = sent ? QStringLiteral("FN20XR12") : QStringLiteral("JO01AB34");
    return grid.left(type == 1 ? 6 : type == 2 ? 8 : 4);
}

// A value of its own kind for each entry tag of one side of a QSO: the rules' own guess for
// the call (zone, section, name ... as the entry line pre-fills it), else a code of their list,
// else a value of the field's kind.
void fill(const ContestRulesBase& rules, TransientQso& q, bool sent, const QString& ownCall)
{
    Exchange& e = sent ? q.sentExchange : q.receivedExchange;
    // The guesses for the side's station: for the sent side the own call as if worked.
    TransientQso probe = q;
    probe.receivedExchange.setCall(sent ? ownCall : q.receivedExchange.call());
    const QHash<int, QString> guesses = rules.guessesForQso(probe);
    const bool phone = q.mode() != u"CW" && q.mode() != u"FSK" && q.mode() != u"PSK" && q.mode() != u"Data";
    const QList<int> tags = sent ? rules.activeSentExchangeFieldTags() : rules.activeQsoEntryFieldTags();
    for (int tag : tags) {
        QString value = guesses.value(tag);
        switch (tag) {
        case EntryTags::Call:
        case EntryTags::SentReport:
        case EntryTags::ReceivedReport:
            continue;
        case EntryTags::Zone:
            if (value.isEmpty())
                value = sent ? QStringLiteral("5") : QStringLiteral("14");
            break;
        case EntryTags::Info: {
            if (sent && !rules.sentInfoString().isEmpty())
                value = rules.sentInfoString();
            const QString kind = sent ? rules.sentInfoKind() : rules.infoKind(probe);
            // The guess of a station on no island is "-": these are on islands.
            if (kind == u"InfoKindIOTA")
                value = infoOfKind(kind, sent);
            if (value.isEmpty() && !sent)
                value = rules.infoFieldGuessForQso(probe);
            if (value.isEmpty() && (!sent || kind.isEmpty() || kind == rules.infoKind(q)))
                value = infoCode(rules, sent ? q.receivedExchange.info() : QString());
            if (value.isEmpty())
                value = infoOfKind(kind, sent);
            break;
        }
        case EntryTags::Serial:
            if (sent)
                continue; // the log numbers its QSOs
            value = QStringLiteral("123");
            break;
        case EntryTags::Precedence:
            if (value.isEmpty())
                value = sent ? QStringLiteral("B") : QStringLiteral("A");
            break;
        case EntryTags::Check:
            if (value.isEmpty())
                value = sent ? QStringLiteral("68") : QStringLiteral("72");
            break;
        case EntryTags::Name:
            if (value.isEmpty())
                value = sent ? QStringLiteral("ANN") : QStringLiteral("HANS");
            break;
        case EntryTags::Power:
            if (value.isEmpty())
                value = sent ? QStringLiteral("100") : QStringLiteral("500");
            break;
        case EntryTags::ClubStatus:
            if (value.isEmpty())
                value = sent ? QStringLiteral("M") : QStringLiteral("N");
            break;
        case EntryTags::ClubName:
            if (value.isEmpty())
                value = sent ? QStringLiteral("YCCC") : QStringLiteral("FRC");
            break;
        case EntryTags::Grid:
            value = gridOfKind(rules.gridLocatorType(), sent);
            break;
        default:
            continue;
        }
        if (const int field = EntryTags::exchangeFieldForTag(tag); field >= 0)
            e.setText(Exchange::Field(field), value);
    }
    const QString report = phone ? QStringLiteral("59") : QStringLiteral("599");
    if (tags.contains(EntryTags::SentReport) || tags.contains(EntryTags::ReceivedReport))
        e.setReport(report);
}

class CabrilloRoundTripTest : public ::testing::Test, public ExportFixture {
protected:
    // 542 logs are made: in memory where the system has such a folder, so no disk syncs.
    QTemporaryDir logs{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                           ? QStringLiteral("/dev/shm/ql-roundtrip-XXXXXX")
                           : QDir::tempPath() + QStringLiteral("/ql-roundtrip-XXXXXX")};
    Countries m_countries;
    std::shared_ptr<const CountryLookup> m_previousCountries;
    bool m_countriesSet = false;

    void SetUp() override
    {
        const QString cty = TestProfile::sharedDataPath(QStringLiteral("cty.dat"));
        if (cty.isEmpty())
            GTEST_SKIP() << "cty.dat is not in the shared data folder";
        ASSERT_TRUE(m_countries.loadDatabaseFromPath(cty));
        m_previousCountries = RulesServices::countries();
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&m_countries));
        m_countriesSet = true;
        profile.alerts().answerAlways(QStringLiteral("Replace the QSOs of this log?"), 1);
    }
    void TearDown() override
    {
        settle();
        if (m_countriesSet)
            RulesServices::setCountries(m_previousCountries);
    }

    LogSession contestLog(const QString& file, const QString& contest)
    {
        LogEnvironment e = env();
        e.rulesFactory = &LogContestRules::fromCatalogue;
        QLError error;
        LogSession log = Log::createNew(logs.filePath(file), contest, e, &error);
        EXPECT_TRUE(log) << error.recoverySuggestion.toStdString();
        return log;
    }

    bool importText(Log& log, const QString& text)
    {
        const QString file = dir.filePath(QStringLiteral("roundtrip.cbr"));
        EXPECT_TRUE(writeBytes(file, text.toUtf8()));
        const bool ok = CabrilloImport::importCabrilloFileAtPath(log, file);
        settle();
        return ok;
    }

    // Types the QSO's call and exchange into the run line and logs it.
    void logThroughRunLine(Log& log, const TransientQso& q)
    {
        QsoEntryController* entry = positionOf(log)->entryControllerForRun();
        entry->qso().setModeKeepingReports(q.mode());
        entry->qso().mainReceiveFrequency = entry->qso().subReceiveFrequency = q.transmitFrequency();
        entry->qso().setTransmitFrequency(q.transmitFrequency());
        entry->qso().receivedExchange = q.receivedExchange;
        entry->qso().sentExchange.setReport(q.sentExchange.report());
        positionOf(log)->logQsoForController(entry);
        settle();
        // A QSO line carries hours and minutes.
        profile.clock().advance(60);
    }

    // The exchange fields of the contest on each side: (sent, Exchange field).
    static QSet<QPair<bool, int>> exchangeFields(const ContestRulesBase& rules)
    {
        QSet<QPair<bool, int>> out;
        for (bool sent : {true, false})
            for (int tag : sent ? rules.activeSentExchangeFieldTags() : rules.activeQsoEntryFieldTags()) {
                // The entry line's received-report field fills the received exchange's report.
                const int stored = tag == EntryTags::ReceivedReport ? int(EntryTags::SentReport) : tag;
                if (const int field = EntryTags::exchangeFieldForTag(stored); field >= 0)
                    out.insert({sent || tag == EntryTags::SentReport, field});
            }
        return out;
    }

    // The second text with the first's CLAIMED-SCORE line.
    static QString withClaimedScoreOf(const QString& first, const QString& second)
    {
        const auto scoreLine = [](const QString& text) {
            for (const QString& line : text.split(u'\n'))
                if (line.startsWith(QLatin1String("CLAIMED-SCORE:")))
                    return line;
            return QString();
        };
        QString out = second;
        return out.replace(scoreLine(second), scoreLine(first));
    }

    // The lines of two texts that differ, marked "-" (first) and "+" (second).
    static QString lineDifferences(const QString& first, const QString& second)
    {
        const QStringList a = first.split(u'\n'), b = second.split(u'\n');
        QString out;
        for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
            const QString x = a.value(i), y = b.value(i);
            if (x != y)
                out += QStringLiteral("- %1\n+ %2\n").arg(x, y);
        }
        return out;
    }

    // What differs between the QSO written and the QSO read in the contest's exchange fields,
    // less those skipped (empty when nothing does).
    static QStringList differences(const PersistentQso& want, const PersistentQso& got,
                                   const QSet<QPair<bool, int>>& fields, const QSet<QPair<bool, int>>& skipped)
    {
        QStringList out;
        const auto compare = [&](const QString& what, const QString& a, const QString& b) {
            if (a != b)
                out << QStringLiteral("%1: logged \"%2\", imported \"%3\"").arg(what, a, b);
        };
        static const char* names[] = {"call", "check", "clubName", "clubStatus", "grid", "info",
                                      "name", "power", "precedence", "report", "serial", "zone"};
        for (int i = 0; i < Exchange::kFieldCount; ++i) {
            const Exchange::Field f = Exchange::Field(i);
            if (fields.contains({true, i}) && !skipped.contains({true, i}))
                compare(QStringLiteral("sent ") + QLatin1String(names[i]), want.sentExchange.text(f),
                        got.sentExchange.text(f));
            if (fields.contains({false, i}) && !skipped.contains({false, i}))
                compare(QStringLiteral("received ") + QLatin1String(names[i]), want.receivedExchange.text(f),
                        got.receivedExchange.text(f));
        }
        compare(QStringLiteral("mode"), want.mode(), got.mode());
        compare(QStringLiteral("time"), want.timeStamp.toUTC().toString(Qt::ISODate),
                got.timeStamp.toUTC().toString(Qt::ISODate));
        // A QSO line carries kilohertz below 30 MHz and only the band's designator above.
        if (want.transmitFrequency() < 30000000)
            compare(QStringLiteral("kHz"), QString::number(want.transmitFrequency() / 1000),
                    QString::number(got.transmitFrequency() / 1000));
        else
            compare(QStringLiteral("band"), QString::number(want.band()), QString::number(got.band()));
        return out;
    }

    // The contest's QSOs: one with every field of its own kind, and the same with the last
    // received field left empty. Own call and call worked are the first pair the rules find a
    // possible QSO.
    struct Plan {
        QString ownCall;
        Exchange sent;
        QList<TransientQso> qsos;
    };
    static Plan planFor(const ContestRulesBase& rules)
    {
        const QStringList modes = rules.contestQsoModeNames();
        const QList<quint64> bands = rules.contestBands();
        const QString mode = modes.isEmpty() ? QStringLiteral("CW") : modes.first();
        const quint64 band = bands.isEmpty() ? 20 : bands.first();
        const auto make = [&](const QString& own, const QString& call) {
            TransientQso q;
            q.setModeKeepingReports(mode);
            q.setTransmitFrequency(Bands::bandEdgeForBand(band) + 25000);
            q.sentExchange.setCall(own);
            q.receivedExchange.setCall(call);
            fill(rules, q, false, own);
            fill(rules, q, true, own);
            return q;
        };
        // A possible QSO; best one whose exchange counts a region multiplier (a section, a
        // district, an island: what the contest's exchange is about), else any multiplier.
        const auto counts = [&rules](const TransientQso& q, int kind) {
            return rules.couldBeMultiplier(kind, q) && !rules.multiplierCode(kind, q).isEmpty();
        };
        const int region = int(ContestRulesBase::multiplierKindNames().indexOf(QStringLiteral("Region")));
        Plan plan;
        std::optional<TransientQso> viable, multiplier, regional;
        for (const QString& own : candidateCalls()) {
            for (const QString& call : candidateCalls()) {
                if (call == own)
                    continue;
                TransientQso q = make(own, call);
                q.sentExchange.setSerial(QStringLiteral("1"));
                if (!rules.maybeViable(q))
                    continue;
                if (!viable)
                    viable = q;
                for (int kind = 0; kind < ContestRulesBase::multiplierKindNames().size() && !multiplier; ++kind)
                    if (counts(q, kind))
                        multiplier = q;
                if (counts(q, region)) {
                    regional = q;
                    break;
                }
            }
            if (regional)
                break;
        }
        const TransientQso chosen = regional     ? *regional
                                    : multiplier ? *multiplier
                                    : viable     ? *viable
                                                 : make(QStringLiteral("W3HQ"), QStringLiteral("K1AA"));
        plan.ownCall = chosen.sentExchange.call();
        plan.sent = chosen.sentExchange;
        plan.sent.setSerial(QString());
        plan.qsos << chosen;
        // The last field of the exchange received left empty. Where the contest's line writes an
        // empty field as it writes what the entry line pre-fills for a station without a value of
        // the field's kind ("-" of a station on no island, "--" of one without a district), the
        // log holds that pre-fill: it is the empty field the operator leaves.
        TransientQso emptyLast = chosen;
        const QList<int> tags = rules.activeQsoEntryFieldTags();
        for (qsizetype i = tags.size() - 1; i >= 0; --i) {
            const int tag = tags.at(i);
            if (tag == EntryTags::Call || tag == EntryTags::SentReport)
                continue;
            const int stored = tag == EntryTags::ReceivedReport ? int(EntryTags::SentReport) : tag;
            const int field = EntryTags::exchangeFieldForTag(stored);
            if (field < 0)
                continue;
            const auto lineWith = [&](const QString& value) {
                TransientQso q = emptyLast;
                q.receivedExchange.setText(Exchange::Field(field), value);
                QString line = rules.cabrilloQsoLine(q);
                while (line.endsWith(u' ') || line.endsWith(u'\n'))
                    line.chop(1);
                return line;
            };
            QString empty;
            for (const QString& call : candidateCalls()) {
                TransientQso station = emptyLast;
                station.receivedExchange.setCall(call);
                const QString prefill = rules.guessesForQso(station).value(tag);
                if (!prefill.isEmpty() && lineWith(prefill) == lineWith(QString())) {
                    empty = prefill;
                    break;
                }
            }
            emptyLast.receivedExchange.setText(Exchange::Field(field), empty);
            break;
        }
        plan.qsos << emptyLast;
        return plan;
    }

    // A QTC series of the log's side: sent about its first QSO outside Europe, received from
    // the station worked in Europe.
    static void storeQtcSeries(Log& log, const ContestRulesBase& rules, const Plan& plan)
    {
        QtcSeriesRecord series;
        series.timeStamp = QDateTime(QDate(2026, 11, 28), QTime(12, 30), QTimeZone::utc());
        series.frequency = plan.qsos.first().transmitFrequency();
        series.mode = plan.qsos.first().mode();
        series.seriesNumber = 1;
        const PersistentQso& q = log.persistentQsos().first();
        if (rules.isOutside()) {
            series.sentByCall = plan.ownCall;
            series.receivedByCall = QStringLiteral("DL1ZZ");
            QtcRecord qtc;
            qtc.qsoIdentifier = q.identifier;
            qtc.qsoCall = q.receivedExchange.call();
            qtc.qsoHourMinute = q.timeStamp.time().hour() * 100 + q.timeStamp.time().minute();
            qtc.qsoSerial = q.receivedExchange.serial().toLongLong();
            series.qtcs << qtc;
            ASSERT_TRUE(log.setQsoDidQtc(q.identifier, true));
        } else {
            series.sentByCall = q.receivedExchange.call();
            series.receivedByCall = plan.ownCall;
            series.qtcs << QtcRecord{0, {}, QStringLiteral("OK1ABC"), 1158, 42}
                        << QtcRecord{0, {}, QStringLiteral("LZ2XYZ"), 1159, 7};
        }
        series.seriesCount = series.qtcs.size();
        QLError error;
        ASSERT_TRUE(log.storeQtcSeries(series, &error)) << error.recoverySuggestion.toStdString();
    }

    // What differs between the QTC series of two logs.
    static QStringList qtcDifferences(const Log& want, const Log& got)
    {
        QStringList out;
        const auto text = [](const Log& log) {
            QStringList lines;
            for (const QtcSeriesRecord& s : log.storedQtcSeries()) {
                lines << QStringLiteral("%1 %2 %3 %4 %5 %6/%7")
                             .arg(s.timeStamp.toUTC().toString(Qt::ISODate))
                             .arg(s.frequency)
                             .arg(s.mode, s.receivedByCall, s.sentByCall)
                             .arg(s.seriesNumber)
                             .arg(s.seriesCount);
                for (const QtcRecord& r : s.qtcs) {
                    QString reported;
                    for (const PersistentQso& q : log.persistentQsos())
                        if (!r.qsoIdentifier.isNull() && q.identifier == r.qsoIdentifier)
                            reported = q.receivedExchange.call() + u'@' + q.timeStamp.toUTC().toString(Qt::ISODate) +
                                       (q.didQtc() ? QStringLiteral(" reported") : QString());
                    lines << QStringLiteral("  %1 %2 %3 %4")
                                 .arg(r.qsoHourMinute.value_or(-1))
                                 .arg(r.qsoCall)
                                 .arg(r.qsoSerial.value_or(-1))
                                 .arg(reported);
                }
            }
            return lines.join(u'\n');
        };
        if (text(want) != text(got))
            out << QStringLiteral("QTC series: logged\n%1\nimported\n%2").arg(text(want), text(got));
        return out;
    }
};

TEST_F(CabrilloRoundTripTest, QsosOfEveryCatalogueContestComeBackAndWriteTheSameFile)
{
    const QStringList names = ContestInformation::allContestNames();
    EXPECT_EQ(names.size(), 271);
    int checked = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Made on the hour of its first QSO: the import starts the contest period on that hour.
        profile.clock().setNow(QDateTime(QDate(2026, 11, 28), QTime(12, 0), QTimeZone::utc()));
        auto log = contestLog(QStringLiteral("written.ql-binary"), name);
        ASSERT_TRUE(log);
        const ContestRulesBase* rules = log->contestRules();
        ASSERT_TRUE(rules);
        const Plan plan = planFor(*rules);
        {
            // The contest period starts with the first QSO, as the import will start it.
            QLError error;
            ContestEvent event = log->contestEvent();
            event.startDate = profile.clock().now();
            event.duration = std::max(event.duration, 3600.0);
            ASSERT_TRUE(log->setContestEvent(event, &error));
            Exchange sent = plan.sent;
            ASSERT_TRUE(log->setCategorySentExchange(sent, &error)) << error.recoverySuggestion.toStdString();
        }
        for (const TransientQso& q : plan.qsos)
            logThroughRunLine(*log, q);
        ASSERT_EQ(log->qsoCount(), plan.qsos.size()) << rulesClass(*log).toStdString();
        if (log->isWAEDCContest())
            storeQtcSeries(*log, *rules, plan);
        log->rescoreLog();
        settle();
        const QString first = CabrilloWriter::constructCabrilloContent(*log);

        // The fields entered that the contest's line does not carry.
        QSet<QPair<bool, int>> carried;
        for (const CabrilloWriter::QsoLineWord& w : CabrilloWriter::qsoLineWords(*log))
            if (w.field >= 0)
                carried.insert({w.sent, w.field});
        QSet<QPair<bool, int>> notCarried;
        const PersistentQso& full = log->persistentQsos().first();
        for (bool sent : {true, false}) {
            const Exchange& e = sent ? full.sentExchange : full.receivedExchange;
            for (int i = 0; i < Exchange::kFieldCount; ++i)
                if (!e.text(Exchange::Field(i)).isEmpty() && !carried.contains({sent, i}))
                    notCarried.insert({sent, i});
        }
        const QString cls = rulesClass(*log);
        // Only the listed rules may leave a field out; a listed one must still leave one out.
        const bool listed = rulesThatCannot().contains(cls) || rulesThatCannot().contains(name);
        if (listed)
            EXPECT_FALSE(notCarried.isEmpty()) << cls.toStdString() << " is listed but its line carries every field";
        else
            notCarried.clear();

        auto fresh = contestLog(QStringLiteral("read.ql-binary"), name);
        ASSERT_TRUE(fresh);
        profile.alerts().alerts.clear();
        const bool imported = importText(*fresh, first);
        QStringList problems;
        if (!imported)
            problems << QStringLiteral("import refused: ") +
                            (profile.alerts().alerts.isEmpty() ? QString()
                                                               : profile.alerts().alerts.first().informativeText);
        else if (fresh->qsoCount() != log->qsoCount())
            problems << QStringLiteral("%1 QSOs read").arg(fresh->qsoCount());
        else {
            const QSet<QPair<bool, int>> fields = exchangeFields(*rules);
            for (qsizetype i = 0; i < log->qsoCount(); ++i)
                problems << differences(log->persistentQsos().at(i), fresh->persistentQsos().at(i), fields,
                                        notCarried);
            problems << qtcDifferences(*log, *fresh);
            QString second = CabrilloWriter::constructCabrilloContent(*fresh);
            // What a listed contest's line leaves out may count in the score.
            if (listed)
                second = withClaimedScoreOf(first, second);
            if (second != first)
                problems << QStringLiteral("the second file differs:\n") + lineDifferences(first, second);
        }
        EXPECT_TRUE(problems.isEmpty()) << cls.toStdString() << ": " << problems.join(u'\n').toStdString()
                                        << "\n--- first file\n"
                                        << first.toStdString();
        ++checked;
        fresh.reset();
        log.reset();
        for (const QString& f : QDir(logs.path()).entryList(QDir::Files))
            QFile::remove(logs.filePath(f));
    }
    EXPECT_EQ(checked, names.size());
}

} // namespace
