/*
 * Drives the export and import commands through the real menu actions and checks the files they
 * write and the log they leave behind. The fixture wires up the application, answers file panels
 * and alerts from a test profile and types calls into the log window. The one test works as a
 * chain: two QSOs are logged, exported in four forms, and the Cabrillo output is altered and read
 * back in. The import runs as a job that needs the event loop, so that step is triggered by hand
 * and watched while it is still under way.
 */
#include <gtest/gtest.h>

#include "contest/kit/KitChecks.h"
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>

#include "app/wiring/LogWindowProgram.h"
#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "log/CabrilloImportJob.h"
#include "entry/LogDocumentController.h"
#include "ui/log/LogPlaceholderWindow.h"
#include "LogTestSupport.h"

namespace {

// The running program's wiring: the commands act on the current log through the File menu.
class LogExportCommandsTest : public ::testing::Test {
protected:
    // The order matters: hooks left by an earlier test are cleared before the shared controller is
    // fetched, and the components are connected before awakeFromNib() runs. The empty terminator
    // keeps a quit request from ending the test process.
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        ProgramComponents::connectAll();
        app->awakeFromNib();
        LogWindowProgram::installPlaceholderCommands();
    }
    // The log is closed while the controller and its hooks still exist; after that the shared
    // instance is reset for the next test.
    void TearDown() override
    {
        LogDocumentController::shared().closeCurrentLog();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
    }
    // Finds the action by menu and title, so the title must match to the letter, the ellipsis
    // character included. It runs the event loop after triggering, which is why the import below
    // does not use it.
    void trigger(const QString& title)
    {
        QAction* a = app->menuRouter().action(QStringLiteral("File"), title);
        ASSERT_TRUE(a) << title.toStdString();
        a->trigger();
        LogFixtureBase::settle();
    }
    // Types into the call field of the current log's window and logs through the Edit menu. The
    // calls are typed in lower case and expected in capitals in the exports, so the path through
    // the entry line is tested too.
    void logCall(const QString& call)
    {
        auto* window = qobject_cast<LogPlaceholderWindow*>(LogDocumentController::shared().currentWindow());
        ASSERT_TRUE(window);
        QTest::keyClicks(window->callField(), call);
        QAction* a = app->menuRouter().action(QStringLiteral("Edit"), QStringLiteral("Log QSO"));
        ASSERT_TRUE(a);
        a->trigger();
        profile.clock().advance(60);
    }
    // Gives an empty string when the file cannot be opened, so a missing export fails the content
    // check instead of stopping the test.
    QString read(const QString& name)
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TestProfile profile;
    // General logging counts every country: its rules place each QSO through the real country file.
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    QTemporaryDir dir;
    AppController* app = nullptr;
};

TEST_F(LogExportCommandsTest, ExportsAndImportActOnTheCurrentLog)
{
    // A fixed time makes the logged QSO times the same on each run.
    profile.clock().setNow(QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC));
    // Without a log the commands only say so.
    trigger(QStringLiteral("Export Cabrillo…"));
    EXPECT_TRUE(profile.alerts().fileChoices.isEmpty());

    // The Cabrillo file needs the station's own call.
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W3HQ"));
    // The answer is queued before the command, because the file panel is answered while the
    // command runs. The name "field day" comes back later as the name proposed for exports and
    // import.
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("field day")));
    trigger(QStringLiteral("New Log"));
    Log* log = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(log);
    logCall(QStringLiteral("k1abc"));
    logCall(QStringLiteral("n2xyz"));
    ASSERT_EQ(log->qsoCount(), 2);

    // The expected text is a fragment that marks the format. In ADIF the 5 is the length of N2XYZ;
    // the CSV entry checks the end of a line, and the table entry checks the header together with
    // the start of the first row.
    struct Export {
        QString title, file, suffix, expected;
    };
    const QList<Export> exports = {
        {"Export Cabrillo…", "out.cbr", "cbr", "K1ABC"},
        {"Export ADIF…", "out.adi", "adi", "<CALL:5>N2XYZ "},
        {"Export CSV…", "out.csv", "csv", ",Index\n"},
        {"Export Multipliers Table…", "mults.csv", "csv", "Hour, 160m, 80m, 40m, 20m, 15m, 10m\n01,"},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.title.toStdString());
        profile.alerts().answerNextFile(dir.filePath(e.file));
        trigger(e.title);
        const FileChoice choice = profile.alerts().fileChoices.last();
        EXPECT_EQ(choice.kind, FileChoice::Kind::Save);
        EXPECT_EQ(choice.proposedName, QStringLiteral("field day"));
        EXPECT_EQ(choice.allowedSuffixes, QStringList{e.suffix});
        EXPECT_TRUE(read(e.file).contains(e.expected)) << read(e.file).toStdString();
    }
    EXPECT_TRUE(profile.alerts().errors.isEmpty());

    // Import: the same QSO twice; the rescore after the import finds the dupe, and the log is saved.
    QString text = read(QStringLiteral("out.cbr"));
    const qsizetype qso = text.indexOf(QStringLiteral("QSO: "));
    // Greater than zero means that a QSO line was found and that header lines stand before it.
    ASSERT_GT(qso, 0);
    // The + 1 takes the line break along, so inserting the copy at the same place gives two
    // complete lines. The two logged QSOs thus become three in the import file.
    const QString line = text.mid(qso, text.indexOf(u'\n', qso) - qso + 1);
    text.insert(qso, line);
    QFile in(dir.filePath(QStringLiteral("in.cbr")));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(text.toUtf8());
    // Closing flushes the text to disk before the import reads it.
    in.close();
    // Attached after the exports, so saves made earlier are not counted.
    QSignalSpy saved(log, &Log::documentSaved);
    profile.alerts().answerNextFile(in.fileName());
    profile.alerts().answerAlways(QStringLiteral("Replace the QSOs of this log?"), 1);
    // Triggered without running the event loop: the import finishes only through it.
    QAction* import = app->menuRouter().action(QStringLiteral("File"), QStringLiteral("Import Cabrillo…"));
    ASSERT_TRUE(import);
    import->trigger();
    const FileChoice choice = profile.alerts().fileChoices.last();
    EXPECT_EQ(choice.kind, FileChoice::Kind::Open);
    EXPECT_EQ(choice.proposedName, QStringLiteral("field day"));
    EXPECT_EQ(choice.allowedSuffixes, (QStringList{"LOG", "log", "cbr"}));
    // The lines are read off the main thread while a progress window waits to show.
    CabrilloImportJob* job = CabrilloImportJob::runningFor(*log);
    ASSERT_TRUE(job);
    // Counts by type and title, adding one for a matching window and nothing for others, so other
    // top-level windows do not disturb the result.
    const auto progressWindows = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QProgressDialog*>(w) && w->windowTitle() == u"Import Cabrillo";
        return n;
    };
    EXPECT_EQ(progressWindows(), 1);
    // The spy is in place before wait() lets the loop run, so the signal cannot slip by. The wait
    // is limited to 60 seconds.
    QSignalSpy finished(job, &CabrilloImportJob::finished);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(finished.first().first().toBool());
    LogFixtureBase::settle();
    // Qt holds back objects marked with deleteLater() until their deferred delete event is
    // handled. Sending those events here removes the progress window before it is counted again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(progressWindows(), 0);
    ASSERT_EQ(profile.alerts().alerts.size(), 1);
    EXPECT_EQ(profile.alerts().alerts.first().messageText, QStringLiteral("Replace the QSOs of this log?"));
    // Three and not five: the imported QSOs replaced the two that were there. The first copy of
    // the doubled line stays a normal QSO and the second becomes the dupe.
    ASSERT_EQ(log->qsoCount(), 3);
    EXPECT_FALSE(log->persistentQsos().at(0).isDuplicateQso());
    EXPECT_TRUE(log->persistentQsos().at(1).isDuplicateQso());
    EXPECT_GE(saved.count(), 1);
}

} // namespace
