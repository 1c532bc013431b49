#include "AppTestFixture.h"
#include "app/ProgramComponents.h"
#include "app/ProgramRegistry.h"

#include "ui/application/GettingStartedWindowController.h"
#include "ui/application/StatusMessagesToolController.h"
#include "messages/MorseKeyerController.h"
#include "net/DXClusterController.h"
#include "net/QuorvelNetController.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "station/AmplifierController.h"
#include "station/QLAntennaController.h"
#include "station/RotatorController.h"
#include "ui/station/XK24KeyPadWindowController.h"
#include "station/YXAntennaController.h"
#include "station/YcccSo2rController.h"

#include <QFile>
#include <QRegularExpression>
#include <thread>

namespace {
// Records every device-list call as "<name>.<operation>".
class RecordingDevice : public ExternalDevice {
public:
    RecordingDevice(QString name, QStringList& calls) : m_name(std::move(name)), m_calls(calls) {}
    void sleep() override { m_calls << m_name + ".sleep"; }
    void awake() override { m_calls << m_name + ".awake"; }
    void quit() override { m_calls << m_name + ".quit"; }
    void reenable() override { m_calls << m_name + ".reenable"; }
    void reopenWindow() override { m_calls << m_name + ".reopenWindow"; }

private:
    QString m_name;
    QStringList& m_calls;
};

QStringList stripStamps(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        out << l.mid(21); // "yyyy-MM-dd HH:mm:ssZ "
    return out;
}
} // namespace

TEST_F(AppTest, SharedInstanceIsOneObject)
{
    EXPECT_EQ(AppController::sharedInstance(), app);
    AppController* fromThread = nullptr;
    std::thread t([&] { fromThread = AppController::sharedInstance(); });
    t.join();
    EXPECT_EQ(fromThread, app);
    EXPECT_FALSE(app->applicationShouldOpenUntitledFile());
}

TEST_F(AppTest, LaunchRunsItsStepsInOrder)
{
    QStringList hooked;
    for (ProgramPoint point :
         {ProgramPoint::MyCallDidChange, ProgramPoint::EmitVersionInformation, ProgramPoint::SharedContestInformation})
        ProgramRegistry::shared().at(point, [&hooked, point](const QVariantMap&) { hooked << programPointName(point); });
    app->applicationDidFinishLaunching();
    const QStringList expected{"sharedPartials",
                               "setupPreferences",
                               "possiblyChangeShortcuts",
                               "myCallDidChange",
                               "externalDevices",
                               "configureSerialPorts",
                               "updateMenuItemTitles",
                               "observeOperatingMode",
                               "speechSynthesizer",
                               "emitVersionInformation",
                               "observeSleepAndWake",
                               "reenableDevices",
                               "possiblyStartLocationManager",
                               "scheduleSelectDefaultAntennas",
                               "addObservers",
                               "establishSerialPortObservers",
                               "postScoreTimer",
                               "possiblyInstantiateVoiceKeyer",
                               "gettingStarted",
                               "sharedContestInformation",
                               "scheduleMakeCurrentLogKey"};
    EXPECT_EQ(app->trace(), expected);
    EXPECT_EQ(hooked, (QStringList{"myCallDidChange", "emitVersionInformation", "sharedContestInformation"}));
    // Launching twice does nothing more.
    app->applicationDidFinishLaunching();
    EXPECT_EQ(app->trace().size(), expected.size());
}

TEST_F(AppTest, DeviceListHoldsTheNineControllersInOrder)
{
    ProgramComponents::registerDevices();
    app->applicationDidFinishLaunching();
    const QList<ExternalDevice*> expected{RadioController::sharedInstance(),
                                          AmplifierController::sharedInstance(),
                                          QLAntennaController::sharedInstance(),
                                          DXClusterController::sharedInstance(),
                                          QuorvelNetController::sharedInstance(),
                                          MorseKeyerController::sharedInstance(),
                                          RotatorController::sharedInstance(),
                                          XK24KeyPadWindowController::sharedInstance(),
                                          YcccSo2rController::sharedInstance()};
    EXPECT_EQ(app->externalDevices(), expected);
}

TEST_F(AppTest, EveryDeviceOperationWalksTheListInOrder)
{
    QStringList calls;
    std::vector<std::unique_ptr<RecordingDevice>> devices;
    QList<ExternalDevice*> list;
    for (const char* name : {"A", "B", "C"}) {
        devices.push_back(std::make_unique<RecordingDevice>(name, calls));
        list << devices.back().get();
    }
    app->setExternalDevicesForTesting(list);
    struct Case {
        std::function<void()> run;
        const char* op;
    };
    const std::vector<Case> cases{
        {[&] { app->willSleep(); }, "sleep"},
        {[&] { app->didWake(); }, "awake"},
        {[&] { app->p_externalDevicesReenable(); }, "reenable"},
        {[&] { app->p_externalDevicesReopenWindow(); }, "reopenWindow"},
        {[&] { app->p_externalDevicesQuit(); }, "quit"},
    };
    for (const Case& c : cases) {
        calls.clear();
        c.run();
        EXPECT_EQ(calls, (QStringList{QString("A.") + c.op, QString("B.") + c.op, QString("C.") + c.op}));
    }
}

TEST_F(AppTest, SleepAndWakeAreLoggedWithoutShowingTheWindowAndReachTheNetwork)
{
    QStringList net;
    ProgramRegistry::shared().at(ProgramPoint::Sleep, [&](const QVariantMap&) { net << "sleep"; });
    ProgramRegistry::shared().at(ProgramPoint::Wake, [&](const QVariantMap&) { net << "awake"; });
    app->willSleep();
    app->didWake();
    drain();
    EXPECT_EQ(stripStamps(StatusLog::shared().lines()), (QStringList{"About to sleep", "Waking from sleep"}));
    EXPECT_FALSE(app->statusMessagesToolController()->isWindowVisible());
    EXPECT_EQ(net, (QStringList{"sleep", "awake"}));
}

TEST_F(AppTest, VersionLinesAreStampedInUtcAndShowTheWindow)
{
    profile->clock().setNow(QDateTime(QDate(2025, 11, 29), QTime(23, 59, 58), Qt::UTC));
    AppController::setVersionSource("Countries", [] { return QStringLiteral("VER20251101"); });
    app->applicationDidFinishLaunching();
    drain();
    const QStringList lines = StatusLog::shared().lines();
    ASSERT_EQ(lines.size(), 4);
    const QString stamp = "2025-11-29 23:59:58Z ";
    EXPECT_EQ(lines[0], stamp + "Launched QuorvelLogger " + AppController::quorvelLoggerVersion());
    EXPECT_EQ(lines[1], stamp + "Countries database version: VER20251101");
    EXPECT_EQ(lines[2], stamp + "SCP database version: no database loaded");
    EXPECT_EQ(lines[3], stamp + "RSGB Clubs database version: no database loaded");
    EXPECT_TRUE(app->statusMessagesToolController()->isWindowVisible());
}

TEST_F(AppTest, VersionLinesStayHiddenWhenAskedAndSayWhenScpIsSwitchedOff)
{
    UserDefaults::standard().setBool("ShowStatusMessagesAtStartup", false);
    UserDefaults::standard().setBool("DoNotUseSCPDatabase", true);
    AppController::setVersionSource("SCP", [] { return QStringLiteral("never asked"); });
    app->applicationDidFinishLaunching();
    drain();
    EXPECT_FALSE(app->statusMessagesToolController()->isWindowVisible());
    EXPECT_TRUE(
        StatusLog::shared().lines().at(2).endsWith("SCP database version: not in use (switched off in the "
                                                   "preferences)"));
}

TEST_F(AppTest, InformUserShowsTheWindowOnlyWhenAsked)
{
    app->informUser("quiet", false);
    drain();
    EXPECT_FALSE(app->statusMessagesToolController()->isWindowVisible());
    app->informUser("loud", true);
    drain();
    EXPECT_TRUE(app->statusMessagesToolController()->isWindowVisible());
    EXPECT_EQ(stripStamps(StatusLog::shared().lines()), (QStringList{"quiet", "loud"}));
}

TEST_F(AppTest, LinesFromAWorkerThreadArriveInOrder)
{
    std::thread worker([this] {
        for (int i = 0; i < 200; ++i)
            app->informUser(QString("line %1").arg(i), false);
    });
    worker.join();
    drain();
    const QStringList lines = stripStamps(StatusLog::shared().lines());
    ASSERT_EQ(lines.size(), 200);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(lines[i], QString("line %1").arg(i));
}

TEST_F(AppTest, NotifyUserOfErrorRunsTheAlertOnTheMainThread)
{
    const QLError error = QLError::make("Invalid QSO:", "Empty value");
    app->notifyUserOfError(error, false);
    ASSERT_EQ(profile->alerts().errors.size(), 1);
    std::thread worker([&] { app->notifyUserOfError(QLError::make("Second", "from a worker"), false); });
    worker.join();
    EXPECT_EQ(profile->alerts().errors.size(), 1); // queued, not yet shown
    drain();
    ASSERT_EQ(profile->alerts().errors.size(), 2);
    EXPECT_EQ(profile->alerts().errors[1].description, "Second");
}

TEST_F(AppTest, GettingStartedWindowOpensOnlyWithoutACall)
{
    struct Case {
        const char* myCall;
        bool opens;
    };
    for (const Case& c : {Case{"", true}, Case{"  ", true}, Case{"N2QXZ", false}}) {
        SCOPED_TRACE(c.myCall);
        TearDown();
        SetUp();
        UserDefaults::standard().setString("MyCall", c.myCall);
        app->applicationDidFinishLaunching();
        auto* gs = app->gettingStartedWindowController();
        EXPECT_EQ(gs != nullptr && gs->isWindowVisible(), c.opens);
    }
}

TEST_F(AppTest, ScoreTimerFiresAtOnceThenEverySixtySecondsUntilQuit)
{
    int posts = 0;
    ProgramRegistry::shared().at(ProgramPoint::DoPostScore, [&](const QVariantMap&) { ++posts; });
    app->applicationDidFinishLaunching();
    EXPECT_EQ(posts, 1);
    profile->clock().advance(59.9);
    EXPECT_EQ(posts, 1);
    profile->clock().advance(0.1);
    EXPECT_EQ(posts, 2);
    profile->clock().advance(120);
    EXPECT_EQ(posts, 4);
    app->requestQuit(false);
    profile->clock().advance(600);
    EXPECT_EQ(posts, 4);
}

TEST_F(AppTest, DeferredLaunchStepsRunAfterTwoAndFiveSeconds)
{
    QStringList ran;
    ProgramRegistry::shared().at(ProgramPoint::MakeCurrentLogKey, [&](const QVariantMap&) { ran << "key"; });
    ProgramRegistry::shared().at(ProgramPoint::SelectDefaultAntennas, [&](const QVariantMap&) { ran << "antennas"; });
    app->applicationDidFinishLaunching();
    profile->clock().advance(1.9);
    EXPECT_TRUE(ran.isEmpty());
    profile->clock().advance(0.1);
    EXPECT_EQ(ran, QStringList{"key"});
    QList<int> announced; // the radios whose antennas were selected
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(
        &observer, QStringLiteral("AntennaSelectionDidChangeNotification"), [&](const Notification& n) {
            EXPECT_FALSE(n.userInfo.value(QStringLiteral("Antenna")).isValid()); // no antennas configured
            announced << n.userInfo.value(QStringLiteral("WhichRadio")).toInt();
        });
    profile->clock().advance(3.0);
    EXPECT_EQ(ran, (QStringList{"key", "antennas"}));
    // One radio: its default transmit and receive antennas.
    EXPECT_EQ(announced, (QList<int>{0, 0}));
    // Two transmitters: both radios.
    announced.clear();
    UserDefaults::standard().setInteger(QStringLiteral("RadioConfiguration"), 0);
    YXAntennaController::sharedInstance()->selectDefaultAntennas();
    EXPECT_EQ(announced, (QList<int>{0, 0, 1, 1}));
    NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST_F(AppTest, OperatingModeChangeMakesRadioOneTransmit)
{
    app->applicationDidFinishLaunching();
    RadioController::sharedInstance()->changeTransmitRadio(1);
    QVariantMap seen;
    ProgramRegistry::shared().at(ProgramPoint::OperatingModeDidChange, [&](const QVariantMap& info) { seen = info; });
    NotificationCenter::defaultCenter().post("OperatingModeDidChangeNotification", nullptr,
                                             {{"oldOpMode", 0}, {"newOpMode", 1}});
    EXPECT_EQ(RadioController::sharedInstance()->whichRadioIsTransmit(), 0);
    EXPECT_EQ(seen.value("newOpMode").toInt(), 1);
}

TEST_F(AppTest, QtcWindowNotificationsFollowTheMainWindow)
{
    app->applicationDidFinishLaunching();
    NotificationCenter::defaultCenter().post("QTCWindowDidBecomeMain");
    EXPECT_TRUE(app->qtcWindowIsMain());
    NotificationCenter::defaultCenter().post("QTCWindowDidResignMain");
    EXPECT_FALSE(app->qtcWindowIsMain());
}

TEST_F(AppTest, StationNameFromHostName)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"radio.local", "Radio"},
        {"station-2.local", "STATION-2"},
        {"studio-mac", "studio-mac"},
        {"shack-mac.local", "Shack-Mac"},
        {"mac2.lan", "MAC2"},
        {"SHACK.lan", "Shack"},
        {"multi.local.box.local", "Multi"}, // cut at the first occurrence
        {"Field7", "FIELD7"},               // digits upper-case the name even without a suffix
        {"local", "local"},
    };
    for (const auto& [host, expected] : cases)
        EXPECT_EQ(AppController::stationNameFromHostName(host), QString(expected)) << host;
    EXPECT_FALSE(AppController::stationName().isEmpty());
}

TEST_F(AppTest, PhoneBandEdgesExportAndImportGoThroughTheBandTable)
{
    // Without the band table, both say so instead of asking for a file.
    app->exportPhoneBandEdgesFile();
    app->importPhoneBandEdgesFile();
    drain();
    EXPECT_TRUE(profile->alerts().fileChoices.isEmpty());
    EXPECT_EQ(StatusLog::shared().lines().size(), 2);

    QString imported;
    AppController::setPhoneBandEdges(
        {[] {
             return QList<QPair<QString, qint64>>{{"160", 1843000}, {"80", 3600000}};
         },
         [&](const QString& path) { imported = path; }});
    const QString target = profile->root() + "/edges.txt";
    profile->alerts().answerNextFile(target);
    app->exportPhoneBandEdgesFile();
    ASSERT_EQ(profile->alerts().fileChoices.size(), 1);
    EXPECT_EQ(profile->alerts().fileChoices[0].proposedName, "PhoneBandLowerEdgeFrequencies");
    EXPECT_EQ(profile->alerts().fileChoices[0].allowedSuffixes, QStringList{"txt"});
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "# Phone Subband lower edges for each QuorvelLogger band, in Hz\n"
              "160 : 1843000\n"
              "80 : 3600000\n");
    profile->alerts().answerNextFile(target);
    app->importPhoneBandEdgesFile();
    EXPECT_EQ(imported, target);
    app->importPhoneBandEdgesFile(); // cancelled: nothing read
    EXPECT_EQ(imported, target);
}
