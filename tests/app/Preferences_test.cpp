/*
 * Checks the preferences window and its panes: which pane opens, what a pane writes to the user
 * defaults, and how notifications, the buddy list and an open log's entry lines react. Each test
 * builds the window with setupPreferences, then works through the shared controller or a pane
 * looked up by its identifier and reads the effects back. Controller, defaults and buddy list are
 * shared objects, so state set by one step is seen by the next. To imitate a new launch, a test
 * drops the controller and runs setupPreferences again.
 */
#include "entry/QsoEntryController.h"
#include "AppTestFixture.h"
#include "PeripheryTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QTabWidget>
#include <QToolBar>

#include "ui/preferences/PreferencesController.h"
#include "ui/preferences/PreferencesPaneControllers.h"
#include "ui/preferences/PreferencesWindow.h"
#include "entry/Buddies.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/Positions.h"

namespace {

class PreferencesTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The shared buddy list outlives a single test, so it is loaded anew once the base fixture
        // is ready.
        Buddies::sharedInstance().reload();
    }
    void TearDown() override
    {
        // The controller and its window go before the base fixture takes down what they were built
        // on.
        MBPreferencesController::resetSharedControllerForTesting();
        AppTest::TearDown();
    }
    MBPreferencesController* prefs() { return MBPreferencesController::sharedController(); }
    // Gives null when the module found under the identifier is of another type than T.
    template <typename T> T* pane(const char* id)
    {
        return dynamic_cast<T*>(prefs()->moduleForIdentifier(id));
    }
    UserDefaults& d() { return UserDefaults::standard(); }
};

TEST_F(PreferencesTest, SixPanesInToolbarOrderAndTheFirstLaunchShowsNewLog)
{
    PreferencesController::setupPreferences();
    QStringList ids;
    // Collecting the identifiers in the controller's order lets one comparison check their number,
    // names and order.
    for (MBPreferencesModule* m : prefs()->modules())
        ids << m->identifier();
    EXPECT_EQ(ids, (QStringList{"NewLogPreferences", "ActivityPreferences", "DXClusterPreferences",
                                "LoggingPreferences", "MessagesPreferences", "OperatingPreferences"}));
    ASSERT_TRUE(prefs()->currentModule());
    EXPECT_EQ(prefs()->currentModule()->identifier(), "NewLogPreferences");
    EXPECT_EQ(prefs()->window()->toolbar()->objectName(), "PreferencesToolbar");
    EXPECT_EQ(prefs()->window()->toolbar()->actions().size(), 6);
    EXPECT_EQ(prefs()->window()->selectedItemIdentifier(), "NewLogPreferences");
    EXPECT_EQ(prefs()->window()->windowTitle(), "Preferences"); // whichever pane is shown
}

TEST_F(PreferencesTest, ThePaneShownLastOpensAtTheNextLaunch)
{
    PreferencesController::setupPreferences();
    prefs()->window()->toolbar()->actions().at(4)->trigger(); // Messages
    // The choice is stored at the switch itself, not at quitting, so it is already there when the
    // controller is dropped.
    EXPECT_EQ(d().string("MBPreferencesSelection"), "MessagesPreferences");
    // Quit and launch again: a new application object builds the window anew.
    MBPreferencesController::resetSharedControllerForTesting();
    PreferencesController::setupPreferences();
    EXPECT_EQ(prefs()->currentModule()->identifier(), "MessagesPreferences");
    // An unknown stored identifier falls back to the first pane; an unknown switch does nothing.
    d().setString("MBPreferencesSelection", "NoSuchPane");
    // The stored identifier takes effect when the window is built, so the controller must be
    // dropped again after the unknown name is written.
    MBPreferencesController::resetSharedControllerForTesting();
    PreferencesController::setupPreferences();
    EXPECT_EQ(prefs()->currentModule()->identifier(), "NewLogPreferences");
    prefs()->setSelectedPreferenceItemWithIdentifier("NoSuchPane");
    EXPECT_EQ(prefs()->currentModule()->identifier(), "NewLogPreferences");
}

// Goes from the Operating pane to the shorter DX cluster pane. Qt measures y downwards from the
// top of the screen, so a fixed top edge means an unchanged y while the height shrinks.
TEST_F(PreferencesTest, ATallToShortSwitchKeepsTheTopEdge)
{
    PreferencesController::setupPreferences();
    prefs()->showSettingsForIdentifier("OperatingPreferences");
    const QRect tall = prefs()->window()->geometry();
    prefs()->setSelectedPreferenceItemWithIdentifier("DXClusterPreferences");
    const QRect shortFrame = prefs()->window()->geometry();
    EXPECT_LT(shortFrame.height(), tall.height());
    EXPECT_EQ(shortFrame.top(), tall.top());
    EXPECT_EQ(shortFrame.left(), tall.left());
    // The corner comes from the old frame and the size from the new content: (10, 40) stays, and
    // 300 by 500 becomes 320 by 200.
    EXPECT_EQ(MBPreferencesController::frameForContentSize(QRect(10, 40, 300, 500), QSize(320, 200)),
              QRect(10, 40, 320, 200));
}

TEST_F(PreferencesTest, OneTransmitterTwoReceiversStoresAnnouncesAndClearsTheOthers)
{
    PreferencesController::setupPreferences();
    auto* op = pane<PreferencesOperatingViewController>("OperatingPreferences");
    ASSERT_TRUE(op);
    QVariantMap info;
    QObject* sender = nullptr;
    int posts = 0;
    QObject owner;
    // The callback writes into local variables by reference, so the observer has to be removed
    // before the test returns.
    NotificationCenter::defaultCenter().addObserver(&owner, "OperatingModeDidChangeNotification",
                                                    [&](const Notification& n) {
                                                        info = n.userInfo;
                                                        sender = n.object;
                                                        ++posts;
                                                    });
    // Both sibling flags are set first, so that finding them false afterwards shows the call
    // cleared them.
    d().setBool("OperatingMode1T1R", true);
    d().setBool("OperatingMode2T2R", true);
    op->didChangeOperatingMode(2);
    EXPECT_EQ(d().integer("RadioConfiguration"), 2);
    EXPECT_EQ(posts, 1);
    // The test stores no configuration beforehand, so the old mode 1 is the one in force at the
    // start.
    EXPECT_EQ(info.value("oldOpMode").toInt(), 1);
    EXPECT_EQ(info.value("newOpMode").toInt(), 2);
    EXPECT_EQ(sender, op);
    EXPECT_EQ(op->selectedTab(), 2);
    EXPECT_EQ(op->view()->findChild<QTabWidget*>("configurationTabView")->currentIndex(), 2);
    EXPECT_FALSE(d().boolean("OperatingMode1T1R"));
    EXPECT_FALSE(d().boolean("OperatingMode2T2R"));

    // A tag that is no operating mode is refused: nothing stored, nothing posted.
    op->didChangeOperatingMode(3);
    EXPECT_EQ(d().integer("RadioConfiguration"), 2);
    EXPECT_EQ(posts, 1);
    NotificationCenter::defaultCenter().removeObserver(&owner);
}

TEST_F(PreferencesTest, TheOtherGroupsOfThreeClearTheirSiblings)
{
    PreferencesController::setupPreferences();
    auto* act = pane<PreferencesActivitiesViewController>("ActivityPreferences");
    auto* dx = pane<PreferencesDXClusterViewController>("DXClusterPreferences");
    // The keys are listed in tag order: tag i must leave keys[i] true and the other two false. For
    // the spot mode, tag 1 gives false, true, false.
    struct Case {
        const char* name;
        std::function<void(int)> action;
        QStringList keys;
    };
    const Case cases[] = {
        {"pounce side effect",
         [act](int t) { act->changePounceFrequencySideEffect(t); },
         {"PounceFrequencyChangeSideEffectCreateActivity", "PounceFrequencyChangeSideEffectGrabActivity",
          "PounceFrequencyChangeSideEffectNone"}},
        {"spot mode",
         [dx](int t) { dx->changeSpotModeGuessing(t); },
         {"SpotModeGuessingPhoneSubBand", "SpotModeGuessingCW", "SpotModeGuessingSSB"}},
    };
    for (const Case& c : cases) {
        for (int tag = 0; tag < 3; ++tag) {
            // Set before every call, so a false flag can only come from this call and not from the
            // tag tried before.
            for (const QString& k : c.keys)
                d().setBool(k, true);
            c.action(tag);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(d().boolean(c.keys[i]), i == tag) << c.name << " tag " << tag;
        }
        for (const QString& k : c.keys)
            d().setBool(k, true);
        // Tag 7 is outside 0 to 2, and all three flags must stay true: the call may not clear the
        // group without choosing a member.
        c.action(7);
        for (const QString& k : c.keys)
            EXPECT_TRUE(d().boolean(k)) << c.name << " other tag";
    }
}

TEST_F(PreferencesTest, ANewBuddyStandsFirstBeingEditedAndRemoveNeedsASelection)
{
    // Mixed case on purpose: in a plain character comparison the capital W comes before the small
    // k, so only a sort that ignores case puts k1abc first.
    Buddies::sharedInstance().setBuddyArray({{"W1AW"}, {"k1abc"}});
    PreferencesController::setupPreferences();
    auto* act = pane<PreferencesActivitiesViewController>("ActivityPreferences");
    ASSERT_EQ(act->arrangedBuddies().size(), 2);
    EXPECT_EQ(act->arrangedBuddies().first().call, "k1abc"); // sorted without regard to case

    act->addNewBuddy();
    // By the alphabet New Buddy would follow k1abc, so its place at the top shows that a new entry
    // is not sorted in while it is being edited.
    EXPECT_EQ(act->arrangedBuddies().first().call, "New Buddy");
    EXPECT_EQ(act->editingRow(), 0);
    EXPECT_EQ(Buddies::sharedInstance().buddyArray().size(), 3);

    // Qt takes a plain function as message handler, so the lambda cannot capture and needs a
    // static list. That list keeps its content between runs in one process, hence the clear.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { messages << m; });
    // Row -1 stands for no selection: nothing is removed and no message is written.
    act->remove(-1);
    EXPECT_EQ(Buddies::sharedInstance().buddyArray().size(), 3);
    EXPECT_TRUE(messages.isEmpty());
    // The row counts in the list as shown, not in the stored array, so the check below asks for
    // the call rather than a position.
    act->remove(2); // the arranged list: New Buddy, k1abc, W1AW
    qInstallMessageHandler(previous);
    EXPECT_EQ(messages.count("Removing buddy with call W1AW"), 1);
    EXPECT_FALSE(Buddies::sharedInstance().isBuddy("W1AW"));
    EXPECT_EQ(act->arrangedBuddies().size(), 2);
}

TEST_F(PreferencesTest, HidingTheSentReportLaysTheEntryLinesOutAtOnce)
{
    QTemporaryDir dir;
    auto shape = std::make_shared<PeripheryRulesShape>();
    // Tag 10 is the field that the check box takes out of the entry lines.
    shape->entryTags = {0, 10, 11, 2};
    LogSession log = newPeripheryLog(dir, shape);
    ASSERT_TRUE(log);
    // The log is made the current one, with its position, so that the change of the preference
    // reaches its entry lines.
    app->closePreviousLogDocumentsAndSetCurrent(log.get(), positionOf(log));
    QsoEntryController* run = positionOf(log)->entryControllerForRun();
    run->configureEntryFields();
    ASSERT_TRUE(run->fieldLayout().contains(10));
    PreferencesController::setupPreferences();
    auto* logging = pane<PreferencesLoggingViewController>("LoggingPreferences");
    auto* box = logging->view()->findChild<QCheckBox*>("HideSentReportField");
    ASSERT_TRUE(box);
    box->click();
    EXPECT_TRUE(d().boolean("HideSentReportField"));
    // No layout call stands between the click and this check, so the click itself must have laid
    // the lines out again.
    EXPECT_FALSE(run->fieldLayout().contains(10));
    EXPECT_FALSE(positionOf(log)->entryControllerForPounce()->fieldLayout().contains(10));
    box->click();
    EXPECT_TRUE(run->fieldLayout().contains(10));
    // The application lets go of the log before the session is destroyed at the end of the test.
    app->closePreviousLogDocumentsAndSetCurrent(nullptr);
}

// Tags follow the alphabetical order of the identifiers, not the toolbar: tag 0 opens
// ActivityPreferences, while the toolbar begins with NewLogPreferences.
TEST_F(PreferencesTest, SettingsTagsOpenTheirPanes)
{
    PreferencesController::setupPreferences();
    const QStringList expected{"ActivityPreferences", "DXClusterPreferences", "LoggingPreferences",
                               "MessagesPreferences", "NewLogPreferences",    "OperatingPreferences"};
    for (int tag = 0; tag < 6; ++tag) {
        PreferencesController::showSettingsForTag(tag);
        EXPECT_EQ(prefs()->currentModule()->identifier(), expected[tag]);
    }
    // Tag 6 is one past the last, so the pane opened by tag 5 stays.
    PreferencesController::showSettingsForTag(6);
    EXPECT_EQ(prefs()->currentModule()->identifier(), "OperatingPreferences");
    EXPECT_TRUE(prefs()->window()->isVisible());
}

} // namespace
