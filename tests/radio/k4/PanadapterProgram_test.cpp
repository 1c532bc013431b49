// The panadapter in the running program over a K4 on the network, offscreen: the K4 enabled in
// the Radios window (control port P on a scripted peer, spectrum data on P + 1), Radio ▸
// Panadapter ▸ Radio 1 Main, frames drawn, the 20 m band map's spots on the panadapter, and a
// click that tunes the radio. Under a virtual X server the window's picture is kept.
#include "K4TestSupport.h"

#include "../RadioProgramTestSupport.h"
#include "app/AppController.h"
#include "bandmap/ActivityController.h"
#include "io/K4Packet.h"
#include "support/TestProfile.h"
#include "ui/MenuRouter.h"
#include "ui/display/PanadapterController.h"
#include "ui/display/PanadapterOverlayView.h"
#include "ui/display/PanadapterSpectrumView.h"
#include "ui/display/PanadapterWaterfallView.h"
#include "ui/display/PanadapterWindow.h"
#include "ui/radio/RadioConnectionSettingsPane.h"
#include "ui/radio/RadioTabView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace k4test;
using testsupport::drainEvents;
using testsupport::waitUntil;

namespace {
// The K4's data port, one above its control port.
struct K4DataPort {
    QTcpServer server;
    QPointer<QTcpSocket> client;
    QByteArray received;
    bool listenAbove(quint16 controlPort)
    {
        if (!server.listen(QHostAddress(QStringLiteral("127.0.0.1")), quint16(controlPort + 1)))
            return false;
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            client = server.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, [this] { received += client->readAll(); });
        });
        return true;
    }
};

// A spectrum with a signal in the middle third.
QByteArray spectrumPacket(quint8 sequence)
{
    QList<qint16> tenths(2048, -1200);
    for (int i = 700; i < 1350; ++i)
        tenths[i] = qint16(-800 + (i % 50) * 4);
    return K4Packet::build('A', sequence, "050000", "00014025000", "-1100", tenths);
}
} // namespace

TEST(PanadapterInTheProgram, OpenedFromTheRadioMenuDrawsShowsSpotsAndTunesTheK4)
{
    TestProfile profile;
    QTemporaryDir dir;
    LoopbackOnlyConnector loopback;
    // The control peer on P, the data server on P + 1 (another pair when P + 1 is taken).
    std::unique_ptr<TcpCatPeer> peer;
    std::unique_ptr<K4DataPort> data;
    for (int attempt = 0; attempt < 20 && !data; ++attempt) {
        peer = std::make_unique<TcpCatPeer>();
        auto candidate = std::make_unique<K4DataPort>();
        if (candidate->listenAbove(peer->port()))
            data = std::move(candidate);
    }
    ASSERT_TRUE(data);
    k4StateModel(*peer);
    SerialPortRegistry registry(std::make_unique<FakeEnumerator>());
    AppController* app = radioprogram::launch(registry);
    LogWindow* logWindow = radioprogram::newLog(app, profile, dir);
    ASSERT_TRUE(logWindow);

    RadioTabView* tab = radioprogram::radiosTab(app);
    ASSERT_TRUE(tab);
    radioprogram::pickType(tab, QStringLiteral("Elecraft"), QStringLiteral("K4 TCP"));
    RadioConnectionSettingsPane* pane = tab->connectionPane();
    pane->addressField()->clear();
    QTest::keyClicks(pane->addressField(), "127.0.0.1");
    pane->portField()->clear();
    QTest::keyClicks(pane->portField(), QString::number(peer->port()));
    pane->applyButton()->click();
    tab->enableBox()->click();
    ASSERT_TRUE(peer->waitForConnection());
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(waitUntil([&] { return hub->radio(0) && hub->radio(0)->mainReceiveFrequency() == 14'025'000u; }));

    // Radio ▸ Panadapter ▸ Radio 1 Main.
    QAction* open = app->menuRouter().action(MenuRouter::menuPath({QStringLiteral("Radio"), QStringLiteral("Panadapter")}),
                                             QStringLiteral("Radio 1 Main"));
    ASSERT_TRUE(open);
    open->trigger();
    drainEvents();
    PanadapterController* c = PanadapterController::existingController(u'A', 0);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->isWindowVisible());
    EXPECT_EQ(c->window()->windowTitle(), QStringLiteral("Radio 1 Main Receiver Panadapter"));
    ASSERT_TRUE(waitUntil([&] { return data->received.startsWith("A1B0Y0Z0"); }));
    EXPECT_TRUE(loopback.requests().contains(QStringLiteral("127.0.0.1:%1").arg(peer->port() + 1)));

    // Frames from the data port are drawn.
    for (quint8 s = 1; s <= 3; ++s)
        data->client->write(spectrumPacket(s));
    ASSERT_TRUE(waitUntil([&] { return c->framesShown() == 3; }));
    PanadapterWindow* window = c->panadapterWindow();
    EXPECT_EQ(window->drawnView()->spectrumView()->currentFrame()->sequenceID, 3);
    EXPECT_EQ(window->drawnView()->waterfallView()->bitmap().rows(), 3);

    // The 20 m band map's spots reach the panadapter.
    ActivityController* store = ActivityController::controllerForBandNumber(20);
    Activity spot;
    spot.receivedExchange.setCall(QStringLiteral("K5ABC"));
    spot.mainReceiveFrequency = 14'020'000;
    spot.setTransmitFrequency(14'020'000);
    spot.setMode(QStringLiteral("CW"));
    spot.sourceCall = QStringLiteral("W3LPL");
    spot.timeStamp = profile.clock().now();
    store->addActivity(spot);
    store->waitForQueue();
    store->updateOnce();
    store->waitForQueue();
    drainEvents();
    PanadapterOverlayView* spots = window->drawnView()->waterfallView()->overlay();
    bool shown = false;
    for (const Activity& a : spots->activitySet())
        shown = shown || a.receivedExchange.call() == QStringLiteral("K5ABC");
    EXPECT_TRUE(shown);

    // The picture: the window's size, and more than one colour.
    const QImage picture = window->grab().toImage();
    const QString folder = qEnvironmentVariable("QL_ARTIFACT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("panadapter_window.png"))));
    }
    EXPECT_EQ(picture.size(), window->size() * picture.devicePixelRatio());
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 3);

    // A click on empty spectrum tunes the K4 there.
    PanadapterOverlayView* overlay = window->drawnView()->spectrumView()->overlay();
    PanadapterProtocol* pan = hub->radio(0)->panadapter();
    const int x = int(pan->viewXForFrequency(14'035'000, overlay->width(), u'A'));
    peer->received.clear();
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window; }));
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(x, overlay->height() / 2));
    EXPECT_TRUE(peer->waitForReceived("FA0001403"));
    // The keyboard is back in the log window, where the operator types on.
    EXPECT_TRUE(waitUntil([&] { return QApplication::activeWindow() == logWindow->window(); }));

    c->close();
    drainEvents();
    PanadapterController::destroyAllForTesting();
    radioprogram::closeAndReturnToThePhantomRadio();
}
