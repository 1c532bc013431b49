// The partial-call database and check inside the running program: start-up load and version
// line, the download command, call validation, and an entry line's call change reaching its pane.
#include "app/AppTestFixture.h"

#include <QAction>
#include <QFile>
#include <QTest>

#include "ui/MenuRouter.h"
#include "app/ProgramComponents.h"
#include "contest/CallCheck.h"
#include "ui/entry/EntryLinesPane.h"
#include "entry/EntryServices.h"
#include "entry/PartialCheckController.h"
#include "app/wiring/PartialCheckProgram.h"
#include "ui/entry/PartialMatchesPane.h"
#include "entry/Partials.h"
#include "entry/QsoEntryController.h"
#include "ui/entry/QsoEntryLineView.h"
#include "log/Log.h"
#include "ui/log/LogWindow.h"
#include "model/Countries.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include <QTemporaryDir>
#include "support/Positions.h"

namespace {

// Runs against the whole started program. A test puts its database file in the support folder
// before launch(), because the file is loaded during start-up.
class PartialsInProgram : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // Partials and the entry services are shared by the process, so state from earlier tests
        // is dropped once the base fixture is ready and before anything is launched.
        Partials::resetForTesting();
        EntryServices::shared().reset();
    }
    void TearDown() override
    {
        // A test can be skipped before launch(), so there may be no controller to wait for. Where
        // there is one, its check must end before the services it belongs with are reset.
        if (PartialCheckProgram::controller())
            PartialCheckProgram::controller()->waitForIdle();
        EntryServices::shared().reset();
        Partials::resetForTesting();
        AppTest::TearDown();
    }
    void launch()
    {
        // The components have to be connected first, otherwise they would miss the start-up steps
        // that follow. The drain lets work queued by the launch finish.
        ProgramComponents::connectAll();
        app->awakeFromNib();
        app->applicationDidFinishLaunching();
        drain();
    }
};

TEST_F(PartialsInProgram, LaunchLoadsTheDatabaseNamesItsReleaseAndOffersTheDownload)
{
    const QString master = TestProfile::sharedDataPath("MASTER.SCP");
    if (master.isEmpty())
        GTEST_SKIP() << "MASTER.SCP is not in the shared data folder";
    // QFile::copy does not overwrite, so this also fails if a database is already in the folder.
    ASSERT_TRUE(QFile::copy(master, profile->supportFolder() + "/" + Partials::databaseFileName()));
    launch();
    drain();
    EXPECT_TRUE(StatusLog::shared().text().contains("SCP database version: 2022.06.03.00"));
    ASSERT_TRUE(Partials::scpCallsSet());
    EXPECT_NE(app->menuRouter().action("File", PartialCheckProgram::downloadCommandTitle()), nullptr);
}

TEST_F(PartialsInProgram, TypingInTheRunLineFillsItsPane)
{
    QFile f(profile->supportFolder() + "/" + Partials::databaseFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The release line supplies the version reported in the status log. 11111 is listed because it
    // passes as a valid call only through the database.
    f.write("# Release 2024.01.01.00\nK1AR\nK1ABC\nW1AW\n11111\n");
    f.close();
    launch();
    EXPECT_TRUE(StatusLog::shared().text().contains("SCP database version: 2024.01.01.00"));
    PartialCheckController* check = PartialCheckProgram::controller();
    ASSERT_NE(check, nullptr);

    // Call validation consults the database only while it is in use.
    EXPECT_TRUE(CallCheck::isValidCall("11111"));
    // The setting takes effect at the next validation, without a restart. It is turned off again
    // below because the new log is empty and the pane depends on the database.
    UserDefaults::standard().setBool("DoNotUseSCPDatabase", true);
    EXPECT_FALSE(CallCheck::isValidCall("11111"));
    UserDefaults::standard().setBool("DoNotUseSCPDatabase", false);

    QTemporaryDir dir;
    LogEnvironment env;
    env.window = std::make_shared<LogWindowHooks>();
    env.peers = std::make_shared<LogPeers>();
    QLError error;
    LogSession log = Log::createNew(dir.filePath("partials.ql-binary"), "General Logging", env, &error);
    ASSERT_TRUE(log) << error.recoverySuggestion.toStdString();
    // The log's window shows the run line's pane right under the line.
    MenuRouter menus;
    LogWindow window(positionOf(log), menus);
    QsoEntryTextField* field = window.entryLines()->runLine()->field(0);
    field->setFocus();
    // Typed in lower case on purpose: the match against K1AR must ignore case.
    QTest::keyClicks(field, "k1a");
    check->waitForIdle();
    drain();
    drain();
    const QString text = check->pane(0).plainText();
    EXPECT_TRUE(text.contains("K1AR") && text.contains("K1ABC")) << text.toStdString();
    // (the plain text of a text view shows no-break spaces as blanks)
    EXPECT_EQ(window.entryLines()->runMatches()->toPlainText(), QString(text).replace(QChar(0x00a0), u' '));
    QsoEntryController* run = positionOf(log)->entryControllerForRun();

    UserDefaults::standard().setBool("UseFuzzyCallMatching", true);
    // Goes straight to the controller's handler, past the text field, and the new fuzzy setting
    // must already apply to this change.
    run->callFieldTextDidChange("K1AB");
    check->waitForIdle();
    drain();
    drain();
    EXPECT_EQ(check->pane(0).cells.size(), 8); // the fuzzy pane always has eight places
}

} // namespace
