// Imports of whole contest logs through the real path: a CQ WW and a WPX file of 300 QSOs each
// (tests/log/data), the catalogue's rules, the shared country file, real log files, the score.
#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QThreadPool>

#include "contest/CountryFileLookup.h"
#include "contest/RulesServices.h"
#include "ExportTestSupport.h"
#include "log/CabrilloImport.h"
#include "log/CabrilloImportJob.h"
#include "log/Score.h"
#include "model/Countries.h"
#include "platform/StatusLog.h"
#include "support/QtPrinters.h"
#include "support/TestProfile.h"
#include "ui/log/ScorePanel.h"
#include "support/Positions.h"

namespace {

// Catalogue names used to make the logs. The first belongs to cqww-cw-300.log, the second to
// cqwpx-cw-300.log; a test has to pair the right two.
const QString kCqww = QStringLiteral("CQ World Wide DX Contest CW");
const QString kWpx = QStringLiteral("CQ World Wide WPX Contest CW");

// The folder is joined on at compile time by pasting string literals, so QL_TEST_SOURCE_DIR must
// be defined as a quoted string. The data is read from the source tree, whatever the working
// directory.
QString dataFile(const QString& name)
{
    return QStringLiteral(QL_TEST_SOURCE_DIR "/log/data/") + name;
}

// Hashes the whole file, so that a test can tell whether a log file's bytes changed without
// keeping a copy. A file that cannot be opened gives an empty array and no failure.
QByteArray digestOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// Imports whole files into logs made at a chosen time and scores them with the shared country
// file, installed process-wide during a test. No answer to the replace question is set up here: a
// test that wants to replace QSOs gives one itself, otherwise the first button, "No", applies.
class CabrilloImportRealLogsTest : public ::testing::Test, public ExportFixture {
protected:
    void SetUp() override
    {
        const QString cty = TestProfile::sharedDataPath(QStringLiteral("cty.dat"));
        if (cty.isEmpty())
            GTEST_SKIP() << "cty.dat is not in the shared data folder";
        ASSERT_TRUE(m_countries.loadDatabaseFromPath(cty));
        m_previousCountries = RulesServices::countries();
        RulesServices::setCountries(std::make_shared<CountryFileLookup>(&m_countries));
        m_countriesSet = true;
    }
    void TearDown() override
    {
        // Pending work is let finish before the lookup changes, and a lookup is put back only if
        // SetUp got far enough to install one.
        settle();
        if (m_countriesSet)
            RulesServices::setCountries(m_previousCountries);
    }

    // A new log of the contest made at the given hour and minute of a December day.
    LogSession logMadeAt(const QString& contest, int hour, int minute, const QString& name)
    {
        // The clock has to be set before the log is made, since the time of making is what some
        // tests vary. It stays at this value until a test sets it again, as those that log a QSO
        // by hand do.
        profile.clock().setNow(QDateTime(QDate(2026, 12, 14), QTime(hour, minute), QTimeZone::utc()));
        return catalogueLog(name, contest);
    }

    // Gives an empty string when the file cannot be read, so tests that build on the text first
    // check that it is not empty.
    static QString fileText(const QString& name)
    {
        QFile f(dataFile(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Imports the text through a file, as the menu command does, and waits for the score.
    bool importText(Log& log, const QString& text, const QString& name = QStringLiteral("import.log"))
    {
        // A test can pass its own name to keep an unusual file, such as bad.log, apart from the
        // usual import.log in the same folder.
        const QString file = dir.filePath(name);
        EXPECT_TRUE(writeBytes(file, text.toUtf8()));
        const bool ok = CabrilloImport::importCabrilloFileAtPath(log, file);
        settle();
        return ok;
    }

    // What an import would change: the QSOs, the category, event and summary records.
    static QStringList recordsOf(const Log& log)
    {
        // Flattens the records into strings, so two states compare with one EXPECT_EQ and a
        // difference is printed readably. The identifier is part of each QSO's entry: a QSO
        // replaced by an equal one with a new identifier counts as a change.
        QStringList out;
        for (const PersistentQso& q : log.persistentQsos())
            out << q.identifier.toString() + u' ' + q.receivedExchange.call() + u' ' + q.timeStamp.toString(Qt::ISODate);
        const ContestCategory& c = log.category();
        out << c.sentExchange.call() << c.hostCall << c.operatorType << c.power << c.band << c.mode;
        out << log.contestEvent().startDate.toString(Qt::ISODate) << QString::number(log.contestEvent().duration);
        const Summary& s = log.summary();
        out << s.soapbox << QString::number(s.nextSerialNumber) << QString::number(s.certificate);
        out << log.me().name << log.me().clubName;
        return out;
    }

    // Reads the score as it stands, without asking for a new one. The log must already have a
    // score with tables, so call this after settle().
    static quint64 total(const Log& log) { return log.score()->tables()->totalScore; }

    // Lets pending work finish so that late messages are included, then cuts the first two fields
    // off each line, which leaves texts that do not depend on the clock.
    static QStringList statusTexts()
    {
        settle();
        QStringList out;
        for (const QString& line : StatusLog::shared().lines())
            out << line.section(u' ', 2); // after the date and time
        return out;
    }

    // The installed lookup points to this object, so it must outlive every use of that lookup up
    // to TearDown.
    Countries m_countries;
    std::shared_ptr<const CountryLookup> m_previousCountries;
    // Stays false when SetUp skips for want of cty.dat; TearDown, which runs all the same, then
    // leaves the global lookup alone.
    bool m_countriesSet = false;
};

// The hour at which the log was made changes neither the period nor the score, and every QSO of
// the file falls inside the period the import sets from the file's first QSO. The CQ WW file
// claims the score worked out by hand from its QSOs and the country file.
TEST_F(CabrilloImportRealLogsTest, ScoreDoesNotDependOnTheHourTheLogWasMade)
{
    struct Case {
        QString contest, file;
        // The expected start of the period, not the time of the first QSO: for CQ WW that QSO is
        // at 0002Z and the period starts at 0000Z.
        QDateTime start;
    };
    const QList<Case> cases = {
        {kCqww, QStringLiteral("cqww-cw-300.log"), QDateTime(QDate(2025, 11, 29), QTime(0, 0), QTimeZone::utc())},
        {kWpx, QStringLiteral("cqwpx-cw-300.log"), QDateTime(QDate(2025, 5, 31), QTime(0, 0), QTimeZone::utc())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString text = fileText(c.file);
        ASSERT_FALSE(text.isEmpty());
        QList<quint64> totals;
        // Just after midnight, mid-morning and just before midnight: if the hour of making leaked
        // into the period, the early and late logs would end up with different windows.
        for (const auto& [hour, minute] : {std::pair{0, 10}, std::pair{9, 37}, std::pair{23, 55}}) {
            SCOPED_TRACE(hour);
            // Hour and minute go into the name, for example cqww-cw-300.log-937.ql-binary, so the
            // six logs do not share a file.
            auto log = logMadeAt(c.contest, hour, minute,
                                 QStringLiteral("%1-%2%3.ql-binary").arg(c.file).arg(hour).arg(minute));
            ASSERT_TRUE(log);
            ASSERT_TRUE(importText(*log, text));
            EXPECT_EQ(log->qsoCount(), 300);
            const ContestEvent& event = log->contestEvent();
            EXPECT_EQ(event.startDate, c.start);
            // Both ends of the period count as inside.
            for (const PersistentQso& q : log->persistentQsos())
                ASSERT_TRUE(q.timeStamp >= event.startDate && q.timeStamp <= event.endDate())
                    << q.timeStamp.toString(Qt::ISODate).toStdString();
            const ScoreTables& t = *log->score()->tables();
            // The tables are keyed by band, with "ALL" for the sum. With all QSOs inside the
            // period, neither count may rise above 0.
            EXPECT_EQ(t.suspects.value(QStringLiteral("ALL")), 0);
            EXPECT_EQ(t.outsidePeriod.value(QStringLiteral("ALL")), 0);
            totals << t.totalScore;
        }
        EXPECT_EQ(totals.at(0), totals.at(1));
        EXPECT_EQ(totals.at(0), totals.at(2));
        // Three equal totals would also come from a score that failed to 0 each time, so the value
        // itself has to be above 0.
        EXPECT_GT(totals.at(0), 0u);
        if (c.contest == kCqww) {
            EXPECT_EQ(totals.at(0), 151650u) << "the file's CLAIMED-SCORE";
        }
    }
    // The message belongs to the CQ WW imports, the first in the list. It names both times, so a
    // user can see that 0002Z was taken back to 0000Z.
    EXPECT_TRUE(statusTexts().contains(QStringLiteral(
        "The contest period now starts 2025-11-29 0000Z, from the Cabrillo file's first QSO (2025-11-29 0002Z).")));
}

// A QSO a week after the others lies outside the period: the score window counts it on its own
// row and column, and it adds nothing to the total.
TEST_F(CabrilloImportRealLogsTest, AQsoOutsideThePeriodIsCountedAsSuchOnTheScoreWindow)
{
    QString text = fileText(QStringLiteral("cqww-cw-300.log"));
    ASSERT_FALSE(text.isEmpty());
    // The extra QSO goes in front of END-OF-LOG because a QSO line after that tag is refused. It
    // ends in \r\n. If the tag were not found nothing would be inserted, which the count of 301
    // below would show.
    text.replace(QStringLiteral("END-OF-LOG:"),
                 QStringLiteral("QSO: 14031 CW 2025-12-06 1200 W3QV          599 05     DL7XYZ        599 14    \r\n"
                                "END-OF-LOG:"));
    auto log = logMadeAt(kCqww, 9, 37, QStringLiteral("outside.ql-binary"));
    ASSERT_TRUE(log);
    ASSERT_TRUE(importText(*log, text));
    EXPECT_EQ(log->qsoCount(), 301);
    const ScoreTables& t = *log->score()->tables();
    EXPECT_EQ(t.outsidePeriod.value(QStringLiteral("ALL")), 1);
    // The QSO on 14031 kHz has to be counted under its band as well as in the sum.
    EXPECT_EQ(t.outsidePeriod.value(QStringLiteral("20m")), 1);
    // A QSO outside the period is counted among the suspects too.
    EXPECT_EQ(t.suspects.value(QStringLiteral("ALL")), 1);
    // This is the total of the file without the extra QSO.
    EXPECT_EQ(t.totalScore, 151650u);

    // The model is filled directly, without a window. configure() gives it the bands, modes and
    // multiplier names of this contest and comes before update(), which hands over the counts.
    ScorePanelModel panel;
    panel.configure(LogContestRules::bands(*log->contestRules()), log->logsQsoModeNames(),
                    log->contestRules()->contestMultTypeNames());
    panel.update(log->score()->tables());
    // The row for all bands is the last one, so its index is the number of rows less one, however
    // many bands the contest has.
    const int allRow = panel.numberOfRows() - 1;
    EXPECT_EQ(panel.cell(allRow, QStringLiteral("O")), QStringLiteral("1"));
    EXPECT_EQ(panel.cell(allRow, QStringLiteral("S")), QStringLiteral("1"));
}

// The next serial number follows the highest serial the file sent, and the next QSO logged
// sends it.
TEST_F(CabrilloImportRealLogsTest, NextSerialFollowsTheHighestImportedSerial)
{
    auto log = logMadeAt(kWpx, 12, 0, QStringLiteral("serial.ql-binary"));
    ASSERT_TRUE(log);
    ASSERT_TRUE(importText(*log, fileText(QStringLiteral("cqwpx-cw-300.log"))));
    // The file sends serials up to 300, so the next is 300 + 1 = 301.
    EXPECT_EQ(log->summary().nextSerialNumber, 301);
    // The clock moves from the December day on which the log was made to the second day of the
    // file's contest, which starts on 2025-05-31, so the new QSO does not come half a year late.
    profile.clock().setNow(QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc()));
    // The received serial is put into the entry before logQso, which is given just the call and
    // the band.
    positionOf(log)->entryControllerForRun()->qso().receivedExchange.setSerial(QStringLiteral("123"));
    logQso(*log, QStringLiteral("DL1ABC"), 20);
    settle();
    EXPECT_EQ(log->persistentQsos().last().sentExchange.serial().toInt(), 301);
}

// A file without a single readable QSO line is refused with an alert, and the log and its file
// stay as they were: into a log with QSOs and into an empty one alike.
TEST_F(CabrilloImportRealLogsTest, AFileWithoutAReadableQsoIsRefusedAndTheLogUntouched)
{
    // A complete header shared by the cases below, so what gets those files refused is their lack
    // of usable QSO lines and not a missing tag.
    const QString header = QStringLiteral("START-OF-LOG: 3.0\nCONTEST: CQ-WW-CW\nCALLSIGN: W3QV\n");
    struct Case {
        const char* name;
        QString text;
        // The exact explanation expected in the alert. An empty file, a file without QSO lines and
        // a file with unreadable ones are told apart.
        QString says;
    };
    // A file of blanks and line ends counts as empty. In the last case the three lines fail for
    // different reasons: a month 13, a line that ends after the date, and a control character in
    // the call. All three still count as QSO lines in the message.
    const QList<Case> cases = {
        {"empty", QString(), QStringLiteral("The file is empty. The log is unchanged.")},
        {"blank lines", QStringLiteral("\n  \r\n"), QStringLiteral("The file is empty. The log is unchanged.")},
        {"header only", header + QStringLiteral("END-OF-LOG:\n"),
         QStringLiteral("The file holds no QSO lines. The log is unchanged.")},
        {"all lines bad",
         header + QStringLiteral("QSO: 14025 CW 2025-13-29 0002 W3QV 599 05 DL1ABC 599 14\n"
                                 "QSO: 14025 CW 2025-11-29\n"
                                 "QSO: 14025 CW 2025-11-29 0003 W3QV 599 05 DL1ABC\x07 599 14\n"),
         QStringLiteral("None of the file's 3 QSO lines could be read; the status window names each line. "
                        "The log is unchanged.")},
    };
    for (bool withQsos : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withQsos ? " into a log with QSOs" : " into an empty log"));
            // The flag becomes 1 or 0 in the name, so the eight runs each have a log file of their
            // own.
            const QString name = QStringLiteral("refuse-%1-%2.ql-binary").arg(withQsos).arg(c.name);
            auto log = logMadeAt(kCqww, 9, 37, name);
            ASSERT_TRUE(log);
            if (withQsos) {
                ASSERT_TRUE(importText(*log, fileText(QStringLiteral("cqww-cw-300.log"))));
            }
            // Records and digest are taken after the first import has settled; taken earlier, they
            // would differ from the final state for reasons that have nothing to do with the
            // refusal.
            const QStringList records = recordsOf(*log);
            const QByteArray digest = digestOf(path(name));
            // Clearing the list lets the count below cover the refused import alone.
            profile.alerts().alerts.clear();

            EXPECT_FALSE(importText(*log, c.text, QStringLiteral("bad.log")));
            // One alert and not two: even with 300 QSOs in the log, the file is refused without
            // the replace question being asked first.
            ASSERT_EQ(profile.alerts().alerts.size(), 1);
            EXPECT_EQ(profile.alerts().alerts.first().messageText, QStringLiteral("Cannot import Cabrillo file."));
            EXPECT_EQ(profile.alerts().alerts.first().informativeText, c.says);
            EXPECT_EQ(recordsOf(*log), records);
            // The records in memory could be the same after a rewrite of the file, so the bytes on
            // disk are compared as well.
            EXPECT_EQ(digestOf(path(name)), digest);
        }
    }
}

// Replacing a log that holds QSOs asks first; "No" leaves the log and its file as they were.
TEST_F(CabrilloImportRealLogsTest, ReplacingLoggedQsosAsksFirst)
{
    auto log = logMadeAt(kCqww, 9, 37, QStringLiteral("ask.ql-binary"));
    ASSERT_TRUE(log);
    const QString text = fileText(QStringLiteral("cqww-cw-300.log"));
    ASSERT_TRUE(importText(*log, text));
    EXPECT_TRUE(profile.alerts().alerts.isEmpty()) << "an empty log is filled without a question";

    // Brings the clock into the contest weekend before a QSO is logged by hand. That QSO makes
    // 301, so the question's two numbers differ and cannot be mixed up unnoticed.
    profile.clock().setNow(QDateTime(QDate(2025, 11, 30), QTime(22, 0), QTimeZone::utc()));
    logQso(*log, QStringLiteral("JA1XYZ"), 15, QStringLiteral("CW"), {}, QStringLiteral("25"));
    settle();
    ASSERT_EQ(log->qsoCount(), 301);
    const QByteArray digest = digestOf(path(QStringLiteral("ask.ql-binary")));
    const QStringList before = recordsOf(*log);

    // Declining is reported as false, the same result as a refused file, though here the alert is
    // a question.
    EXPECT_FALSE(importText(*log, text)); // the first button: "No"
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    const Alert& asked = profile.alerts().alerts.first();
    EXPECT_EQ(asked.messageText, QStringLiteral("Replace the QSOs of this log?"));
    EXPECT_EQ(asked.informativeText, QStringLiteral("This log holds 301 QSOs. Importing the Cabrillo file "
                                                    "replaces them with the file's 300 QSOs."));
    EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Replace")}));
    EXPECT_EQ(recordsOf(*log), before);
    EXPECT_EQ(digestOf(path(QStringLiteral("ask.ql-binary"))), digest);

    // Index 1 is "Replace" in the button list checked above. The answer holds for the next alert
    // only.
    profile.alerts().answerNext(1);
    EXPECT_TRUE(importText(*log, text));
    // 300 and not 601: the file's QSOs take the place of the old ones, including the one logged by
    // hand.
    EXPECT_EQ(log->qsoCount(), 300);
}

// Before logged QSOs are replaced, the question says how many lines of the file would not be
// imported and quotes the first of them with their line numbers.
TEST_F(CabrilloImportRealLogsTest, TheReplaceQuestionQuotesTheLinesTheImportLeavesOut)
{
    // Splitting and joining at the newline leaves the file's own lines as they were, so the
    // inserted ones are the sole difference.
    QStringList lines = fileText(QStringLiteral("cqww-cw-300.log")).split(u'\n');
    // Five lines the import cannot take, at lines 30, 41, 52, 63 and 74 of the file.
    const QStringList bad = {
        QStringLiteral("QSO: 14025 CW 2025-11-29 0100 W3QV"),
        QStringLiteral("QSO: 14025 CW 2025-11-29 01x0 W3QV          599 05     DL1ABC        599 14"),
        QStringLiteral("CALLSIGN: K3ZZ"),
        QStringLiteral("QSO: 14025 CW 2025-11-29 0102 W3QV          599 05     DL^ABC        599 14"),
        QStringLiteral("QSO: 14025 CW 2025-11-29 0103 W3QV          599 05     ") + QString(70, u'K') +
            QStringLiteral(" 599 14"),
    };
    for (qsizetype i = 0; i < bad.size(); ++i)
        lines.insert(29 + 11 * i, bad.at(i));
    const QString text = lines.join(u'\n');

    auto log = logMadeAt(kCqww, 9, 37, QStringLiteral("quote.ql-binary"));
    ASSERT_TRUE(log);
    ASSERT_TRUE(importText(*log, fileText(QStringLiteral("cqww-cw-300.log"))));
    ASSERT_EQ(log->qsoCount(), 300);
    // The first import filled an empty log; the list is cleared so that just the alert of the
    // second one is examined.
    profile.alerts().alerts.clear();
    EXPECT_FALSE(importText(*log, text)); // "No"
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    const Alert& asked = profile.alerts().alerts.first();
    EXPECT_EQ(asked.messageText, QStringLiteral("Replace the QSOs of this log?"));
    // Three lines are quoted and the rest counted: 5 - 3 = 2 more. The number of QSOs stays 300
    // because the bad lines were added to the file and replaced none of its own. The reason in
    // brackets differs by line, and the repeated CALLSIGN also says which value stays.
    EXPECT_EQ(asked.informativeText.toStdString(),
              QStringLiteral("This log holds 300 QSOs. Importing the Cabrillo file replaces them with the "
                             "file's 300 QSOs.\n\n"
                             "5 lines of the file are not imported:\n"
                             "Line 30 (has no call worked): \"QSO: 14025 CW 2025-11-29 0100 W3QV\"\n"
                             "Line 41 (has no valid date and time): \"QSO: 14025 CW 2025-11-29 01x0 W3QV"
                             "          599 05     DL1ABC        599 14\"\n"
                             "Line 52 (repeats CALLSIGN with another value (the first, \"W3QV\", stays)): "
                             "\"CALLSIGN: K3ZZ\"\n"
                             "and 2 more (the status window names each line).")
                  .toStdString());
    EXPECT_EQ(log->qsoCount(), 300);

    // A single refused line is quoted whole; a long one is cut.
    lines = fileText(QStringLiteral("cqww-cw-300.log")).split(u'\n');
    lines.insert(29, bad.last());
    profile.alerts().alerts.clear();
    EXPECT_FALSE(importText(*log, lines.join(u'\n')));
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    // Only the end is compared, as the opening sentences with the two counts are covered above.
    EXPECT_TRUE(profile.alerts().alerts.first().informativeText.endsWith(
        QStringLiteral("\n\n1 line of the file is not imported:\n"
                       "Line 30 (holds a word of more than 64 characters): \"QSO: 14025 CW 2025-11-29 0103 "
                       "W3QV          599 05     KKKKKKKKKKKKKKKKKKKKKKKKK\u2026\"")))
        << profile.alerts().alerts.first().informativeText.toStdString();
}

// Lines the import does not take are refused one by one, each named by its line number in a
// status line of its own; the rest of the file is imported.
TEST_F(CabrilloImportRealLogsTest, RefusedLinesAreNamedOneByOne)
{
    // The one ordinary QSO line. It shows that the refusals further down do not affect lines read
    // before them.
    const QString good = QStringLiteral("QSO: 14025 CW 2025-11-29 0002 W3QV 599 05 DL1ABC 599 14\n");
    const QString text =
        QStringLiteral("START-OF-LOG: 3.0\n"                                             // 1
                       "CONTEST: CQ-WW-CW\n"                                             // 2
                       "CALLSIGN: W3QV\n") +                                             // 3
        good +                                                                           // 4
        QStringLiteral("CALLSIGN: K3QV\n"                                                // 5
                       "CALLSIGN: W3QV\n"                                                // 6 (same value)
                       "QSO: 14026 CW 2025-11-29 0003 W3QV 599 05 G4\x01XY 599 14\n"     // 7
                       "QSO: 14027 CW 2025-11-29 0004 W3QV 599 05 ") +
        QString(65, u'K') + QStringLiteral(" 599 05\n") +                                 // 8
        QStringLiteral("QSO: 14028 CW 2025-11-29 0005 W3QV 599 05 ") + QString(64, u'N') +
        QStringLiteral(" 599 05\n"                                                       // 9 (64: taken)
                       "NAME: Pat Quill\n"                                               // 10
                       "NAME: Pat\tQuill Jr\n"                                           // 11
                       "END-OF-LOG:\n"                                                   // 12
                       "QSO: 21025 CW 2025-11-29 1200 W3QV 599 05 JA1ABC 599 25\n"       // 13
                       "CLUB: After The End\n");                                         // 14
    auto log = logMadeAt(kCqww, 9, 37, QStringLiteral("lines.ql-binary"));
    ASSERT_TRUE(log);
    // The status log is shared by the whole process. It is emptied so that the counts of exactly 1
    // below are not disturbed by messages from earlier imports.
    StatusLog::shared().clear();
    ASSERT_TRUE(importText(*log, text));

    QStringList calls;
    for (const PersistentQso& q : log->persistentQsos())
        calls << q.receivedExchange.call();
    // Of the QSO lines, 4 and 9 survive; 7, 8 and 13 are refused.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("DL1ABC"), QString(64, u'N')}));
    EXPECT_EQ(log->category().sentExchange.call(), QStringLiteral("W3QV"));
    EXPECT_EQ(log->me().name, QStringLiteral("Pat Quill"));
    // The CLUB line stands after END-OF-LOG and must have no effect, although no message is
    // expected for it.
    EXPECT_TRUE(log->me().clubName.isEmpty());

    const QStringList status = statusTexts();
    const QStringList expected = {
        QStringLiteral("Line 5 of the Cabrillo file repeats CALLSIGN with another value (the first, \"W3QV\", "
                       "stays); the line was not read."),
        QStringLiteral("Line 7 of the Cabrillo file holds a control character; its QSO was not imported."),
        QStringLiteral("Line 8 of the Cabrillo file holds a word of more than 64 characters; its QSO was not "
                       "imported."),
        QStringLiteral("Line 11 of the Cabrillo file repeats NAME with another value (the first, \"Pat Quill\", "
                       "stays); the line was not read."),
        QStringLiteral("Line 13 of the Cabrillo file comes after END-OF-LOG; its QSO was not imported."),
    };
    // An exact match counted once: a missing message and a repeated one both fail.
    for (const QString& line : expected)
        EXPECT_EQ(status.count(line), 1) << line.toStdString();
    for (const QString& line : status)
        for (int n : {1, 2, 3, 4, 6, 9, 10, 12, 14})
            EXPECT_FALSE(line.startsWith(QStringLiteral("Line %1 ").arg(n))) << line.toStdString();
}

// Each control character, from either end of both ranges, refuses its line; a character just
// past them is read as part of the call.
TEST_F(CabrilloImportRealLogsTest, EveryControlCharacterRefusesItsLine)
{
    // The first, an inner and the last code of the two ranges 0x00 to 0x1f and 0x7f to 0x9f.
    // 0x0000 must not end the text early, and 0x0085, which Unicode treats as a line end, must not
    // split the line, or the later line numbers would shift.
    const char16_t refused[] = {0x0000, 0x0001, 0x001f, 0x007f, 0x0085, 0x009f};
    QString text = QStringLiteral("START-OF-LOG: 3.0\nCONTEST: CQ-WW-CW\nCALLSIGN: W3QV\n");
    // The counter, padded to four digits, serves as the time: 0001 to 0006. The character sits
    // inside the call, between G4 and XY, where trimming the ends of a word would not remove it.
    for (qsizetype i = 0; i < qsizetype(std::size(refused)); ++i)
        text += QStringLiteral("QSO: 14025 CW 2025-11-29 %1 W3QV 599 05 G4").arg(i + 1, 4, 10, QLatin1Char('0')) +
                QChar(refused[i]) + QStringLiteral("XY 599 14\n");
    // 0x00a1 is the first visible character after the second range; 0x00a0 in between is the
    // no-break space and might be taken as a gap between words.
    text += QStringLiteral("QSO: 14025 CW 2025-11-29 0100 W3QV 599 05 G4") + QChar(0x00a1) +
            QStringLiteral("XY 599 14\nEND-OF-LOG:\n");
    auto log = logMadeAt(kCqww, 9, 37, QStringLiteral("controls.ql-binary"));
    ASSERT_TRUE(log);
    StatusLog::shared().clear();
    ASSERT_TRUE(importText(*log, text));
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->persistentQsos().first().receivedExchange.call(), QStringLiteral("G4") + QChar(0x00a1) + QStringLiteral("XY"));
    const QStringList status = statusTexts();
    for (qsizetype i = 0; i < qsizetype(std::size(refused)); ++i)
        EXPECT_EQ(status.count(QStringLiteral("Line %1 of the Cabrillo file holds a control character; its QSO was "
                                              "not imported.")
                                   .arg(i + 4)),
                  1)
            << int(refused[i]);
}

// The menu's import reads the lines on a worker thread: it returns at once, reports progress,
// and replaces the log only back on the main thread, when the reading is done.
TEST_F(CabrilloImportRealLogsTest, ImportReadsOffTheMainThreadAndReportsProgress)
{
    auto log = logMadeAt(kWpx, 9, 37, QStringLiteral("job.ql-binary"));
    ASSERT_TRUE(log);
    const QString file = dataFile(QStringLiteral("cqwpx-cw-300.log"));
    // start() returns with the job still running. The spies can be connected afterwards because
    // the outcome arrives through the event loop, which does not run again until wait() below.
    CabrilloImportJob* job = CabrilloImportJob::start(*log, file);
    ASSERT_TRUE(job);
    QSignalSpy progress(job, &CabrilloImportJob::progress);
    QSignalSpy finished(job, &CabrilloImportJob::finished);
    EXPECT_EQ(log->qsoCount(), 0) << "nothing changes before the reading is done";
    EXPECT_EQ(CabrilloImportJob::runningFor(*log), job);
    // While a job runs for this log, a second start gives null instead of queueing another import.
    EXPECT_FALSE(CabrilloImportJob::start(*log, file)) << "one import at a time";

    // wait() runs the event loop, which the job needs to come back to the main thread. The minute
    // is an upper limit for slow machines.
    ASSERT_TRUE(finished.wait(60000));
    // The first argument of the signal tells whether the import succeeded.
    EXPECT_TRUE(finished.first().first().toBool());
    ASSERT_FALSE(progress.isEmpty());
    // The arguments are the amount done and the total; the last report must reach the total, so
    // that a progress display ends full.
    const QList<QVariant> last = progress.last();
    EXPECT_EQ(last.at(0).toLongLong(), last.at(1).toLongLong());
    EXPECT_GT(last.at(1).toLongLong(), 300);
    EXPECT_EQ(log->qsoCount(), 300);
    // By the time finished has been received the job is no longer registered, so another import
    // could start.
    EXPECT_EQ(CabrilloImportJob::runningFor(*log), nullptr);
    // The score is worked out after the QSOs are in place, so it needs a further wait.
    settle();
    EXPECT_GT(total(*log), 0u);
}

// A log closed while its import is still reading is left alone by the job.
TEST_F(CabrilloImportRealLogsTest, ALogClosedDuringTheImportIsLeftAlone)
{
    auto log = logMadeAt(kWpx, 9, 37, QStringLiteral("closed.ql-binary"));
    ASSERT_TRUE(log);
    // QPointer turns null when the job object is destroyed; a plain pointer would dangle and could
    // not be checked after the log is gone.
    QPointer<CabrilloImportJob> job =
        CabrilloImportJob::start(*log, dataFile(QStringLiteral("cqwpx-cw-300.log")));
    ASSERT_TRUE(job);
    // The event loop has not run since start(), so the log closes before the job could deliver
    // anything to it.
    log.reset();
    EXPECT_TRUE(job.isNull()) << "the job goes with its log";
    // The reading on the worker thread may go on after the job object is gone. Waiting for the
    // pool, and then letting posted events run, brings any late delivery into this test, where
    // touching the closed log would show.
    QThreadPool::globalInstance()->waitForDone();
    settle();
}

} // namespace
