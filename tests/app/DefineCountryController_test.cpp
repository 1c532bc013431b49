// The country database inside the running program: start-up load, version line, the message
// when no country file is installed, the update command against a loopback server, and the
// alias editor window.
#include "AppTestFixture.h"

#include "ui/ApplicationWindow.h"
#include "ui/application/CountryAliasEditorWindow.h"
#include "ui/application/DefineCountryController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramComponents.h"
#include "model/Bands.h"
#include "model/Countries.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "support/LoopbackHttpServer.h"

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Four countries under a release line. The tests look for that release as the version in the
// status lines, and for these codes in the alias editor. The bytes are also compared with the file
// on disk after a failed update.
const char kFixture[] = "# RELEASE 2024.11.01\n"
                        "United States: 05: 08: NA: 37.53: 91.67: 5.0: K:\n    K,W,N;\n"
                        "Canada: 05: 09: NA: 44.35: 78.75: 5.0: VE:\n    VE,VA;\n"
                        "Fed. Rep. of Germany: 14: 28: EU: 51.0: -10.0: -1.0: DL:\n    DL;\n"
                        "Alpha Land: 14: 27: EU: 50.0: -10.0: -1.0: *al:\n    AL;\n";

// A file that cannot be opened reads as empty, so a missing file shows up as a failed comparison
// in the test that called this.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text must lie within one status line; a phrase split over two lines is not found.
bool statusHas(const QString& text)
{
    // Pending events run first, so that a line logged from a queued call is seen as well.
    QCoreApplication::processEvents();
    for (const QString& line : StatusLog::shared().lines())
        if (line.contains(text))
            return true;
    return false;
}

class CountriesInProgram : public AppTest {
protected:
    // Runs the start-up steps in order, with the components connected before the controller's own
    // start-up calls. A test that needs an installed country file must write it before this,
    // because the version is checked right afterwards.
    void launch()
    {
        ProgramComponents::connectAll();
        app->awakeFromNib();
        app->applicationDidFinishLaunching();
        drain();
    }
    // A fresh start-up over the same application folder.
    void restart()
    {
        // The old controller and its hooks go before launch() connects everything again. The log
        // is emptied so that later statusHas() checks see only lines from the new start.
        // Controller and window pointers taken before a restart must be fetched again.
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        StatusLog::shared().clear();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        launch();
    }
    QString countryFile() const { return profile->supportFolder() + "/Countries.text"; }
};
} // namespace

TEST_F(CountriesInProgram, StartsWithoutCountryFileThenDownloadsOne)
{
    const QString cty = TestProfile::sharedDataPath("cty.dat");
    launch();
    EXPECT_FALSE(Countries::sharedCountries().hasCountryFile());
    EXPECT_TRUE(statusHas("Countries database version: no database loaded"));
    EXPECT_TRUE(statusHas("No country file is installed"));
    EXPECT_TRUE(statusHas("Update Countries Database"));
    // Without a network: where to put which file, under the program's name or the public one.
    EXPECT_TRUE(statusHas("named Countries.text or cty.dat in " + profile->supportFolder()));
    EXPECT_TRUE(statusHas("No partial-call file is installed"));
    EXPECT_TRUE(statusHas("named SuperCheckPartials.text or MASTER.SCP in " + profile->supportFolder()));
    // With no database even W1AW has no country; the same lookup gives K once the file is
    // installed.
    EXPECT_FALSE(Countries::sharedCountries().infoForCall("W1AW", kCqList));
    // The checks above need no data file, so they still run where the rest is skipped.
    if (cty.isEmpty())
        GTEST_SKIP() << "cty.dat is not present beside the project";

    LoopbackHttpServer server;
    ASSERT_TRUE(server.isListening());
    QFile f(cty);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The added first line sets the version the test expects, whatever release the copied file
    // carries.
    const QByteArray body = "# RELEASE 2099.01.02\r\n" + f.readAll();
    server.enqueue(200, body);
    // Must be set before the command is triggered, so that the request goes to the loopback
    // server.
    UserDefaults::standard().setString(Countries::downloadURLKey(),
                                       server.url("/cty/cty_wt_mod.dat").toString());
    int reloads = 0;
    QObject::connect(&Countries::sharedCountries(), &Countries::databaseReloaded, app, [&] { ++reloads; });
    QAction* update = app->menuRouter().action("File", DefineCountryController::downloadCommandTitle());
    ASSERT_NE(update, nullptr);
    update->trigger();
    QDeadlineTimer deadline(20000);
    // The download finishes through the event loop, so events must keep running here. The deadline
    // ends the wait if no reload comes, and the next assertion then fails with a count of 0.
    while (reloads == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(reloads, 1);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].path, "/cty/cty_wt_mod.dat");
    // The file is installed byte for byte, line endings included.
    EXPECT_EQ(readAll(countryFile()), body);
    EXPECT_TRUE(statusHas("Downloaded and installed Countries database version 2099.01.02"));

    // A new start shows that the database comes from the installed file and not from what the
    // download left in memory.
    restart();
    EXPECT_TRUE(Countries::sharedCountries().hasCountryFile());
    EXPECT_TRUE(statusHas("Countries database version: 2099.01.02"));
    EXPECT_FALSE(statusHas("No country file is installed"));
    EXPECT_EQ(Countries::sharedCountries().infoForCall("W1AW", kCqList)->code, "K");
}

TEST_F(CountriesInProgram, FailedUpdateKeepsTheInstalledFile)
{
    QFile out(countryFile());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kFixture);
    out.close();
    launch();
    ASSERT_TRUE(Countries::sharedCountries().hasCountryFile());
    EXPECT_TRUE(statusHas("Countries database version: 2024.11.01"));

    LoopbackHttpServer server;
    server.enqueue(404, "<html>Not found</html>", "text/html");
    UserDefaults::standard().setString(Countries::downloadURLKey(),
                                       server.url("/cty/cty_wt_mod.dat").toString());
    app->menuRouter().action("File", DefineCountryController::downloadCommandTitle())->trigger();
    QDeadlineTimer deadline(20000);
    // The error alert marks the end of the failed download; only then do the checks on the file
    // and the version mean anything.
    while (profile->alerts().errors.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(profile->alerts().errors.size(), 1);
    // Both copies must survive: the file on disk and the database already loaded.
    EXPECT_EQ(readAll(countryFile()), QByteArray(kFixture));
    EXPECT_EQ(Countries::sharedCountries().ctyVersion(), "2024.11.01");
    EXPECT_FALSE(statusHas("Downloaded and installed"));
}

TEST_F(CountriesInProgram, AliasEditorListsCodesAndSavesOnEveryChange)
{
    QFile out(countryFile());
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kFixture);
    out.close();
    launch();
    app->menuRouter().action("Window", "Country Alias Editor")->trigger();
    auto* editor = qobject_cast<DefineCountryController*>(
        app->toolWindow(AppController::ToolWindow::CountryAliasEditor));
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isWindowVisible());
    CountryAliasEditorWindow* w = editor->editorWindow();
    QStringList codes;
    for (int i = 0; i < w->codePopUp()->count(); ++i)
        codes << w->codePopUp()->itemText(i);
    // The order ignores case, since a plain byte order would put "al" last. The star before it in
    // the file is not shown.
    EXPECT_EQ(codes, (QStringList{"al", "DL", "K", "VE"}));
    // K is preselected although it is third in the list.
    EXPECT_EQ(w->codePopUp()->currentText(), "K");

    const QString aliasFile = profile->supportFolder() + "/countryAliasesV3";
    // Typed in lower case; the table must show it in capitals.
    w->callField()->setText("n2qxz");
    w->codePopUp()->setCurrentText("DL");
    w->addButton()->click();
    ASSERT_EQ(w->aliasTable()->rowCount(), 1);
    EXPECT_EQ(w->aliasTable()->item(0, 0)->text(), "N2QXZ");
    EXPECT_EQ(w->aliasTable()->item(0, 1)->text(), "DL");
    // The alias file exists right after the click, with no separate save step.
    EXPECT_TRUE(QFile::exists(aliasFile));
    // The alias also covers the call with /P added. Without it the prefix N would give K.
    EXPECT_EQ(Countries::sharedCountries().infoForCall("N2QXZ/P", kDxccList)->code, "DL");

    restart();
    EXPECT_EQ(Countries::sharedCountries().infoForCall("N2QXZ", kCqList)->code, "DL");
    auto* again = qobject_cast<DefineCountryController*>(
        app->toolWindow(AppController::ToolWindow::CountryAliasEditor));
    ASSERT_NE(again, nullptr);
    CountryAliasEditorWindow* w2 = again->editorWindow();
    ASSERT_EQ(w2->aliasTable()->rowCount(), 1);
    w2->aliasTable()->selectRow(0);
    w2->removeButton()->click();
    EXPECT_EQ(w2->aliasTable()->rowCount(), 0);
    // Only another start shows that the removal reached the disk too; the call then falls back to
    // its prefix, N for K.
    restart();
    EXPECT_TRUE(Countries::sharedCountries().infoForAliasCallDict().isEmpty());
    EXPECT_EQ(Countries::sharedCountries().infoForCall("N2QXZ", kCqList)->code, "K");
}

TEST_F(CountriesInProgram, PhoneBandEdgeCommandsReachTheBandTable)
{
    // The band table is shared by the whole process, so it is reset before the default edge is
    // checked.
    Bands::reinitializeForTesting();
    launch();
    const QString exported = profile->root() + "/exported.txt";
    // The answer is queued before the command that asks for a file name.
    profile->alerts().answerNextFile(exported);
    app->exportPhoneBandEdgesFile();
    const QList<QByteArray> lines = readAll(exported).split('\n');
    // Guards the index below, which expects the 20 m band on the seventh line.
    ASSERT_GE(lines.size(), 21);
    EXPECT_EQ(lines[6], "20m : 14150000");

    const QString edges = profile->root() + "/edges.txt";
    QFile f(edges);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("20m : 14100000\n");
    f.close();
    profile->alerts().answerNextFile(edges);
    app->importPhoneBandEdgesFile();
    EXPECT_EQ(Bands::phoneBandEdgeForBand(20), 14100000u);
    EXPECT_TRUE(QFile::exists(profile->supportFolder() + "/PhoneBandLowerEdgeFrequencies.txt"));
    Bands::reinitializeForTesting(); // a restart reads the imported copy
    EXPECT_EQ(Bands::phoneBandEdgeForBand(20), 14100000u);
    // The copy is removed before the last reset; in the other order the table would read 14100000
    // again and carry it into later tests.
    QFile::remove(profile->supportFolder() + "/PhoneBandLowerEdgeFrequencies.txt");
    Bands::reinitializeForTesting();
}
