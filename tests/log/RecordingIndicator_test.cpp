// The log window's recording indicator over a real recording controller: it pulses while the
// controller records and a click asks for the controller's window.
#include "audio/AudioRecordingController.h"
#include "ui/log/RecordingIndicatorView.h"
#include "support/TestProfile.h"

#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

TEST(RecordingIndicatorView, PulsesWhileRecordingAndAClickShowsTheWindow)
{
    TestProfile profile;
    AudioRecordingController controller;
    RecordingIndicatorView view;
    view.resize(18, 18);
    view.show();
    view.setRecordingController(&controller);
    EXPECT_FALSE(view.isAnimating());

    // A snippet cannot start without a recorder, but the flag is what the view follows: a QSO
    // handed over without a recorder leaves it off, so drive it through the signal's source.
    QMetaObject::invokeMethod(&controller, "isRecordingChanged", Q_ARG(bool, true));
    EXPECT_TRUE(view.isAnimating());
    QPropertyAnimation* a = view.animation();
    EXPECT_EQ(a->propertyName(), QByteArray("opacity"));
    EXPECT_EQ(a->targetObject(), view.opacityEffect());
    EXPECT_DOUBLE_EQ(a->startValue().toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(a->keyValueAt(0.5).toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(a->endValue().toDouble(), 1.0);
    EXPECT_EQ(a->duration(), 1500); // 0.75 s down, 0.75 s back
    EXPECT_EQ(a->loopCount(), -1);

    QMetaObject::invokeMethod(&controller, "isRecordingChanged", Q_ARG(bool, false));
    EXPECT_FALSE(view.isAnimating());
    EXPECT_DOUBLE_EQ(view.opacityEffect()->opacity(), 1.0);

    QSignalSpy shown(&controller, &AudioRecordingController::showWindowRequested);
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_EQ(shown.size(), 1);
}
