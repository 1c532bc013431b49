// The panadapter windows offscreen over a fake radio with spectrum displays: the registry and
// settings, binding and subscribing, frames reaching the views on the main thread, the
// spectrum and waterfall pictures, the overlay, the settings sheet typed into, the K4's
// tracking report, and clicks with modifier keys over a real log and the band maps.
#include "bandmap/BandMapFixture.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSplitterHandle>
#include <QTest>

#include "entry/OperatingPosition.h"
#include "entry/QsoEntryController.h"
#include "net/ActivityNetwork.h"
#include "net/RejectedCalls.h"
#include "platform/NotificationCenter.h"
#include "radio/PhantomRadio.h"
#include "radio/RadioController.h"
#include "support/DiagnosticCapture.h"
#include "support/EventWait.h"
#include "support/FakePanadapterRadio.h"
#include "ui/display/PanadapterController.h"
#include "ui/display/PanadapterOverlayView.h"
#include "ui/display/PanadapterRadioLink.h"
#include "ui/display/PanadapterSettingsController.h"
#include "ui/display/PanadapterSpectrumView.h"
#include "ui/display/PanadapterWaterfallView.h"
#include "ui/display/PanadapterWindow.h"

using testsupport::waitUntil;

namespace {
// Runs the panadapter controllers, windows and views offscreen over a FakePanadapterRadio. A
// controller from the static registry is bound to the fake with setRadio and subscribes to its
// display type; delivered frames are averaged on the data thread and then shown by the spectrum
// and waterfall views on the main thread. Tests of drawing skip that path, hand frames straight to
// a view and paint it into a QImage, because labels, grid lines and boxes can be read back only
// after painting. Controllers, activity stores and rejected calls are shared by the whole process,
// so the fixture clears them around each test.
QList<double> flat(int n, double v)
{
    return QList<double>(n, v);
}

// Holds what the tests share: the fake radio and helpers that open a window, paint a pane, click
// at a frequency and publish spots. The controllers belong to a static registry and not to the
// fixture, so they have to be destroyed explicitly.
class PanadapterTest : public BandMapFixture {
protected:
    // Defaults are registered before a test asks for its first controller, which reads its
    // settings when it is created. The two shared stores are cleared here as well as in TearDown,
    // so that a test does not depend on what ran before it.
    void SetUp() override
    {
        BandMapFixture::SetUp();
        PanadapterController::registerDefaults();
        RadioController::registerDefaults();
        PhantomRadio::registerDefaults();
        ActivityNetwork::shared().clear();
        RejectedCalls::shared().clearForTesting();
    }
    // The panadapter controllers go first, while the radio they are bound to still exists. The hub
    // and the shared stores follow, and the base fixture, on which all of this was set up, comes
    // last.
    void TearDown() override
    {
        PanadapterController::destroyAllForTesting();
        ActivityController::resetAllForTesting();
        delete RadioController::sharedInstance();
        RejectedCalls::shared().clearForTesting();
        ActivityNetwork::shared().clear();
        BandMapFixture::TearDown();
    }

    // A window bound to the fake radio, shown and laid out.
    PanadapterController* shown(char16_t type = u'A', int radio = 0)
    {
        PanadapterController* c = PanadapterController::controllerForPanadapter(type, radio);
        // Binding the same radio again does not subscribe twice, so a test may call shown()
        // repeatedly for one type and gets the same controller back.
        c->setRadio(&fake);
        c->showWindow();
        // A fixed size makes the pane widths, and with them the points clicked, the same in each
        // test. Two windows of this size also start with the same divider position, which the
        // divider test relies on.
        c->panadapterWindow()->resize(800, 500);
        drain();
        return c;
    }
    static PanadapterSpectrumView* spectrum(PanadapterController* c)
    {
        return c->panadapterWindow()->drawnView()->spectrumView();
    }
    static PanadapterWaterfallView* waterfall(PanadapterController* c)
    {
        return c->panadapterWindow()->drawnView()->waterfallView();
    }
    // The spectrum pane as a picture of its own size.
    static QImage picture(PanadapterSpectrumView* v, QSize size = {800, 300})
    {
        // A new QImage holds undefined pixels, so comparing colours relies on paintSpectrum
        // covering the whole size itself.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        v->paintSpectrum(p, size);
        return image;
    }
    // Turns the frequency into a point with the radio's own mapping and the overlay's present
    // width, then clicks at half height. The point is rounded to a whole number, so a tuned
    // frequency can be slightly off the one asked for; the tests allow 100 Hz. It goes on working
    // after the controller has lost its radio, because the mapping is taken from the fake.
    void click(PanadapterController* c, quint64 hz, Qt::KeyboardModifiers modifiers = {})
    {
        PanadapterOverlayView* o = spectrum(c)->overlay();
        const int x = int(std::lround(fake.viewXForFrequency(double(hz), o->width(), c->panadapterType())));
        QTest::mouseClick(o, Qt::LeftButton, modifiers, QPoint(x, o->height() / 2));
        drain();
    }
    // Adds the spots to the store of the 20 m band and then runs its cycle, so that the changes
    // are worked in before a test clicks on them.
    void publish(const QList<Activity>& entries)
    {
        ActivityController* store = ActivityController::controllerForBandNumber(20);
        for (const Activity& a : entries)
            store->addActivity(a);
        cycle(store);
    }

    // A member and not a local of the tests, so it outlives TearDown, where the controllers still
    // pointing to it are destroyed.
    FakePanadapterRadio fake;
};
} // namespace

TEST_F(PanadapterTest, OneControllerPerTypeAndRadioWithItsNamesAndSettings)
{
    PanadapterController* a1 = PanadapterController::controllerForPanadapter(u'A', 0);
    EXPECT_EQ(PanadapterController::controllerForPanadapter(u'A', 0), a1);
    PanadapterController* z2 = PanadapterController::controllerForPanadapter(u'Z', 1);
    PanadapterController* y2 = PanadapterController::controllerForPanadapter(u'Y', 1);
    // Z was asked for before Y, so the list is not in order of creation.
    EXPECT_EQ(PanadapterController::controllersForRadio(1), (QList<PanadapterController*>{y2, z2}));
    // An unknown type letter gives null instead of a new controller.
    EXPECT_EQ(PanadapterController::controllerForPanadapter(u'Q', 0), nullptr);

    const QVariantMap d = PanadapterController::defaults();
    // Setting names carry the radio counted from 1 and the type letter, while the code counts
    // radios from 0: radio 1 of type Z is Radio2-Z. A setting added to the defaults changes this
    // count.
    EXPECT_EQ(d.size(), 72);
    EXPECT_EQ(d.value(QStringLiteral("PanSpanModeRadio1-A")).toInt(), 1);
    EXPECT_EQ(d.value(QStringLiteral("panSmoothingFactorRadio2-Z")).toDouble(), 5.0);
    EXPECT_EQ(d.value(QStringLiteral("panSpanWidthWideRadio2-B")).toInt(), 200);
    EXPECT_TRUE(settings().registeredKeys().contains(QStringLiteral("panToolbarVisibilityRadio2-Y")));
    EXPECT_EQ(AuxiliaryWindowController::visibilityPreferenceKey(a1->uniqueWindowNibName()),
              QStringLiteral("PanadapterWindowRadio1-AIsVisible"));
    EXPECT_EQ(a1->title(), QStringLiteral("Radio 1 Main Receiver Panadapter"));
    EXPECT_EQ(z2->title(), QStringLiteral("Radio 2 Sub Receiver Mini-Pan"));
    EXPECT_EQ(a1->window()->windowTitle(), a1->title());
    // The old title of the second radio's sub display is kept.
    EXPECT_EQ(PanadapterController::controllerForPanadapter(u'B', 1)->settingsController()->title(),
              QStringLiteral("Radio 2Sub"));
}

TEST_F(PanadapterTest, BindingSubscribesOnceAndClosingUnsubscribes)
{
    PanadapterController* c = PanadapterController::controllerForPanadapter(u'A', 0);
    QList<QPair<bool, QString>> told;
    // Connected before the first binding, so that its signal is caught too.
    QObject::connect(c, &PanadapterController::availabilityChanged,
                     [&](bool enabled, const QString& reason) { told.append({enabled, reason}); });
    c->setRadio(nullptr); // the first binding runs even without a radio
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], qMakePair(false, QStringLiteral("No panadapter data source is enabled")));
    EXPECT_EQ(spectrum(c)->overlay()->overlayText(), QStringLiteral("No panadapter data source is enabled"));
    // The reason is written on the spectrum pane only. The waterfall's overlay holds a single
    // blank, which is not an empty text.
    EXPECT_EQ(waterfall(c)->overlay()->overlayText(), QStringLiteral(" "));

    c->setRadio(&fake);
    c->setRadio(&fake);
    // The second call with the same radio changes nothing: one "+A" and no "-A" in between.
    EXPECT_EQ(fake.subscriptions, QStringList{QStringLiteral("+A")});
    EXPECT_TRUE(c->canShowPanadapterWindow());
    EXPECT_TRUE(spectrum(c)->overlay()->overlayText().isEmpty());
    c->showWindow();
    drain();
    c->close();
    drain();
    // Closing the window gives the subscription back, and the window counts as unavailable until
    // it is bound again.
    EXPECT_EQ(fake.subscriptions, (QStringList{QStringLiteral("+A"), QStringLiteral("-A")}));
    EXPECT_FALSE(c->canShowPanadapterWindow());

    // A radio that cannot deliver the type leaves the window disabled.
    fake.refusedTypes = {u'B'};
    PanadapterController* b = PanadapterController::controllerForPanadapter(u'B', 0);
    b->setRadio(&fake);
    EXPECT_FALSE(b->canShowPanadapterWindow());
    // The refused type leaves no subscriber behind on the radio.
    EXPECT_EQ(fake.subscriberCount(u'B'), 0);
}

TEST_F(PanadapterTest, TheHubBindsAndUnbindsEveryWindowOfARadio)
{
    PanadapterController* a = PanadapterController::controllerForPanadapter(u'A', 0);
    PanadapterController* y = PanadapterController::controllerForPanadapter(u'Y', 0);
    PanadapterController* other = PanadapterController::controllerForPanadapter(u'A', 1);
    PanadapterRadioLink link;
    // One call binds both windows of radio 0, and the window of radio 1 stays without a radio.
    link.setRadioForPanadapters(0, &fake);
    EXPECT_EQ(a->radio(), &fake);
    EXPECT_EQ(y->radio(), &fake);
    EXPECT_EQ(other->radio(), nullptr);
    EXPECT_EQ(fake.subscriberCount(u'A'), 1);
    EXPECT_EQ(fake.subscriberCount(u'Y'), 1);
    link.updateReferenceLevel(0, u'A', -110, 1);
    link.updateReferenceLevel(0, u'A', -90, 2); // the HDMI display's level is not ours
    EXPECT_EQ(a->referenceLevel(), -110);
    // Only the named display is disabled; the radio stays bound, so both subscriptions are still
    // there to be dropped below.
    link.disablePanadapter(0, u'Y', QStringLiteral("SUB is off"));
    EXPECT_EQ(spectrum(y)->overlay()->overlayText(), QStringLiteral("SUB is off"));
    // A null radio unbinds the windows and must also drop their subscriptions, or the radio would
    // go on feeding them.
    link.setRadioForPanadapters(0, nullptr);
    EXPECT_EQ(a->radio(), nullptr);
    EXPECT_EQ(fake.subscriberCount(u'A'), 0);
    EXPECT_EQ(fake.subscriberCount(u'Y'), 0);
}

TEST_F(PanadapterTest, FramesReachTheViewsOnTheMainThreadAndAFrameOfAnotherTypeIsDropped)
{
    PanadapterController* c = shown();
    fake.deliver(fake.frame(u'A', 1, flat(2048, -100)));
    // The frame is delivered on another thread, so the test waits for the main thread to show it
    // instead of checking at once.
    ASSERT_TRUE(waitUntil([&] { return c->framesShown() == 1; }));
    ASSERT_TRUE(spectrum(c)->currentFrame());
    EXPECT_EQ(spectrum(c)->currentFrame()->samples.size(), 2048);
    EXPECT_EQ(waterfall(c)->bitmap().rows(), 1);

    DiagnosticCapture log;
    // Handed directly to the controller, so that the B frame reaches A's window whatever the
    // subscriptions are.
    c->handlePanadapterData(fake.frame(u'B', 2, flat(2048, -100)));
    EXPECT_EQ(log.count(QStringLiteral("Error. Panadapter for A should never see data for B")), 1);
    // Gives a frame queued by mistake the chance to arrive before the count is checked.
    drain();
    EXPECT_EQ(c->framesShown(), 1);
}

// The radio's reference level and the operator's smoothing change on the main thread while
// frames are averaged on the radio's data thread (a data race before; the sanitizer build
// with threads checked catches its return).
TEST_F(PanadapterTest, LevelAndSmoothingChangeWhileFramesComeFromTheDataThread)
{
    PanadapterController* c = shown();
    // Small enough that the one-byte sequence numbers, up to 201 with the last frame, do not wrap.
    constexpr int kFrames = 200;
    for (int i = 0; i < kFrames; ++i) // a new bin count each time: each frame refills from the level
        fake.deliver(fake.frame(u'A', quint8(i + 1), flat(64 + (i % 2), -100)));
    // Changes the level and the factor between batches of events while frames still arrive. The
    // limit on i ends the loop if a frame is lost, so the wait below fails instead of the test
    // hanging.
    for (int i = 0; c->framesShown() < kFrames && i < 100000; ++i) {
        c->updateReferenceLevel(-120 - (i % 10), 1);
        c->setSmoothingFactor(1 + (i % 10));
        QCoreApplication::processEvents();
    }
    // Each of the 200 frames has to be shown: none may be dropped or merged on its way to the main
    // thread.
    ASSERT_TRUE(waitUntil([&] { return c->framesShown() == kFrames; }));
    // Set only after the last frame is shown, so that no averaging still under way uses the
    // earlier values.
    c->updateReferenceLevel(-110, 1);
    c->setSmoothingFactor(1);
    EXPECT_EQ(c->averager().referenceLevel(), -110);
    // Factor 1 shows the next frame as it comes, whatever came before.
    fake.deliver(fake.frame(u'A', quint8(kFrames + 1), flat(64, -90)));
    ASSERT_TRUE(waitUntil([&] { return c->framesShown() == kFrames + 1; }));
    const auto last = spectrum(c)->currentFrame();
    ASSERT_TRUE(last);
    // The frame before had 65 bins (64 + 199 % 2), so this one restarts from the level -110. With
    // factor 1 the weight of that level is log10(1) = 0, and the samples can be compared exactly.
    EXPECT_EQ(last->samples, flat(64, -90));
}

TEST_F(PanadapterTest, TheK4sTrackingReportChangesOnlyTheSendersMainWindow)
{
    PanadapterController* a1 = PanadapterController::controllerForPanadapter(u'A', 0);
    PanadapterController* a2 = PanadapterController::controllerForPanadapter(u'A', 1);
    // Created only so that a mini display of the same radio exists while the report comes; its
    // setting must stay at 0.
    PanadapterController::controllerForPanadapter(u'Y', 0);
    // The report itself names no radio. The window is found through the sender, so the fake has to
    // say that it is radio 0 first.
    fake.setWhichRadio(0);
    NotificationCenter::defaultCenter().post(QStringLiteral("K4TrackingModeChanged"), &fake,
                                             {{QStringLiteral("K4TrackingMode"), 3}});
    drain();
    EXPECT_EQ(settings().integer(QStringLiteral("PanTrackingModeRadio1-A")), 3);
    // The stored setting and the popup are checked separately, because an open window has to
    // follow the report too.
    EXPECT_EQ(a1->panadapterWindow()->trackingModePopupButton()->currentData().toInt(), 3);
    EXPECT_EQ(settings().integer(QStringLiteral("PanTrackingModeRadio2-A")), 0);
    EXPECT_EQ(a2->panadapterWindow()->trackingModePopupButton()->currentData().toInt(), 0);
    EXPECT_EQ(settings().integer(QStringLiteral("PanTrackingModeRadio1-Y")), 0);
}

TEST_F(PanadapterTest, TheSpectrumDrawsNewerFramesOnly)
{
    PanadapterController* c = shown();
    PanadapterSpectrumView* s = spectrum(c);
    // No frame yet: the background alone.
    const QImage empty = picture(s);
    // With the background alone, points far apart must have the same colour.
    EXPECT_EQ(empty.pixel(400, 150), empty.pixel(5, 5));
    EXPECT_EQ(empty.pixel(799, 299), empty.pixel(5, 5));

    // The steps build on each other, each compared with the frame shown last. 120 to 240 is 120
    // ahead and is taken. 0 to 128 is exactly half of 256 ahead and is refused as old, so 0 stays,
    // and 100 is then measured from 0.
    struct Step {
        int sequence;
        int shown;
    } steps[] = {{7, 7}, {5, 7}, {120, 120}, {240, 240}, {255, 255}, {0, 0}, {128, 0}, {100, 100}};
    for (const Step& st : steps) {
        s->handleData(fake.frame(u'A', quint8(st.sequence), flat(64, -100)), false);
        EXPECT_EQ(s->currentFrame()->sequenceID, st.shown) << "after " << st.sequence;
    }
    // With frame 254 shown and 255 lost, 0 is still taken.
    s->reset();
    // After the reset there is no frame to compare with. Without it 254 would be 154 ahead of the
    // 100 shown last and would be refused.
    s->handleData(fake.frame(u'A', 254, flat(64, -100)), false);
    s->handleData(fake.frame(u'A', 0, flat(64, -100)), false);
    EXPECT_EQ(s->currentFrame()->sequenceID, 0);
}

TEST_F(PanadapterTest, TheSpectrumsGridAndLabels)
{
    PanadapterController* a = shown(u'A');
    fake.center = 7000000;
    fake.span = 200000;
    spectrum(a)->handleData(fake.frame(u'A', 1, flat(64, -100)), false);
    // The picture is thrown away: painting is what fills in the labels and grid positions read
    // below.
    picture(spectrum(a));
    EXPECT_EQ(spectrum(a)->lastCentreLabel, QStringLiteral("7.000.0"));
    EXPECT_EQ(spectrum(a)->lastLeftLabel, QStringLiteral("6.900"));
    EXPECT_EQ(spectrum(a)->lastRightLabel, QStringLiteral("7.100"));
    // 20 kHz lines over 200 kHz in 800 points: every 80 points.
    ASSERT_GE(spectrum(a)->lastGridX.size(), 2);
    EXPECT_NEAR(spectrum(a)->lastGridX[1] - spectrum(a)->lastGridX[0], 80, 0.01);

    struct Case {
        char16_t type;
        qint64 span;
        double stepHz;
    } cases[] = {{u'Y', 9999, 500}, {u'Y', 10000, 1000}, {u'A', 60000, 5000}, {u'A', 60001, 10000}};
    for (const Case& k : cases) {
        // Types Y and A come twice, and the second time shown() gives back the same window with
        // its frame.
        PanadapterController* c = shown(k.type);
        fake.center = 14025000;
        fake.span = k.span;
        // The next frame has number 1 again and would be refused as not newer if the view kept its
        // last one.
        spectrum(c)->reset();
        spectrum(c)->handleData(fake.frame(k.type, 1, flat(64, -100)), false);
        picture(spectrum(c));
        // The smallest gap between neighbouring lines is taken as the step. Mini displays list
        // their lines outward from the centre, so they are sorted first, and the gap across the
        // centre may be two steps wide. Gaps up to half a point count as the same line.
        QList<double> xs = spectrum(c)->lastGridX;
        std::sort(xs.begin(), xs.end());
        ASSERT_GE(xs.size(), 2);
        double step = 1e9;
        for (int i = 1; i < xs.size(); ++i)
            if (std::abs(xs[i] - xs[i - 1]) > 0.5)
                step = std::min(step, std::abs(xs[i] - xs[i - 1]));
        // The step in points is step over span times 800: 1000 Hz in 10000 Hz is 80 points, 5000
        // Hz in 60000 Hz about 66.7.
        EXPECT_NEAR(step, k.stepHz * 800.0 / double(k.span), 0.01) << k.span;
    }
    PanadapterController* y = shown(u'Y');
    fake.span = 2000;
    spectrum(y)->reset();
    spectrum(y)->handleData(fake.frame(u'Y', 1, flat(64, -100)), false);
    picture(spectrum(y));
    // A mini display labels its edges by their distance from the centre, 2000 / 2 = 1.0 kHz, and
    // not by frequency as type A does.
    EXPECT_EQ(spectrum(y)->lastLeftLabel, QStringLiteral("-1.0kHz"));
    EXPECT_EQ(spectrum(y)->lastRightLabel, QStringLiteral("+1.0kHz"));

    // A frame without a span is drawn whole, without a grid.
    fake.span = 0;
    a->updateReferenceLevel(-110, 1); // the trace's level 10 dB over the bottom edge
    spectrum(a)->reset();
    spectrum(a)->handleData(fake.frame(u'A', 1, flat(64, -100)), false);
    const QImage drawn = picture(spectrum(a));
    EXPECT_TRUE(spectrum(a)->lastGridX.isEmpty());
    // Row 294 lies under the trace and row 5 well above it, so different colours show that
    // something was drawn.
    EXPECT_NE(drawn.pixel(400, 299 - 5), drawn.pixel(400, 5)); // the trace's fill is there
}

TEST_F(PanadapterTest, TheWaterfallsGreysResetAndPassbandAnnouncements)
{
    PanadapterController* c = shown();
    c->updateReferenceLevel(-110, 1);
    c->setScale(20); // a range of 25 dB
    PanadapterWaterfallView* w = waterfall(c);
    // One bin is far above the rest, so that a middle grey and the upper limit are checked in the
    // same row.
    QList<double> row = flat(8, -100);
    row[7] = -70;
    w->handleData(fake.frame(u'A', 1, row), false);
    // Ten dB over -110 in a range of 25 gives 10 / 25 * 255 = 102, or 0x66. The -70 in bin 7 is 40
    // dB over and stops at white.
    EXPECT_EQ(w->bitmap().pixel(0, 0), 0xFF666666u);
    EXPECT_EQ(w->bitmap().pixel(7, 0), 0xFFFFFFFFu);
    w->handleData(fake.frame(u'A', 1, row), false); // not newer: no row
    EXPECT_EQ(w->bitmap().rows(), 1);
    w->handleData(fake.frame(u'A', 2, row), true); // the average restarted: the history goes
    // If the history had been kept there would be two rows now.
    EXPECT_EQ(w->bitmap().rows(), 1);

    // A tuned receiver's passband shows for 2 s.
    fake.passbandWidthHz = 500;
    // The frame goes to the spectrum alone. It is the painting of the spectrum that announces the
    // passband to the waterfall.
    spectrum(c)->handleData(fake.frame(u'A', 3, flat(64, -100)), false);
    picture(spectrum(c));
    ASSERT_EQ(w->announcements().size(), 1);
    EXPECT_TRUE(w->announcements().first().contains(QStringLiteral("passbandRect")));
    picture(spectrum(c)); // nothing changed: no new announcement, the timer runs on
    // The time counts from the first picture: at 1.9 s the announcement is still there, and at 2.1
    // s it has passed its 2 s.
    clock.advance(1.9);
    EXPECT_EQ(w->announcements().size(), 1);
    clock.advance(0.2);
    EXPECT_TRUE(w->announcements().isEmpty());
}

TEST_F(PanadapterTest, TheOverlaysMessageCursorLabelSpotsAndReferenceLevel)
{
    PanadapterController* c = shown();
    PanadapterOverlayView* top = spectrum(c)->overlay();
    PanadapterOverlayView* bottom = waterfall(c)->overlay();
    QImage image(top->size(), QImage::Format_ARGB32_Premultiplied);

    // A long reason shrinks by 4 points a step, not below 8, then is elided.
    c->disablePanadapter(QStringLiteral("SUB is off"));
    // A short reason keeps the largest size, so the sizes below can be measured from 36.
    EXPECT_EQ(top->messageFontSize(), 36);
    c->disablePanadapter(QString(60, QChar(u'W')));
    EXPECT_LT(top->messageFontSize(), 36);
    // The exact size depends on the font, so only the step of 4 is checked.
    EXPECT_EQ((36 - top->messageFontSize()) % 4, 0);
    c->disablePanadapter(QString(400, QChar(u'W')));
    EXPECT_EQ(top->messageFontSize(), 8);
    EXPECT_TRUE(top->shownMessage().endsWith(QChar(0x2026)));
    // Moved while the message is still shown; enabling the display afterwards removes the message
    // and lets the cursor appear.
    QTest::mouseMove(top, QPoint(100, 50));
    EXPECT_FALSE(top->showTrackingCursor()); // no cursor over a message
    c->enablePanadapter();

    // The cursor label reads the frequency and flips left near the right edge; both panes follow.
    fake.center = 14025000;
    fake.span = 50000;
    const double x = fake.viewXForFrequency(14025340, top->width(), u'A');
    // The mouse moves over the upper pane only, yet the lower one must show its cursor at the same
    // x.
    QTest::mouseMove(top, QPoint(int(x), 50));
    EXPECT_TRUE(bottom->showTrackingCursor());
    EXPECT_EQ(bottom->trackingCursorX(), top->trackingCursorX());
    {
        // The label's rectangle is known only after painting. The block ends the painter, because
        // Qt allows just one active painter on an image at a time.
        QPainter p(&image);
        top->paintOn(p);
    }
    EXPECT_GT(top->cursorLabelRect().left(), top->trackingCursorX());
    QTest::mouseMove(top, QPoint(top->width() - 3, 50));
    {
        QPainter p(&image);
        top->paintOn(p);
    }
    EXPECT_LT(top->cursorLabelRect().right(), top->trackingCursorX());

    // Three spots at three heights, lowest frequency at the bottom.
    Activity a, b, d;
    a.receivedExchange.setCall(QStringLiteral("K1AA"));
    a.mainReceiveFrequency = 14020000;
    b.receivedExchange.setCall(QStringLiteral("K2BB"));
    b.mainReceiveFrequency = 14022000;
    d.receivedExchange.setCall(QStringLiteral("K3CC"));
    d.mainReceiveFrequency = 14024000;
    Activity marker;
    // An entry for the radio itself and not for a station: four entries go in and only three boxes
    // come out.
    marker.receivedExchange.setCall(QStringLiteral("<rx>"));
    marker.sourceCall = QStringLiteral("radio");
    marker.mainReceiveFrequency = 14025000;
    // Given out of order on purpose; the boxes have to come out by rising frequency.
    bottom->setActivitySet({d, marker, a, b});
    QImage low(800, 200, QImage::Format_ARGB32_Premultiplied);
    bottom->resize(800, 200);
    {
        QPainter p(&low);
        bottom->paintOn(p);
    }
    ASSERT_EQ(bottom->spotBoxes().size(), 3);
    // y grows downwards, so the box of the lowest frequency has the largest top.
    EXPECT_GT(bottom->spotBoxes()[0].top(), bottom->spotBoxes()[1].top());
    EXPECT_GT(bottom->spotBoxes()[1].top(), bottom->spotBoxes()[2].top());
    // Too little room for three lines below 90 %: the third starts again at the bottom.
    const double h = bottom->spotBoxes()[0].height();
    // Two and a half lines high: 90 % of that is 2.25 lines, room for two.
    bottom->resize(800, int(h * 2.5));
    {
        QPainter p(&low);
        bottom->paintOn(p);
    }
    EXPECT_EQ(bottom->spotBoxes()[2].top(), bottom->spotBoxes()[0].top());

    // The reference level: top left of a full display's waterfall, never 0, never in mini-pans.
    c->updateReferenceLevel(0, 1);
    // The temporary painter lives until the end of the statement, so it has finished before the
    // next one opens on the same image.
    bottom->paintOn(*std::make_unique<QPainter>(&low));
    EXPECT_TRUE(bottom->referenceLevelRect().isEmpty());
    c->updateReferenceLevel(-110, 1);
    bottom->paintOn(*std::make_unique<QPainter>(&low));
    EXPECT_EQ(bottom->referenceLevelRect().topLeft(), QPointF(2, 2));
    // The spectrum's overlay has the same level but does not write it: the text belongs to the
    // waterfall pane.
    top->paintOn(*std::make_unique<QPainter>(&low));
    EXPECT_TRUE(top->referenceLevelRect().isEmpty());
    PanadapterController* mini = shown(u'Y');
    mini->updateReferenceLevel(-110, 1);
    waterfall(mini)->overlay()->paintOn(*std::make_unique<QPainter>(&low));
    EXPECT_TRUE(waterfall(mini)->overlay()->referenceLevelRect().isEmpty());
}

TEST_F(PanadapterTest, PresetsAndTheSettingsSheetSendTheSpan)
{
    PanadapterController* c = shown();
    QList<QVariantMap> posted;
    // The observer is tied to this object.
    QObject owner;
    NotificationCenter::defaultCenter().addObserver(&owner, QStringLiteral("PanSpanWidthDidChange"),
                                                    [&](const Notification& n) { posted.append(n.userInfo); });
    c->changeSpanMode(3);
    EXPECT_EQ(fake.spanCommands.last(), QStringLiteral("5000 1 2"));
    // Exactly one notice, carrying the preset and the receiver, goes out with the command to the
    // radio.
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].value(QStringLiteral("PanSpanMode")).toInt(), 3);
    EXPECT_EQ(posted[0].value(QStringLiteral("WhichVFO")).toInt(), 1);
    EXPECT_EQ(c->panadapterWindow()->presetsPopupButton()->currentData().toInt(), 3);

    // Typed into the narrow field under preset 0.
    c->changeSpanMode(0);
    QLineEdit* narrow = c->settingsController()->spanField(0);
    // The field has to be in a shown window to take the focus and the keys.
    c->settingsController()->window()->show();
    drain();
    narrow->setFocus();
    // Selecting the old text makes the typed digits replace it instead of being added to it.
    narrow->selectAll();
    QTest::keyClicks(narrow, QStringLiteral("20"));
    QTest::keyClick(narrow, Qt::Key_Return);
    drain();
    // Typed and stored in kHz, but sent to the radio in Hz: 20 becomes 20000.
    EXPECT_EQ(settings().integer(QStringLiteral("panSpanWidthNarrowRadio1-A")), 20);
    EXPECT_EQ(fake.spanCommands.last(), QStringLiteral("20000 1 0"));

    // A width that is not a whole number above 0 is refused and the stored one shown again.
    const int before = int(fake.spanCommands.size());
    for (const QString& typed : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("abc")}) {
        narrow->selectAll();
        QTest::keyClicks(narrow, typed);
        QTest::keyClick(narrow, Qt::Key_Return);
        drain();
        EXPECT_EQ(settings().integer(QStringLiteral("panSpanWidthNarrowRadio1-A")), 20) << typed.toStdString();
        // The field must not keep the refused text, or it would show a width that is not in force.
        EXPECT_EQ(narrow->text(), QStringLiteral("20"));
    }
    // The number of commands is compared, because sending the stored 20000 again would look the
    // same in last().
    EXPECT_EQ(fake.spanCommands.size(), before);

    // Mini displays send no span and announce none.
    PanadapterController* y = shown(u'Y');
    // Counted after the mini window is up, so that only the change of preset is measured.
    const int count = int(fake.spanCommands.size());
    const int announced = int(posted.size());
    y->changeSpanMode(2);
    EXPECT_EQ(fake.spanCommands.size(), count);
    EXPECT_EQ(posted.size(), announced);
}

TEST_F(PanadapterTest, AStoredSmoothingOutsideOneToTenIsClampedOnLoad)
{
    // Written before the controllers exist, because the stored factor is read when they are made.
    // The controller index 0 reads the Radio1 key.
    settings().setDouble(QStringLiteral("panSmoothingFactorRadio1-B"), 0);
    settings().setDouble(QStringLiteral("panSmoothingFactorRadio2-B"), 11);
    EXPECT_EQ(PanadapterController::controllerForPanadapter(u'B', 0)->averager().smoothingFactor(), 1);
    EXPECT_EQ(PanadapterController::controllerForPanadapter(u'B', 1)->averager().smoothingFactor(), 10);
}

TEST_F(PanadapterTest, ClicksIn1T1RTuneGrabAndDelete)
{
    ASSERT_TRUE(openLog());
    settings().setInteger(QStringLiteral("RadioConfiguration"), 1);
    PanadapterController* c = shown();
    Activity k5 = spot("K5ABC", 14'020'000);
    // A serial that must not go along when the spot is grabbed later.
    k5.sentExchange.setSerial(QStringLiteral("123"));
    publish({k5, spot("W1AW", 14'030'000), spot("N2XX", 14'035'000)});
    OperatingPosition* position = log.position();

    // Empty spectrum: the transmit-focus line wiped, the radio tuned to the point.
    position->entryControllerWithTransmitFocus()->qso().receivedExchange.setCall(QStringLiteral("DL1ABC"));
    click(c, 14'010'000);
    ASSERT_EQ(fake.tunes.size(), 1);
    // A tuning entry starts with two frequencies. Both must be the same here, so the radio is left
    // without a split.
    const qint64 f = fake.tunes.first().section(u' ', 0, 0).toLongLong();
    // The click falls on a whole point of the screen, so the frequency is near the one asked for
    // and not equal to it.
    EXPECT_NEAR(double(f), 14'010'000, 100);
    EXPECT_EQ(fake.tunes.first().section(u' ', 1, 1).toLongLong(), f);
    EXPECT_TRUE(position->entryControllerForRun()->qso().receivedExchange.call().isEmpty());

    // On a spot: grabbed into the pounce line without its serial.
    click(c, 14'020'000);
    QsoEntryController* pounce = position->entryControllerForPounce();
    EXPECT_EQ(pounce->qso().receivedExchange.call(), QStringLiteral("K5ABC"));
    EXPECT_NE(pounce->qso().sentExchange.serial(), QStringLiteral("123"));

    // Control on a spot: nothing. Command on empty spectrum: nothing. Command on a spot: deleted.
    ActivityController* store = ActivityController::controllerForBandNumber(20);
    const int tunes = int(fake.tunes.size());
    // Qt on the Mac swaps the two keys: MetaModifier is the Control key and ControlModifier is the
    // Command key.
    click(c, 14'030'000, Qt::MetaModifier);
    click(c, 14'045'000, Qt::ControlModifier);
    // The cycle runs before the check, so that a deletion made by mistake would already show.
    cycle(store);
    EXPECT_EQ(fake.tunes.size(), tunes);
    EXPECT_TRUE(store->activityForCall(QStringLiteral("W1AW")));
    EXPECT_TRUE(store->activityForCall(QStringLiteral("N2XX")));
    click(c, 14'030'000, Qt::ControlModifier);
    cycle(store);
    // Deleted only, whereas with Shift below the call is also put on the list of rejected calls,
    // which TearDown clears again.
    EXPECT_FALSE(store->activityForCall(QStringLiteral("W1AW")));
    // Command-Shift rejects the spot under the pointer.
    click(c, 14'035'000, Qt::ControlModifier | Qt::ShiftModifier);
    cycle(store);
    EXPECT_FALSE(store->activityForCall(QStringLiteral("N2XX")));
    EXPECT_TRUE(RejectedCalls::shared().isRejected(QStringLiteral("N2XX")));

    // Without a radio there is no frequency under the pointer: nothing is tuned.
    c->setRadio(nullptr);
    // The click below lands on the same point that tuned the radio at the start, so only the
    // missing radio can make the difference.
    const int before = int(fake.tunes.size());
    click(c, 14'010'000);
    EXPECT_EQ(fake.tunes.size(), before);
}

TEST_F(PanadapterTest, EveryClickGivesTheKeyboardBackToTheLog)
{
    ASSERT_TRUE(openLog());
    settings().setInteger(QStringLiteral("RadioConfiguration"), 1);
    int returns = 0;
    // The hook is static and shared by all controllers, and it holds a reference to a local of
    // this test, so it is removed before the end.
    PanadapterController::setMakeCurrentLogKey([&returns] { ++returns; });
    PanadapterController* c = shown();
    publish({spot("K5ABC", 14'020'000)});
    click(c, 14'010'000);                       // tunes
    click(c, 14'020'000);                       // grabs
    click(c, 14'020'000, Qt::ControlModifier);  // nothing on a spot
    c->setRadio(nullptr);
    click(c, 14'010'000);                       // ignored without a radio
    // One return per click, even where the click had nothing to tune.
    EXPECT_EQ(returns, 4);
    PanadapterController::setMakeCurrentLogKey({});
    // With the hook removed a click must still go through, without calling anything.
    click(c, 14'010'000);
    EXPECT_EQ(returns, 4);
}

TEST_F(PanadapterTest, TheDividerIsKeptPerWindowAndAResizeRedrawsTheOverlays)
{
    PanadapterController* c = shown();
    PanadapterDrawnView* drawn = c->panadapterWindow()->drawnView();
    ASSERT_EQ(drawn->count(), 2);
    const QList<int> before = drawn->sizes();
    // The operator drags the divider 80 points down.
    QSplitterHandle* handle = drawn->handle(1);
    const QPoint grip(handle->width() / 2, 0);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, 80));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 80));
    drain();
    const QList<int> moved = drawn->sizes();
    // Stops here if the drag had no effect, because the comparisons after it would then prove
    // nothing.
    ASSERT_NE(moved, before);
    EXPECT_GT(moved.first(), before.first());
    // The key contains the window's name with radio and type, so the B window must have nothing
    // stored after A's divider was moved.
    const QString key = PanadapterDrawnView::dividerSettingKey(QStringLiteral("PanadapterWindow_Radio1_A"));
    EXPECT_FALSE(settings().value(key).toByteArray().isEmpty());
    EXPECT_TRUE(settings().value(PanadapterDrawnView::dividerSettingKey(QStringLiteral("PanadapterWindow_Radio1_B")))
                    .toByteArray()
                    .isEmpty());

    // The next run's window puts it back; another window keeps its own.
    PanadapterController::destroyAllForTesting();
    // The controllers are gone but the settings stay, as after a restart, so the position can only
    // come from the stored value.
    PanadapterController* again = shown();
    EXPECT_EQ(again->panadapterWindow()->drawnView()->sizes(), moved);
    PanadapterController* sub = shown(u'B');
    // The B window has the same size and nothing stored, so it opens with the divider where A's
    // was at first.
    EXPECT_EQ(sub->panadapterWindow()->drawnView()->sizes(), before);

    // A resize of the window redraws the overlays and fits the spectrum's overlay to it.
    const int refreshes = again->overlayRefreshes();
    again->panadapterWindow()->resize(1000, 600);
    drain();
    EXPECT_GT(again->overlayRefreshes(), refreshes);
    PanadapterSpectrumView* top = spectrum(again);
    EXPECT_EQ(top->overlay()->width(), top->width());
    EXPECT_EQ(top->width(), again->panadapterWindow()->width());
}

TEST_F(PanadapterTest, ClicksIn2T2RGoToRadioOneOrWithShiftToRadioTwo)
{
    ASSERT_TRUE(openLog());
    settings().setInteger(QStringLiteral("RadioConfiguration"), 0);
    // Both radios are switched on before the hub is asked for them, and the assertion below stops
    // the test if either is missing.
    settings().setBool(QStringLiteral("Radio1IsEnabled"), true);
    settings().setBool(QStringLiteral("Radio2IsEnabled"), true);
    drain();
    RadioController* hub = RadioController::sharedInstance();
    ASSERT_TRUE(hub->radio(0) && hub->radio(1));
    PanadapterController* c = shown();
    publish({spot("K5ABC", 14'020'000), spot("W1AW", 14'030'000)});
    OperatingPosition* position = log.position();
    // Without Shift the spot goes to the entry line of radio 1, with Shift to that of radio 2,
    // although the same window is clicked both times.
    click(c, 14'020'000);
    EXPECT_EQ(position->entryControllerForRadioOne()->qso().receivedExchange.call(), QStringLiteral("K5ABC"));
    click(c, 14'030'000, Qt::ShiftModifier);
    EXPECT_EQ(position->entryControllerForRadioTwo()->qso().receivedExchange.call(), QStringLiteral("W1AW"));
    // Empty spectrum with Shift: radio 2 tuned there.
    click(c, 14'040'000, Qt::ShiftModifier);
    // Read from the hub's second radio and not from the fake, which only supplies the picture and
    // the mapping.
    EXPECT_NEAR(double(hub->radio(1)->mainReceiveFrequency()), 14'040'000, 100);
}

TEST_F(PanadapterTest, PointerMovesSelectTheNearestSpotInTheBandWindow)
{
    ASSERT_TRUE(openLog());
    PanadapterController* c = shown();
    publish({spot("K5ABC", 14'020'000)});
    ActivityController* store = ActivityController::controllerForBandNumber(20);
    auto* view = new RecordingView;
    // The factory has to be replaced before the store is asked for its view, so that the
    // selections go to the recording view.
    ActivityController::environment().makeView = [view](ActivityController&) -> ActivityView* { return view; };
    store->view();
    PanadapterOverlayView* o = spectrum(c)->overlay();
    // A move without a button pressed is enough. The point is cut to a whole number, so the spot
    // is found by nearness and not by an exact match.
    QTest::mouseMove(o, QPoint(int(fake.viewXForFrequency(14'020'000, o->width(), u'A')), 40));
    ASSERT_EQ(view->selected.size(), 1);
    EXPECT_EQ(view->selected.first().receivedExchange.call(), QStringLiteral("K5ABC"));
    EXPECT_EQ(o->activityNearTrackingCursor()->receivedExchange.call(), QStringLiteral("K5ABC"));
    // No spot is near this frequency, so the selection is taken back once and the overlay forgets
    // the spot.
    QTest::mouseMove(o, QPoint(int(fake.viewXForFrequency(14'045'000, o->width(), u'A')), 40));
    EXPECT_EQ(view->deselections, 1);
    EXPECT_FALSE(o->activityNearTrackingCursor());
    // The environment is shared, and the factory holds this test's view, so it is reset for the
    // tests that follow.
    ActivityController::environment().makeView = nullptr;
}
