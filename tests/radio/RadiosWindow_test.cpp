/*
 * Drives the radio hub through its own calls, the Radios window and the Radio menu, then checks
 * what reaches the drivers, the stored defaults and the widgets. Radio numbers count from 0 but
 * the default keys count from 1, so radio 1 is stored under "Radio2…". Defaults written directly
 * act on the hub and the window as well, and several tests use that in place of a click. Where a
 * widget is updated through the event queue, the test drains events before it looks.
 */
#include "RadioHubFixture.h"

#include "ui/MenuRouter.h"
#include "app/wiring/RadioMenu.h"
#include "ui/radio/RadiosWindow.h"
#include "ui/radio/RadiosWindowController.h"
#include "ui/radio/RadioTabView.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using namespace radiotest;

namespace {
using RadiosWindowTest = HubFixture;
}

TEST_F(RadiosWindowTest, TypeMenuHoldsEveryTypeOnceInMakerGroups)
{
    RadiosWindow window(hub.get());
    EXPECT_EQ(window.tabs()->widget(0)->objectName(), "RadioOne");
    EXPECT_EQ(window.tabs()->widget(1)->objectName(), "RadioTwo");
    QMenu* menu = window.tab(1)->typeButton()->menu();
    const QList<QAction*> top = menu->actions();
    // One entry without text plus the seven maker groups; the loop below skips the first because
    // it has no submenu to walk.
    ASSERT_EQ(top.size(), 8);
    EXPECT_TRUE(top[0]->text().isEmpty());
    QStringList groups, leaves;
    for (QAction* g : top.mid(1)) {
        ASSERT_NE(g->menu(), nullptr);
        groups << g->text();
        for (QAction* leaf : g->menu()->actions()) {
            leaves << leaf->text();
            // A leaf carries the number of the radio it acts on, 1 here because the menu belongs
            // to tab(1).
            EXPECT_EQ(leaf->data().toInt(), 1);
        }
    }
    EXPECT_EQ(groups, (QStringList{"Elecraft", "Flex", "ICOM", "Kenwood", "TenTec", "Yaesu", "Other"}));
    EXPECT_EQ(leaves.size(), 68);
    // The menu runs maker by maker while the hub's list runs alphabetically without regard to
    // case. Sorting a copy the same way makes a missing, extra or repeated type show up as a
    // difference.
    QStringList sortedLeaves = leaves;
    std::sort(sortedLeaves.begin(), sortedLeaves.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(sortedLeaves, hub->radioTypesArray());

    // Choosing a type stores it; the running driver stays until the next enable.
    Radio* running = hub->radio(1);
    for (QAction* g : top.mid(1))
        for (QAction* leaf : g->menu()->actions())
            if (leaf->text() == "FT-991")
                leaf->trigger();
    EXPECT_EQ(defaults().string("Radio2TypeName"), "FT-991");
    EXPECT_EQ(window.tab(1)->typeButton()->text(), "FT-991");
    EXPECT_TRUE(window.tab(1)->connectionLabel()->text().isEmpty());
    // The same pointer means the driver was not replaced, and the menu title still goes by that
    // driver, not by the type just stored.
    EXPECT_EQ(hub->radio(1), running);
    EXPECT_EQ(hub->menuItemTitle(1), "Phantom");
}

TEST_F(RadiosWindowTest, CapabilityFlagsFollowTheDriver)
{
    struct Case {
        const char* flag;
        bool phantom;
    };
    for (const Case& c :
         {Case{"HasToggleSplit", true}, Case{"HasVfoAStep", true}, Case{"HasOffsetClear", true},
          Case{"HasPTT", true}, Case{"HasChangeBand", true}, Case{"HasRitXitSwap", false},
          Case{"HasSpotToneToggle", false}, Case{"Has125", true}, Case{"Has6cm", true}, Case{"HasP3", false},
          Case{"HasVfoControls", true}, Case{"HasPlayDVRMessage", false}})
        EXPECT_EQ(hub->capability(0, c.flag), c.phantom) << c.flag;
    EXPECT_FALSE(hub->capabilities(1).contains("HasVfoControls")); // a radio-1-only flag

    // "K3 + P3" is known from its type name, even before the radio answers.
    defaults().setString("Radio2TypeName", "K3 + P3");
    // Storing the enable flag is what makes the hub take up the new type name. The second write
    // below puts true over true and still has to switch the radio from "K3 + P3" to "K3".
    defaults().setBool("Radio2IsEnabled", true);
    EXPECT_TRUE(hub->capability(1, "HasP3"));
    EXPECT_TRUE(hub->capability(1, "HasChangeBand")); // the K3's driver answers changeBand
    defaults().setString("Radio2TypeName", "K3");
    defaults().setBool("Radio2IsEnabled", true);
    EXPECT_FALSE(hub->capability(1, "HasP3"));
}

TEST_F(RadiosWindowTest, SendersPickTheirRadioByTag)
{
    // Must stand before the radios are enabled: drivers opened under this scope are ScriptedRadio
    // objects answering the listed operations, and the unchecked static_casts below rely on that.
    ScriptedDriverScope scope({RadioOp::ChangeBand, RadioOp::ChangeP3TrackingMode, RadioOp::ChangeSpanMode});
    PtyPeer a, b;
    for (int n = 0; n < 2; ++n) {
        defaults().setString(RadioController::radioTypeNameKey(n), "K3");
        defaults().setString(RadioController::radioPortNameKey(n), n == 0 ? a.path() : b.path());
        defaults().setBool(RadioController::radioEnabledKey(n), true);
    }
    auto* r0 = static_cast<ScriptedRadio*>(hub->radio(0));
    auto* r1 = static_cast<ScriptedRadio*>(hub->radio(1));
    struct Case {
        std::optional<int> tag;
        int band;
        ScriptedRadio* expected;
    };
    // Tag 1 picks radio 1. Tag 0, a tag that is no radio number (5) and no tag at all go to radio
    // 0.
    for (const Case& c :
         {Case{5, 222, r0}, Case{1, 902, r1}, Case{0, 1200, r0}, Case{std::nullopt, 5650, r0}}) {
        r0->ops.clear();
        r1->ops.clear();
        links.calls.clear();
        hub->changeBandTo(c.band, c.tag);
        EXPECT_EQ(c.expected->ops, QStringList{QStringLiteral("band %1").arg(c.band)});
        // A band change also stops message sending, exactly once per change.
        EXPECT_EQ(links.calls, QStringList{"messages.stop"});
    }
    struct Action {
        const char* name;
        int band;
    };
    // Actions are looked up by name, not read as numbers: "6m" gives band 5650 while "6" gives
    // band 6, so the two must stay distinct.
    for (const Action& a : {Action{"125", 222}, Action{"33", 902}, Action{"23", 1200}, Action{"13", 2300},
                            Action{"9", 3300}, Action{"6m", 5650}, Action{"6", 6}, Action{"160", 160}}) {
        r0->ops.clear();
        hub->changeBandToAction(a.name, 5);
        EXPECT_EQ(r0->ops, QStringList{QStringLiteral("band %1").arg(a.band)}) << a.name;
    }
    r0->ops.clear();
    hub->changeBandToAction("30", 0); // no such action
    EXPECT_TRUE(r0->ops.isEmpty());
    // Here the radio is packed into the value itself: the tens digit is the radio and the units
    // digit the setting. 12 is setting 2 on radio 1, 3 is setting 3 on radio 0, and 11 is preset 1
    // on radio 1.
    hub->changeP3TrackingMode(12);
    hub->changeP3TrackingMode(3);
    hub->changeP3Preset(11);
    EXPECT_EQ(r1->ops.mid(r1->ops.size() - 2), (QStringList{"p3track 2", "span 1"}));
    EXPECT_EQ(r0->ops.last(), "p3track 3");
}

TEST_F(RadiosWindowTest, FrequencyEntryIsExactAndFillsInTheBand)
{
    struct Parse {
        const char* text;
        std::optional<quint64> hz;
    };
    // Digits beyond whole hertz are cut, not rounded: 14025.1239 kHz gives 14,025,123 Hz, where
    // rounding would give 124 at the end. Outer spaces and a missing whole part are accepted; a
    // sign, an exponent or a second point yields no value.
    for (const Parse& p :
         {Parse{"14025.1", 14'025'100}, Parse{"7025", 7'025'000}, Parse{"14025.123", 14'025'123},
          Parse{"14025.1239", 14'025'123}, Parse{" 3525.5 ", 3'525'500}, Parse{".5", 500},
          Parse{"", std::nullopt}, Parse{"abc", std::nullopt}, Parse{"-7025", std::nullopt},
          Parse{"14.025.1", std::nullopt}, Parse{"1e4", std::nullopt}})
        EXPECT_EQ(RadioController::parseKHz(p.text), p.hz) << p.text;

    RadiosWindow window(hub.get());
    RadioTabView* tab = window.tab(0);
    struct Case {
        const char* rx;
        const char* tx;
        quint64 rxHz, txHz;
    };
    // A short entry is completed to a full frequency: "125" becomes 14125 kHz, and "30" beside
    // 7025 becomes 7030 kHz. An empty or "0" transmit entry means transmitting where the radio
    // receives. The cases run on one radio, and the checks after the loop need the last one to
    // stay last.
    for (const Case& c :
         {Case{"125", "", 14'125'000, 14'125'000}, Case{"14025.1", "", 14'025'100, 14'025'100},
          Case{"7025", "0", 7'025'000, 7'025'000}, Case{"7025", "30", 7'025'000, 7'030'000},
          Case{"14025.1", "14026.35", 14'025'100, 14'026'350}}) {
        SCOPED_TRACE(c.rx);
        tab->receiveEntry()->setText(c.rx);
        tab->transmitEntry()->setText(c.tx);
        tab->setButton()->click();
        EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), c.rxHz);
        EXPECT_EQ(hub->radio(0)->transmitFrequency(), c.txHz);
    }
    drainEvents();
    EXPECT_EQ(tab->readout()->text(), "14025.100 / 14026.350");

    // A text that is no frequency sends nothing.
    tab->receiveEntry()->setText("14O25");
    // The text has a letter O in place of a zero, so the radio keeps the receive frequency left by
    // the last case.
    tab->setButton()->click();
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'100u);
}

TEST_F(RadiosWindowTest, EnableSwitchAndRadioMenuFollowTheHub)
{
    RadiosWindow window(hub.get());
    window.tab(1)->enableBox()->click();
    EXPECT_TRUE(defaults().boolean("Radio2IsEnabled"));
    EXPECT_TRUE(window.tab(1)->enableBox()->isChecked());
    // The other direction: a change of the default alone, without a click, has to clear the box.
    defaults().setBool("Radio2IsEnabled", false);
    EXPECT_FALSE(window.tab(1)->enableBox()->isChecked());

    MenuRouter router;
    RadiosWindowController controller(hub.get());
    // The menu is given the router and the controller, so both are declared first and are
    // destroyed after it.
    RadioMenu menu(router, hub.get(), &controller);
    struct Case {
        const char* title;
        bool enabled;
    };
    for (const Case& c : {Case{"Toggle Split", true}, Case{"RIT/XIT Swap", false}, Case{"Spot Tone", false},
                          Case{"VFO A Up", true}, Case{"20 m", true}, Case{"Swap VFOs", false}})
        EXPECT_EQ(menu.action(c.title)->isEnabled(), c.enabled) << c.title;
    // Reports mode 3 to the hub as a driver would; the menu shows it as CW. The SSB action below
    // goes the whole way through the radio, so its tick is checked after the events are drained.
    hub->modeDidChange(3, hub->radio(0));
    EXPECT_TRUE(menu.action("CW")->isChecked());
    menu.action("SSB")->trigger();
    drainEvents();
    EXPECT_TRUE(menu.action("SSB")->isChecked());
    EXPECT_FALSE(menu.action("CW")->isChecked());
    menu.action("40 m")->trigger();
    EXPECT_EQ(hub->radio(0)->transmitFrequency(), 7'000'000u);

    menu.action("Radios…")->trigger();
    EXPECT_TRUE(controller.isWindowVisible());
    // Quitting comes while the window is still visible, which is the state the stored flag is
    // expected to record; the window is closed only afterwards.
    hub->quit();
    EXPECT_TRUE(defaults().boolean("RadiosWindowIsOpenAtQuit"));
    controller.close();
}
