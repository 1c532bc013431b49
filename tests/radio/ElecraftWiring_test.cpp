// The K3 driver in the running program, offscreen, as a new user meets it: the Radios window,
// the port by its name, Enable, a radio that answers, and a QSO logged on the run line.
#include "ElecraftTestSupport.h"

#include "RadioProgramTestSupport.h"
#include "app/AppController.h"
#include "app/ProgramComponents.h"
#include "app/ProgramDefaults.h"
#include "app/wiring/LogWindowProgram.h"
#include "entry/EntryServices.h"
#include "log/Log.h"
#include "entry/LogDocumentController.h"
#include "platform/UserDefaults.h"
#include "support/TestProfile.h"
#include "ui/MenuRouter.h"
#include "ui/contest/ContestChooserWindow.h"
#include "ui/entry/EntryLinesPane.h"
#include "ui/entry/QsoEntryLineView.h"
#include "ui/log/LogWindow.h"
#include "ui/radio/RadioConnectionSettingsPane.h"
#include "ui/radio/RadioTabView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace elecrafttest;

TEST(ElecraftInTheProgram, AK3IsPickedEnabledFollowedAndLogsTheQso)
{
    TestProfile profile;
    QTemporaryDir dir;
    TextCatPeer peer;
    k3StateModel(peer);
    auto enumerator = std::make_unique<FakeEnumerator>();
    enumerator->add("usb-FTDI_K3", peer.path());
    SerialPortRegistry registry(std::move(enumerator));
    AppController* app = radioprogram::launch(registry);

    // A new log, as the operator makes it.
    LogWindow* logWindow = radioprogram::newLog(app, profile, dir);
    ASSERT_TRUE(logWindow);

    // Radio ▸ Radios…, the type, the port the registry lists, Enable.
    RadioTabView* tab = radioprogram::radiosTab(app);
    ASSERT_TRUE(tab);
    radioprogram::pickType(tab, QStringLiteral("Elecraft"), QStringLiteral("K3"));
    ASSERT_TRUE(radioprogram::choosePort(tab, QStringLiteral("usb-FTDI_K3")));
    tab->enableBox()->click();
    ASSERT_TRUE(peer.serveUntil([&] { return peer.heard.contains("OM"); }));
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(qobject_cast<ElecraftRadio*>(hub->radio(0)));

    // The radio answers its polls: 14,025,000 Hz in CW.
    for (int i = 0; i < 6; ++i) {
        drainEvents();
        profile.clock().advance(0.1);
        peer.settle();
    }
    EXPECT_EQ(hub->radio(0)->mainReceiveFrequency(), 14'025'000u);
    EXPECT_TRUE(tab->readout()->text().startsWith(QStringLiteral("14025.000"))) << tab->readout()->text().toStdString();

    // A QSO on the run line.
    radioprogram::logOnRunLine(logWindow, "dl1abc", "14");
    Log* log = logWindow->log();
    ASSERT_EQ(log->qsoCount(), 1);
    EXPECT_EQ(log->mostRecentQso()->transmitFrequency(), 14'025'000u);
    EXPECT_EQ(log->mostRecentQso()->band(), 20u);
    EXPECT_EQ(log->mostRecentQso()->mode(), "CW");
    for (const Alert& a : profile.alerts().alerts)
        ADD_FAILURE() << a.messageText.toStdString() << " / " << a.informativeText.toStdString();

    // Disabling closes the port: the radio's side sees the hang-up.
    EXPECT_FALSE(peer.pty().hungUp());
    tab->enableBox()->click();
    EXPECT_TRUE(waitUntil([&] { return peer.pty().hungUp(); }));

    // The program's hub lives on into the next test: it goes back to the simulated radio.
    radioprogram::closeAndReturnToThePhantomRadio();
}
