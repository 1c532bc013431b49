// The QTC lines of a WAE Cabrillo file read back into the log's QTC series: a file as another
// logger writes it, and the program's own export from both sides of the contest. Real
// catalogue rules, the shared country file, real log files, the real export, import and score.
#include <gtest/gtest.h>

#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "ExportTestSupport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloWriter.h"
#include "log/Score.h"
#include "model/Countries.h"
#include "platform/StatusLog.h"

namespace {

// These are the catalogue names of the two sides' rules. The side decides the direction of the
// traffic in the tests: K1ABC under the first name sends QTCs, DL1AAA under the second receives
// them.
const QString kOutside = QStringLiteral("Worked All Europe CW Outside Europe");
const QString kInside = QStringLiteral("Worked All Europe CW In Europe");

// A station in North America sends five QTCs to DL1AAA about five of its six QSOs with Europe,
// all on 20 m: (6 QSO points + 5 QTCs) x 6 countries x 2 (the 20 m weight) = 132.
const char* const kOutsideFile =
    "START-OF-LOG: 3.0\n"
    "CREATED-BY: HandLogger 0.9\n"
    "CONTEST: DARC-WAEDC-CW\n"
    "CALLSIGN: K1ABC\n"
    "CATEGORY-OPERATOR: SINGLE-OP\n"
    "CATEGORY-MODE: CW\n"
    "CLAIMED-SCORE: 132\n"
    "QSO: 14025 CW 2026-08-08 1201 K1ABC         599 001    G3BBB         599 012   \n"
    "QSO: 14026 CW 2026-08-08 1203 K1ABC         599 002    F5CCC         599 034   \n"
    "QSO: 14027 CW 2026-08-08 1207 K1ABC         599 003    I2DDD         599 056   \n"
    "QSO: 14028 CW 2026-08-08 1215 K1ABC         599 004    SM5EEE        599 078   \n"
    "QSO: 14029 CW 2026-08-08 1221 K1ABC         599 005    OH2FFF        599 091   \n"
    "QSO: 14030 CW 2026-08-08 1258 K1ABC         599 006    DL1AAA        599 123   \n"
    "QTC: 14030 CW 2026-08-08 1300 DL1AAA        001/05     K1ABC         1201 G3BBB         0012\n"
    "QTC: 14030 CW 2026-08-08 1300 DL1AAA        001/05     K1ABC         1203 F5CCC         0034\n"
    "QTC: 14030 CW 2026-08-08 1300 DL1AAA        001/05     K1ABC         1207 I2DDD         0056\n"
    "QTC: 14030 CW 2026-08-08 1300 DL1AAA        001/05     K1ABC         1215 SM5EEE        0078\n"
    "QTC: 14030 CW 2026-08-08 1300 DL1AAA        001/05     K1ABC         1221 OH2FFF        0091\n"
    "END-OF-LOG: \n";

// Runs imports against the shared country file, which it installs in the process-wide
// RulesServices for the length of a test. A test makes a log, passes Cabrillo text through
// importText, then compares the stored series, the QSO flags and the score from scoreOf.
class CabrilloImportQtcTest : public ::testing::Test, public ExportFixture {
protected:
    // The lookup installed by SetUp holds a pointer to this member, so the member has to stay
    // loaded until TearDown has put the previous lookup back.
    Countries m_countries;
    // The lookup found at the start is put back at the end, so that tests running later in the
    // same process do not score with a pointer into a destroyed fixture.
    std::shared_ptr<const CountryLookup> m_previousCountries;
    // GoogleTest runs TearDown even after SetUp has skipped or failed. This stays false in that
    // case, so TearDown does not install the still empty m_previousCountries.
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
        // Button 1 is "Replace"; button 0 would be "No". The answer is needed wherever a test
        // imports into a log that already holds QSOs, or the import would be declined.
        profile.alerts().answerAlways(QStringLiteral("Replace the QSOs of this log?"), 1);
    }
    void TearDown() override
    {
        // Work still pending is given time to end while this fixture's countries are installed;
        // the lookup is changed after that.
        settle();
        if (m_countriesSet)
            RulesServices::setCountries(m_previousCountries);
    }

    // Puts the text into wae.cbr in the test's folder and imports it by path, so the text goes
    // through the file reading as well. The result is kept before settle() runs, and the log is
    // ready for checks when the method returns.
    bool importText(Log& log, const QString& text)
    {
        const QString file = dir.filePath(QStringLiteral("wae.cbr"));
        EXPECT_TRUE(writeBytes(file, text.toUtf8()));
        const bool ok = CabrilloImport::importCabrilloFileAtPath(log, file);
        settle();
        return ok;
    }

    // Asks for a new score, lets it finish and then reads the total, so the number comes from the
    // QSOs and series now in the log. A log without a score gives 0, which no expected score here
    // equals.
    static quint64 scoreOf(Log& log)
    {
        log.rescoreLog();
        settle();
        return log.score() ? log.score()->totalScore() : 0;
    }

    static QStringList statusTexts()
    {
        settle();
        QStringList out;
        for (const QString& line : StatusLog::shared().lines())
            out << line.section(u' ', 2); // after the date and time
        return out;
    }

    // The QSO a sent QTC reports, by the identifier it holds.
    static const PersistentQso* reported(const Log& log, const QtcRecord& qtc)
    {
        // Compares identifiers, not calls, so a match proves the link between QTC and QSO. A QTC
        // without an identifier finds nothing and gives nullptr. The result points into the log's
        // own list and must not be used after that list changes.
        for (const PersistentQso& q : log.persistentQsos())
            if (q.identifier == qtc.qsoIdentifier)
                return &q;
        return nullptr;
    }

    // A WAE log of the side's contest with six QSOs on 20 m, the own call set.
    LogSession waeLog(const QString& name, const QString& contest, const QString& own,
                                const QStringList& calls)
    {
        // A log that could not be made is handed back as it is, so the caller's ASSERT_TRUE
        // reports it instead of the code below dereferencing it.
        auto log = catalogueLog(name, contest);
        if (!log)
            return log;
        LogContents c = fixtureContents(*log);
        c.category.sentExchange.setCall(own);
        c.category.hostCall = QStringLiteral("");
        c.category.mode = QStringLiteral("CW");
        // The period starts at 0000Z of the day that also holds the QSOs from 12:00 and the series
        // at 13:01 and 13:02.
        c.event.startDate = QDateTime(QDate(2026, 8, 8), QTime(0, 0), QTimeZone::utc());
        c.operators = {{own}};
        c.qsos.clear();
        // QSOs are 7 minutes and 1 kHz apart: i = 0 gives 12:00 on 14025 kHz, i = 3 gives 12:21 on
        // 14028 kHz. Different times let a QTC be traced to one QSO. A list may hold nine calls at
        // most, since a tenth would ask for minute 63.
        for (qsizetype i = 0; i < calls.size(); ++i) {
            PersistentQso q = qso(QDateTime(QDate(2026, 8, 8), QTime(12, int(i) * 7), QTimeZone::utc()),
                                  14025000 + quint64(i) * 1000, QStringLiteral("CW"), calls.at(i), QString(),
                                  QStringLiteral(""), QString::number(i + 1));
            q.sentExchange.setCall(own);
            // Received serials run 7, 17, 27, 37 and so differ from the sent ones 1, 2, 3, 4. A
            // QTC built or read with the wrong one of the two numbers would not match.
            q.receivedExchange.setSerial(QString::number(10 * i + 7));
            c.qsos << q;
        }
        replace(*log, c);
        return log;
    }
};

// Goes through one file in three stages: import and check the links, close and reopen the log to
// check what was stored, then import the same text without its QTC lines over it.
TEST_F(CabrilloImportQtcTest, QtcLinesOfAFileRestoreTheSeriesTheReportedQsosAndTheScore)
{
    auto log = catalogueLog(QStringLiteral("outside.ql-binary"), kOutside);
    ASSERT_TRUE(log);
    const QString text = QString::fromLatin1(kOutsideFile);
    ASSERT_TRUE(importText(*log, text));
    ASSERT_EQ(log->qsoCount(), 6);
    EXPECT_EQ(log->qtcCount(), 5);
    // The five lines agree in time, stations and the series word 001/05, so they must end up as
    // one series and not as five.
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    const QtcSeriesRecord& series = log->storedQtcSeries().first();
    // The file gives kHz and the log keeps Hz: 14030 becomes 14030000.
    EXPECT_EQ(series.frequency, 14030000u);
    EXPECT_EQ(series.mode, QStringLiteral("CW"));
    EXPECT_EQ(series.timeStamp, QDateTime(QDate(2026, 8, 8), QTime(13, 0), QTimeZone::utc()));
    // The receiving station comes first on the QTC line and the sender after the series word, the
    // reverse of a QSO line, where K1ABC as the own call comes first.
    EXPECT_EQ(series.receivedByCall, QStringLiteral("DL1AAA"));
    EXPECT_EQ(series.sentByCall, QStringLiteral("K1ABC"));
    EXPECT_EQ(series.seriesNumber, 1);
    EXPECT_EQ(series.seriesCount, 5);
    ASSERT_EQ(series.qtcs.size(), 5);
    const QStringList calls = {QStringLiteral("G3BBB"), QStringLiteral("F5CCC"), QStringLiteral("I2DDD"),
                               QStringLiteral("SM5EEE"), QStringLiteral("OH2FFF")};
    // Times are held as hour * 100 + minute, so 1201 means 12:01 and not a count of minutes.
    const QList<int> times = {1201, 1203, 1207, 1215, 1221};
    const QList<qint64> serials = {12, 34, 56, 78, 91};
    for (int i = 0; i < 5; ++i) {
        const QtcRecord& qtc = series.qtcs.at(i);
        EXPECT_EQ(qtc.qsoCall, calls.at(i));
        EXPECT_EQ(qtc.qsoHourMinute, times.at(i));
        EXPECT_EQ(qtc.qsoSerial, serials.at(i));
        // Each QTC reports the log's QSO it names, which is marked as reported.
        const PersistentQso* q = reported(*log, qtc);
        ASSERT_TRUE(q) << calls.at(i).toStdString();
        EXPECT_EQ(q->receivedExchange.call(), calls.at(i));
        EXPECT_TRUE(q->didQtc());
    }
    // The sixth QSO, with the station that took the traffic, is in none of the QTCs. It shows that
    // the import marks the reported QSOs and not the whole log.
    const PersistentQso& last = log->persistentQsos().last();
    EXPECT_EQ(last.receivedExchange.call(), QStringLiteral("DL1AAA"));
    EXPECT_FALSE(last.didQtc());
    // The score counts the QTCs, as the file claims; without its QTC lines it would not.
    EXPECT_EQ(scoreOf(*log), 132u);
    EXPECT_TRUE(log->score()->informationString().contains(QStringLiteral("QTCs: 5")))
        << log->score()->informationString().toStdString();

    // The series and the reported QSOs are in the file: a reopened log has them.
    const QString file = log->filePath();
    // The log is closed before its file is opened again, so the checks below see what was stored.
    // The references series and last end here, and the path had to be copied first.
    log.reset();
    auto reopened = reopen(file);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->qtcCount(), 5);
    ASSERT_EQ(reopened->storedQtcSeries().size(), 1);
    for (const QtcRecord& qtc : reopened->storedQtcSeries().first().qtcs) {
        const PersistentQso* q = reported(*reopened, qtc);
        ASSERT_TRUE(q);
        EXPECT_TRUE(q->didQtc());
    }
    EXPECT_EQ(scoreOf(*reopened), 132u);

    // Drops the five QTC lines and keeps the rest in order. SkipEmptyParts leaves out the empty
    // piece after the final newline, which would otherwise add a blank line.
    QString withoutQtcs;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1String("QTC:")))
            withoutQtcs += line + u'\n';
    // The reopened log holds six QSOs, so this import raises the replace question, answered in
    // SetUp. The old series must go with the old QSOs.
    ASSERT_TRUE(importText(*reopened, withoutQtcs));
    EXPECT_EQ(reopened->qtcCount(), 0);
    // With no QTCs the sum is (6 + 0) x 6 countries x 2 = 72, against 132 before.
    EXPECT_EQ(scoreOf(*reopened), 72u);
}

// Builds a log for each side, exports it, imports the text into a second log and exports that one
// too. The two logs are compared field by field, by score and by the text of both exports.
TEST_F(CabrilloImportQtcTest, TheOwnExportOfEitherSideComesBackWithItsSeries)
{
    struct Side {
        QString contest, own;
        QStringList calls;
        // True builds QTCs from QSOs of the log, linked by identifier; false builds received ones,
        // which have no QSO in the log.
        bool sends;
    };
    // The order of the calls matters. The sending side reports its first two QSOs to the last
    // station, DL1AAA; the receiving side takes its traffic from the first station, K1ABC.
    const QList<Side> sides = {
        {kOutside, QStringLiteral("K1ABC"),
         {QStringLiteral("G3BBB"), QStringLiteral("F5CCC"), QStringLiteral("I2DDD"), QStringLiteral("DL1AAA")},
         true},
        {kInside, QStringLiteral("DL1AAA"),
         {QStringLiteral("K1ABC"), QStringLiteral("JA1XYZ"), QStringLiteral("W6CCC"), QStringLiteral("VK2DDD")},
         false},
    };
    for (const Side& side : sides) {
        SCOPED_TRACE(side.contest.toStdString());
        auto log = waeLog(side.contest + QStringLiteral(".ql-binary"), side.contest, side.own, side.calls);
        ASSERT_TRUE(log);
        ASSERT_EQ(log->qsoCount(), side.calls.size());
        // Two series: sent about the log's first QSOs (outside Europe), or received from the
        // station of the first QSO with what it typed (in Europe).
        for (int n = 1; n <= 2; ++n) {
            // The two series differ in time (13:01, 13:02), frequency (14032 and 14033 kHz) and
            // number, so an import that merged or swapped them would be noticed.
            QtcSeriesRecord series;
            series.timeStamp = QDateTime(QDate(2026, 8, 8), QTime(13, n), QTimeZone::utc());
            series.frequency = 14031000 + quint64(n) * 1000;
            series.mode = QStringLiteral("CW");
            series.seriesNumber = n;
            if (side.sends) {
                series.sentByCall = side.own;
                series.receivedByCall = side.calls.last();
                // Series 1 reports the QSO at index 0 and series 2 the one at index 1, with one
                // QTC in each.
                const PersistentQso& q = log->persistentQsos().at(n - 1);
                QtcRecord qtc;
                qtc.qsoIdentifier = q.identifier;
                qtc.qsoCall = q.receivedExchange.call();
                // The QSO at 12:07 gives 12 * 100 + 7 = 1207, the same form the import produces.
                qtc.qsoHourMinute = q.timeStamp.time().hour() * 100 + q.timeStamp.time().minute();
                qtc.qsoSerial = q.receivedExchange.serial().toLongLong();
                series.qtcs << qtc;
                // The sending side marks its reported QSOs here, because these flags are compared
                // with the ones the import sets by itself.
                ASSERT_TRUE(log->setQsoDidQtc(q.identifier, true));
            } else {
                series.sentByCall = side.calls.first();
                series.receivedByCall = side.own;
                // Series 1 holds OK1ABC, OK2ABC and OK3ABC at 900, 907 and 914 with serials 40 to
                // 42. None of them is in the log, so the identifier stays empty.
                for (int k = 0; k < 3; ++k)
                    series.qtcs << QtcRecord{0, {}, QStringLiteral("OK%1ABC").arg(n + k), 900 + k * 7, 40 + k};
            }
            // Taken after the list is filled: 1 for a sent series, 3 for a received one.
            series.seriesCount = series.qtcs.size();
            QLError error;
            ASSERT_TRUE(log->storeQtcSeries(series, &error)) << error.recoverySuggestion.toStdString();
        }
        const quint64 score = scoreOf(*log);
        const QString first = CabrilloWriter::constructCabrilloContent(*log);
        // The leading newline makes sure a line starts with the tag. Without this check, an export
        // with no QTC lines would be found out only by the later counts.
        ASSERT_TRUE(first.contains(QLatin1String("\nQTC: "))) << first.toStdString();

        auto fresh = catalogueLog(side.contest + QStringLiteral("-read.ql-binary"), side.contest);
        ASSERT_TRUE(fresh);
        ASSERT_TRUE(importText(*fresh, first));
        EXPECT_EQ(fresh->qtcCount(), log->qtcCount());
        // This has to stop the test on a difference, since the loop uses one index for both lists.
        // It also means that the order of the series must survive the round trip.
        ASSERT_EQ(fresh->storedQtcSeries().size(), log->storedQtcSeries().size());
        for (qsizetype s = 0; s < log->storedQtcSeries().size(); ++s) {
            const QtcSeriesRecord& want = log->storedQtcSeries().at(s);
            const QtcSeriesRecord& got = fresh->storedQtcSeries().at(s);
            EXPECT_EQ(got.timeStamp, want.timeStamp);
            EXPECT_EQ(got.frequency, want.frequency);
            EXPECT_EQ(got.mode, want.mode);
            EXPECT_EQ(got.sentByCall, want.sentByCall);
            EXPECT_EQ(got.receivedByCall, want.receivedByCall);
            EXPECT_EQ(got.seriesNumber, want.seriesNumber);
            EXPECT_EQ(got.seriesCount, want.seriesCount);
            ASSERT_EQ(got.qtcs.size(), want.qtcs.size());
            for (qsizetype k = 0; k < want.qtcs.size(); ++k) {
                EXPECT_EQ(got.qtcs.at(k).qsoCall, want.qtcs.at(k).qsoCall);
                EXPECT_EQ(got.qtcs.at(k).qsoHourMinute, want.qtcs.at(k).qsoHourMinute);
                EXPECT_EQ(got.qtcs.at(k).qsoSerial, want.qtcs.at(k).qsoSerial);
                // A sent QTC reports the imported QSO at the same time with the same station.
                EXPECT_EQ(got.qtcs.at(k).qsoIdentifier.isNull(), want.qtcs.at(k).qsoIdentifier.isNull());
                // A received QTC finds no QSO and skips this block. For a sent one the QSOs are
                // compared by call and time, as the identifiers of the two logs are not compared
                // with each other.
                if (const PersistentQso* q = reported(*log, want.qtcs.at(k))) {
                    const PersistentQso* r = reported(*fresh, got.qtcs.at(k));
                    ASSERT_TRUE(r);
                    EXPECT_EQ(r->receivedExchange.call(), q->receivedExchange.call());
                    EXPECT_EQ(r->timeStamp, q->timeStamp);
                }
            }
        }
        // Both logs must hold the QSOs in the same order. On the sending side the first two flags
        // are set and the last two are not.
        for (qsizetype i = 0; i < log->qsoCount(); ++i)
            EXPECT_EQ(fresh->persistentQsos().at(i).didQtc(), log->persistentQsos().at(i).didQtc()) << i;
        EXPECT_EQ(scoreOf(*fresh), score);
        // Exporting the imported log must give the same text again, which also covers header lines
        // and columns that the checks above do not look at.
        EXPECT_EQ(CabrilloWriter::constructCabrilloContent(*fresh).toStdString(), first.toStdString());
    }
}

// Spoils two QTC lines in different ways: one that cannot be parsed is dropped, one that parses
// but matches no QSO is kept without a link. Both must be named in the status log, and the import
// as a whole succeeds.
TEST_F(CabrilloImportQtcTest, QtcLinesThatCannotBeTakenAreNamed)
{
    auto log = catalogueLog(QStringLiteral("outside.ql-binary"), kOutside);
    ASSERT_TRUE(log);
    QString text = QString::fromLatin1(kOutsideFile);
    // Line 14 loses its series word; line 15 reports a QSO the file does not hold.
    text.replace(QStringLiteral("DL1AAA        001/05     K1ABC         1201"),
                 QStringLiteral("DL1AAA        K1ABC         1201"));
    // The QSO with F5CCC was at 1203, so one minute's difference is enough to break the match. The
    // pattern fits the QTC line alone, because on the QSO line K1ABC follows the time.
    text.replace(QStringLiteral("1203 F5CCC         0034"), QStringLiteral("1204 F5CCC         0034"));
    ASSERT_TRUE(importText(*log, text));
    EXPECT_EQ(log->qsoCount(), 6);
    // Five lines less the unreadable one; the QTC without a QSO is among the four.
    EXPECT_EQ(log->qtcCount(), 4);
    const QStringList status = statusTexts();
    // filter() returns each status line containing the text, so a size of 1 also rules out a
    // second report of the same line.
    EXPECT_TRUE(status.filter(QStringLiteral("Line 14 of the Cabrillo file is no QTC line")).size() == 1)
        << status.join(u'\n').toStdString();
    EXPECT_TRUE(status.filter(QStringLiteral("Line 15 of the Cabrillo file reports a QSO with F5CCC at 1204 "
                                             "(serial 34) that the file does not hold"))
                    .size() == 1)
        << status.join(u'\n').toStdString();
    // The QTC without its QSO still counts: the file says it was sent.
    ASSERT_EQ(log->storedQtcSeries().size(), 1);
    EXPECT_TRUE(log->storedQtcSeries().first().qtcs.first().qsoIdentifier.isNull());

    // A log of a contest without QTC traffic does not read QTC lines.
    auto other = catalogueLog(QStringLiteral("other.ql-binary"), kContest);
    ASSERT_TRUE(other);
    // The QTC line is the first one of kOutsideFile, which the other contest accepts, so it is the
    // contest of the log that keeps it out here.
    ASSERT_TRUE(importText(*other, QStringLiteral("START-OF-LOG: 3.0\nCONTEST: ARRL-10\nCALLSIGN: W3HQ\n"
                                                  "QSO: 28025 CW 2026-12-13 1234 W3HQ 599 001 K1AA 599 MA\n"
                                                  "QTC: 14030 CW 2026-08-08 1300 DL1AAA        001/05     "
                                                  "K1ABC         1201 G3BBB         0012\n")));
    EXPECT_EQ(other->qsoCount(), 1);
    EXPECT_EQ(other->qtcCount(), 0);
}

} // namespace
