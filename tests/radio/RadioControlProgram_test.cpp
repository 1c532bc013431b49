/*
 * Runs the whole program once with default settings on a fake serial port list and checks what a
 * user finds after launch. Settings, ports and the terminator are put in place first, then the
 * launch calls run in their normal order and the event loop is drained. The test then works
 * through the shared hub, the menu router and the stored settings. The process-wide objects are
 * reset at the end because later tests share them.
 */
#include "RadioTestSupport.h"

#include "app/AppController.h"
#include "ui/MenuRouter.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QWidget>

using namespace radiotest;

// The program as started: default settings, both radios simulated, the Radios window and the
// Radio menu installed at launch.
TEST(RadioControlInTheProgram, DefaultLaunchHasTwoSimulatedRadiosAndARadioMenu)
{
    TestProfile profile;
    // A hub of this launch, with no driver an earlier test left in place.
    delete RadioController::sharedInstance();
    auto enumerator = std::make_unique<FakeEnumerator>();
    enumerator->add("usb-k3");
    SerialPortRegistry registry(std::move(enumerator));
    // The shared pointer refers to a registry on this test's stack, so it is set back to null
    // before the test returns.
    SerialPortRegistry::setShared(&registry);
    ProgramDefaults::registerAll();
    AppController::clearHooks();
    ProgramComponents::connectAll();
    AppController* app = AppController::sharedInstance();
    app->setTerminator([] {});
    app->awakeFromNib();
    app->applicationDidFinishLaunching();
    drainEvents();

    EXPECT_EQ(UserDefaults::standard().string("Radio1TypeName"), "Phantom");
    EXPECT_EQ(UserDefaults::standard().string("Radio2TypeName"), "Phantom");
    RadioController* hub = RadioController::sharedInstance();
    EXPECT_EQ(hub->radio(0)->radioTypeName(), "Phantom");
    EXPECT_EQ(hub->radio(1)->radioTypeName(), "Phantom");
    ASSERT_EQ(registry.portsArray().size(), 1);

    MenuRouter& menus = app->menuRouter();
    ASSERT_NE(menus.action("Radio", "Radios…"), nullptr);
    EXPECT_TRUE(menus.action("Radio", "Toggle Split")->isEnabled());
    EXPECT_FALSE(menus.action("Radio", "RIT/XIT Swap")->isEnabled());
    // The window appears as a result of the menu action, so events are drained before the visible
    // top-level widgets are searched for its title.
    menus.action("Radio", "Radios…")->trigger();
    drainEvents();
    bool shown = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == "Radios") {
            shown = true;
            w->close();
        }
    EXPECT_TRUE(shown);

    // Entering 7025 for radio 1 moves the simulated radio.
    UserDefaults::standard().setBool("Radio1IsEnabled", true);
    // The text is in kHz: "7025" becomes 7025 x 1000 = 7,025,000 Hz, which falls in the 40 m band.
    EXPECT_TRUE(hub->changeRadioFrequencies(0, "7025", ""));
    EXPECT_EQ(hub->radio(0)->transmitFrequency(), 7'025'000u);
    EXPECT_EQ(hub->transmitFrequencyKHZString(0), "7025.000");
    EXPECT_EQ(hub->bandForRadio(0), 40);

    UserDefaults::standard().setBool("Radio1IsEnabled", false);
    drainEvents();
    AppController::resetSharedInstanceForTesting();
    AppController::clearHooks();
    RadioController::sharedInstance()->setLinks({});
    SerialPortRegistry::setShared(nullptr);
}
