// The network radios in the running program, offscreen, as a new user meets them: the Radios
// window, the type, the address and port typed and applied, Enable, a radio that answers, a QSO
// on the run line, and the radio hanging up.
#include "K4TestSupport.h"

#include "../RadioProgramTestSupport.h"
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
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace k4test;
using namespace radiotest;

namespace {
void smartSdrStateModel(TcpCatPeer& peer)
{
    peer.define("IF", [](TcpCatPeer& p, const QByteArray&) {
        QByteArray r(37, ' ');
        r.replace(0, 2, "IF");
        r.replace(2, 11, p.state.value("FA"));
        r.replace(17, 6, "+00000");
        r.replace(23, 2, "00");
        r[29] = '3';
        r[32] = '0';
        r[36] = ';';
        return r;
    });
    peer.defineValue("FA", "00014025000");
    peer.defineValue("FB", "00014025000");
}
} // namespace

TEST(NetworkRadiosInTheProgram, PickedTypedEnabledFollowedLoggedAndHungUp)
{
    struct Case {
        const char* maker;
        const char* type;
        bool panadapter;
    };
    for (const Case& c : {Case{"Elecraft", "K4 TCP", true}, Case{"Flex", "SmartSDR", false}}) {
        SCOPED_TRACE(c.type);
        TestProfile profile;
        QTemporaryDir dir;
        LoopbackOnlyConnector loopback;
        TcpCatPeer peer;
        if (c.panadapter)
            k4StateModel(peer);
        else
            smartSdrStateModel(peer);
        SerialPortRegistry registry(std::make_unique<FakeEnumerator>());
        AppController* app = radioprogram::launch(registry);

        LogWindow* logWindow = radioprogram::newLog(app, profile, dir);
        ASSERT_TRUE(logWindow);

        // Radio ▸ Radios…, the type, the address and port, Apply, Enable.
        RadioTabView* tab = radioprogram::radiosTab(app);
        ASSERT_TRUE(tab);
        radioprogram::pickType(tab, QString::fromLatin1(c.maker), QString::fromLatin1(c.type));
        RadioConnectionSettingsPane* pane = tab->connectionPane();
        EXPECT_TRUE(pane->tcpButton()->isChecked());
        pane->addressField()->clear();
        QTest::keyClicks(pane->addressField(), "127.0.0.1");
        pane->portField()->clear();
        QTest::keyClicks(pane->portField(), QString::number(peer.port()));
        pane->applyButton()->click();
        tab->enableBox()->click();
        ASSERT_TRUE(peer.waitForConnection());
        RadioController* hub = RadioController::sharedInstance();
        ASSERT_TRUE(hub->radio(0));
        EXPECT_EQ(hub->radio(0)->radioTypeName(), c.type);

        // The radio answers: 14,025,000 Hz in CW (the Flex asks in turn, a pause after each reply).
        ASSERT_TRUE(waitUntil([&] {
            // The Flex's time moves only while no request waits for its answer (its read limit);
            // the K4 answers its opening sequence without waiting, and moving its time would
            // count heartbeats a slow machine has not yet answered.
            auto* flex = qobject_cast<RadioFlex*>(hub->radio(0));
            if (flex && flex->outstandingTag() < 0)
                profile.clock().advance(0.1);
            return hub->radio(0)->mainReceiveFrequency() == 14'025'000u && hub->radio(0)->radioMode() == 3u;
        }));
        drainEvents();
        EXPECT_TRUE(tab->readout()->text().startsWith(QStringLiteral("14025.000"))) << tab->readout()->text().toStdString();
        for (const char* flag : {"HasMainPan", "HasSubPan", "HasMainMiniPan", "HasSubMiniPan"})
            EXPECT_EQ(hub->capability(0, flag), c.panadapter) << flag;

        // A QSO on the run line.
        radioprogram::logOnRunLine(logWindow, "dl1abc", "14");
        Log* log = logWindow->log();
        ASSERT_EQ(log->qsoCount(), 1);
        EXPECT_EQ(log->mostRecentQso()->band(), 20u);
        EXPECT_EQ(log->mostRecentQso()->mode(), "CW");
        for (const Alert& a : profile.alerts().alerts)
            ADD_FAILURE() << a.messageText.toStdString() << " / " << a.informativeText.toStdString();

        // The radio hangs up: disabled with the alert, and no new connection.
        peer.close();
        ASSERT_TRUE(waitUntil([&] { return !hub->radioIsEnabled(0); }));
        EXPECT_EQ(profile.alerts().alerts.value(0).messageText,
                  QStringLiteral("Radio 1 (%1) encountered a communication error.").arg(c.type));
        EXPECT_EQ(log->qsoCount(), 1);
        profile.clock().advance(5.0);
        drainEvents();
        EXPECT_EQ(peer.connections, 1);

        // The program's hub lives on into the next test: it goes back to the simulated radio.
        radioprogram::closeAndReturnToThePhantomRadio();
    }
}
