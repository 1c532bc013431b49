// The entry lines of the running program, offscreen: every component wired as at launch, the
// real log window, real key events on its fields, the catalogue's contest classes, the shared
// country file read in place and the radios a new installation has (two simulated radios,
// none enabled).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "contest/RulesServices.h"
#include "entry/EntryServices.h"
#include "entry/ExchangeArchiver.h"
#include "entry/QsoEntryController.h"
#include "log/Log.h"
#include "log/LogDocumentController.h"
#include "log/PersistentQso.h"
#include "model/Countries.h"
#include "platform/UserDefaults.h"
#include "radio/RadioController.h"
#include "io/SerialPortRegistry.h"
#include "ui/MenuRouter.h"
#include "ui/contest/ContestChooserWindow.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "support/AlertRecorder.h"
#include "support/FakeClock.h"
#include "support/FakeEnumerator.h"
#include "support/TestProfile.h"

namespace {
void drain()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class EntryLinesInTheProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousHistory = RulesServices::exchangeHistory();
        SerialPortRegistry::setShared(&m_ports);
        ProgramDefaults::registerAll();
        AppController::clearHooks();
        ProgramComponents::connectAll();
        app = AppController::sharedInstance();
        app->setTerminator([] {});
        app->awakeFromNib();
        LogWindowProgram::installLogCommands();
        app->applicationDidFinishLaunching();
        drain();
        UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("K1ZZ"));
        UserDefaults::standard().setString(QStringLiteral("SentExchangeGrid"), QStringLiteral("FN31pr"));
    }
    void TearDown() override
    {
        LogDocumentController::shared().closeCurrentLog();
        LogDocumentController::shared().setContestChooser(nullptr);
        LogDocumentController::shared().setWindowHooks(nullptr);
        // The radio hub lives as long as the program, as it does at launch.
        EntryServices::shared().reset();
        AppController::resetSharedInstanceForTesting();
        AppController::clearHooks();
        RulesServices::setExchangeHistory(m_previousHistory);
        // Other tests expect the shared country tables empty.
        if (m_loadedCountries)
            Countries::sharedCountries().loadDatabaseFromPath(QString());
        SerialPortRegistry::setShared(nullptr);
        drain();
    }

    // The program's country database reads the shared country file; false when it is absent.
    bool loadCountryFile()
    {
        const QString path = TestProfile::sharedDataPath(QStringLiteral("cty.dat"));
        if (path.isEmpty())
            return false;
        m_loadedCountries = true;
        return Countries::sharedCountries().loadDatabaseFromPath(path);
    }

    // File > New Log, the contest chosen in the chooser as the operator would.
    LogWindow* newLog(const QString& contest)
    {
        profile.alerts().answerNextFile(dir.filePath(QString(contest).replace(u'/', u'-') + ".ql-binary"));
        QTimer::singleShot(0, qApp, [contest] {
            if (auto* w = qobject_cast<ContestChooserWindow*>(QApplication::activeModalWidget())) {
                w->controller().setSelectedContestName(contest);
                w->okButton()->click();
            }
        });
        app->menuRouter().action(QStringLiteral("File"), QStringLiteral("New Log"))->trigger();
        drain();
        LogWindow* w = LogWindow::current();
        if (w)
            QApplication::setActiveWindow(w);
        return w;
    }
    static void type(QWidget* field, const QString& text, Qt::Key end = Qt::Key_unknown)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
        if (end != Qt::Key_unknown)
            QTest::keyClick(field, end);
        drain();
    }

    TestProfile profile;
    QTemporaryDir dir;
    SerialPortRegistry m_ports{std::make_unique<FakeEnumerator>()};
    AppController* app = nullptr;
    std::shared_ptr<const ExchangeHistoryLookup> m_previousHistory;
    bool m_loadedCountries = false;
};
} // namespace

// A call typed into a CQ WW log: the contest's rules pre-fill the zone from the country file and
// the information line names the country, continent and zones, with bearing and distance from
// the station's grid.
TEST_F(EntryLinesInTheProgram, ACallTypedInACqwwLogShowsWhereTheStationIs)
{
    if (!loadCountryFile())
        GTEST_SKIP() << "cty.dat is not present beside the project";
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    QsoEntryLineView* run = w->entryLines()->runLine();
    type(run->field(0), QStringLiteral("dl1abc"));

    EXPECT_EQ(run->field(1)->text(), QStringLiteral("14"));
    EXPECT_EQ(run->controller()->qso().receivedExchange.zone(), QStringLiteral("14"));
    const QString information = run->findChild<QLabel*>(QStringLiteral("informationForQso"))->text();
    EXPECT_EQ(information, QStringLiteral("DL EU 14 28 50° 6090km JO51aa 3 Fed. Rep. of Germany"));

    // A zone the operator typed stays when the call changes; a call of another zone replaces
    // the guess.
    run->field(0)->selectAll();
    type(run->field(0), QStringLiteral("w6abc"));
    EXPECT_EQ(run->field(1)->text(), QStringLiteral("3"));
    type(run->field(1), QString(), Qt::Key_Backspace);
    type(run->field(1), QStringLiteral("4"));
    run->field(0)->setFocus();
    QTest::keyClick(run->field(0), Qt::Key_End);
    type(run->field(0), QStringLiteral("/KH6"));
    EXPECT_EQ(run->field(1)->text(), QStringLiteral("4"));
    EXPECT_TRUE(run->findChild<QLabel*>(QStringLiteral("informationForQso"))->text().startsWith(u"KH6 OC 31 61 "));
}

// An ARRL 10 m log of a station outside North America sends serials: the line shows the serial
// box, a state received from a W station is learnt by the exchange history as a state, and the
// next time the call is typed the state comes back as a guess.
TEST_F(EntryLinesInTheProgram, AnArrlTenLogShowsTheSerialAndLearnsTheState)
{
    if (!loadCountryFile())
        GTEST_SKIP() << "cty.dat is not present beside the project";
    UserDefaults::standard().setString(QStringLiteral("MyCall"), QStringLiteral("DL1ZZ"));
    LogWindow* w = newLog(QStringLiteral("ARRL 10 Meter Contest In DX"));
    ASSERT_TRUE(w);
    Log* log = w->log();
    QsoEntryLineView* run = w->entryLines()->runLine();
    auto* serial = run->findChild<QLabel*>(QStringLiteral("sentSerialNumberField"));
    ASSERT_TRUE(serial);
    EXPECT_TRUE(serial->isVisibleTo(run));

    type(run->field(0), QStringLiteral("28025"), Qt::Key_Return);
    type(run->field(0), QStringLiteral("w1xyz"));
    type(run->field(2), QStringLiteral("ct"), Qt::Key_Return);
    ASSERT_EQ(log->qsoCount(), 1);
    const PersistentQso* q = log->mostRecentQso();
    EXPECT_EQ(q->band(), 10u);
    EXPECT_EQ(q->receivedExchange.info(), QStringLiteral("CT"));
    ExchangeArchiver& history = ExchangeArchiver::sharedExchangeArchiver();
    EXPECT_EQ(history.info(QStringLiteral("W1XYZ")).value(QStringLiteral("InfoKindState")).toString(),
              QStringLiteral("CT"));

    profile.clock().advance(60);
    type(run->field(0), QStringLiteral("w1xyz"));
    EXPECT_EQ(run->field(2)->text(), QStringLiteral("CT"));
}

// "14025" or "20m" typed into the call field moves the transmitting radio; the line follows it
// and the next QSO is logged on that band and frequency.
TEST_F(EntryLinesInTheProgram, TypedFrequenciesAndBandsTakeEffectOnTheNextQso)
{
    struct Row {
        QStringList typed;
        uint band;
        quint64 hz;
    } rows[] = {
        {{"14025"}, 20, 14'025'000},
        {{"7010", "20m"}, 20, 14'000'000},
        {{"40m", "25"}, 40, 7'025'000},
        {{"21025", "14025.5"}, 20, 14'025'500},
    };
    ASSERT_FALSE(UserDefaults::standard().boolean(QStringLiteral("Radio1IsEnabled")));
    LogWindow* w = newLog(QStringLiteral("CQ World Wide DX Contest CW"));
    ASSERT_TRUE(w);
    Log* log = w->log();
    QsoEntryLineView* run = w->entryLines()->runLine();
    QsoEntryTextField* call = run->field(0);
    int logged = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed.join(u' ').toStdString());
        for (const QString& command : r.typed) {
            type(call, command, Qt::Key_Return);
            EXPECT_EQ(call->text(), QString());
        }
        EXPECT_EQ(log->qsoCount(), logged);
        const TransientQso& line = run->controller()->qso();
        EXPECT_EQ(line.transmitFrequency(), r.hz);
        EXPECT_EQ(line.mainReceiveFrequency, r.hz);
        EXPECT_EQ(line.band(), r.band);
        EXPECT_EQ(RadioController::sharedInstance()->radio(2)->transmitFrequency(), r.hz);

        type(call, QStringLiteral("dl1abc"), Qt::Key_Space);
        type(QApplication::focusWidget(), QStringLiteral("14"), Qt::Key_Return);
        ASSERT_EQ(log->qsoCount(), ++logged);
        const PersistentQso* q = log->mostRecentQso();
        EXPECT_EQ(q->transmitFrequency(), r.hz);
        EXPECT_EQ(q->mainReceiveFrequency, r.hz);
        EXPECT_EQ(q->band(), r.band);
        profile.clock().advance(60);
    }
}
