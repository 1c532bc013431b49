/*
 * Runs the three report commands of the File menu in a started program and checks the files they
 * leave on disk. The fixture starts the controller, connects the components and the placeholder
 * log commands, and replaces the URL opener with one that records addresses. The test creates a
 * log through New Log, types two calls into its window, then triggers each command with a path
 * queued for the next file panel. The path must be queued before the trigger, because the panel is
 * answered while the command runs.
 */
#include <gtest/gtest.h>

#include "platform/FolderChoice.h"

#include "contest/kit/KitChecks.h"
#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "entry/LogDocumentController.h"
#include "ui/MenuRouter.h"
#include "ui/log/LogPlaceholderWindow.h"
#include "LogTestSupport.h"

namespace {

// The report commands as the running program has them: on the File menu, over the current log,
// with the file panels answered by the recorder and the browser replaced by a recording opener.
class LogReportCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        ProgramComponents::connectAll();
        app->awakeFromNib();
        LogWindowProgram::installPlaceholderCommands();
        AppController::setUrlOpener([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // The opener goes first because its lambda holds a pointer to this fixture. The log is closed
    // while the controller still exists, and only then is the shared controller reset.
    void TearDown() override
    {
        AppController::setUrlOpener({});
        LogDocumentController::shared().closeCurrentLog();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
    }
    // A missing menu item fails here, but ASSERT returns only from this helper, so the calling
    // test goes on to its own checks.
    void trigger(const QString& title)
    {
        QAction* a = app->menuRouter().action(QStringLiteral("File"), title);
        ASSERT_TRUE(a) << title.toStdString();
        a->trigger();
        LogFixtureBase::settle();
    }
    void logCall(const QString& call)
    {
        auto* window = qobject_cast<LogPlaceholderWindow*>(LogDocumentController::shared().currentWindow());
        ASSERT_TRUE(window);
        QTest::keyClicks(window->callField(), call);
        QAction* a = app->menuRouter().action(QStringLiteral("Edit"), QStringLiteral("Log QSO"));
        ASSERT_TRUE(a);
        a->trigger();
        // A minute passes between calls, so the two QSOs get different times.
        profile.clock().advance(60);
    }
    QString read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TestProfile profile;
    ContestKit::KitCountries countries{ContestKit::KitCountries::sharedCtyPath()};
    QTemporaryDir dir;
    AppController* app = nullptr;
    QList<QUrl> opened;
};

TEST_F(LogReportCommandsTest, TheThreeReportCommandsWriteTheirFiles)
{
    profile.clock().setNow(QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC));
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("W3HQ"));
    profile.alerts().answerNextFile(dir.filePath(QStringLiteral("field day")));
    trigger(QStringLiteral("New Log"));
    Log* log = LogDocumentController::shared().currentLog();
    ASSERT_TRUE(log);
    logCall(QStringLiteral("k1abc"));
    logCall(QStringLiteral("n2xyz"));
    ASSERT_EQ(log->qsoCount(), 2);

    struct Command {
        QString title, file, expected;
        bool opens;
    };
    const QList<Command> commands = {
        {QStringLiteral("Statistics Report…"), QStringLiteral("stats.html"), QStringLiteral("Call Sign Statistics"), true},
        {QStringLiteral("QSO Points Breakdown…"), QStringLiteral("points.html"),
         QStringLiteral("QSO Points Breakdown</title>"), true},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.title.toStdString());
        opened.clear();
        const QString path = dir.filePath(c.file);
        profile.alerts().answerNextFile(path);
        trigger(c.title);
        EXPECT_EQ(profile.alerts().fileChoices.last().kind, FileChoice::Kind::Save);
        EXPECT_TRUE(read(path).contains(c.expected)) << read(path).toStdString();
        // A list with exactly this address also shows that the command opened its file once and
        // nothing else.
        EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    }

    opened.clear();
    QDir(dir.path()).mkdir(QStringLiteral("bands"));
    const QString folder = dir.filePath(QStringLiteral("bands"));
    profile.alerts().answerNextFile(folder);
    trigger(QStringLiteral("Per-Band Log Files…"));
    EXPECT_TRUE(FolderChoice::isFolderChoice(profile.alerts().fileChoices.last()));
    const QStringList files = QDir(folder).entryList(QDir::Files);
    // Both calls were logged without a change of band, so one band has QSOs and one file is
    // expected. Its name starts with the log's base name and a space.
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().startsWith(QStringLiteral("field day ")));
    // The call was typed as "n2xyz"; the file must hold it in capitals.
    EXPECT_TRUE(read(QDir(folder).filePath(files.first())).contains(QStringLiteral("N2XYZ")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(profile.alerts().errors.isEmpty());
}

} // namespace
