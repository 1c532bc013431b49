/*
 * Paints a recording lamp and ties its pulse to a recording controller. The pulse runs on the
 * opacity of a graphics effect, so the painting code has nothing to do with fading, and the
 * animation's running state doubles as the record of whether the lamp is on. The controller's
 * signal and the first hookup both go through setAnimate, which starts or stops the animation and
 * asks for a repaint.
 */
#include "ui/log/RecordingIndicatorView.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include "audio/AudioRecordingController.h"

namespace {
constexpr double kInset = 1.0;
constexpr double kStroke = 1.5;
} // namespace

RecordingIndicatorView::RecordingIndicatorView(QWidget* parent)
    : QLabel(parent), m_effect(new QGraphicsOpacityEffect(this)), m_animation(new QPropertyAnimation(m_effect, "opacity", this))
{
    setObjectName(QStringLiteral("recordingIndicator"));
    setMinimumSize(18, 18);
    m_effect->setOpacity(1.0);
    setGraphicsEffect(m_effect);
    // 1.0 to 0.2 in 0.75 s, then back: one cycle is 1.5 s.
    m_animation->setDuration(1500);
    m_animation->setStartValue(1.0);
    m_animation->setKeyValueAt(0.5, 0.2);
    m_animation->setEndValue(1.0);
    m_animation->setLoopCount(-1);
}

void RecordingIndicatorView::setRecordingController(AudioRecordingController* controller)
{
    if (m_connection)
        disconnect(m_connection);
    m_controller = controller;
    if (controller) {
        m_connection = connect(controller, &AudioRecordingController::isRecordingChanged, this,
                               [this](bool on) { setAnimate(on); });
        // Takes over the present state, since a recording may have begun before the connection was
        // made.
        setAnimate(controller->isRecording());
    } else {
        setAnimate(false);
    }
}

bool RecordingIndicatorView::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void RecordingIndicatorView::setAnimate(bool on)
{
    if (on == isAnimating())
        return;
    if (on) {
        m_animation->start();
    } else {
        m_animation->stop();
        // A stopped animation leaves the opacity wherever the pulse had got to, perhaps 0.2, so it
        // is put back to full.
        m_effect->setOpacity(1.0);
    }
    update();
}

void RecordingIndicatorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const QRectF frame((width() - side) / 2, (height() - side) / 2, side, side);
    if (!isAnimating()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.6));
        p.drawEllipse(frame);
    }
    // A pen is centred on its path, so the ring also moves in by half its stroke: 1.0 + 0.75 =
    // 1.75. At 18 × 18 the ring's rectangle is 14.5 wide and the dot about 6.5.
    const double i = kInset + kStroke / 2;
    const QRectF r = frame.adjusted(i, i, -i, -i);
    p.setPen(QPen(Qt::red, kStroke));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(r);
    const QSizeF dot(r.width() * 0.45, r.height() * 0.45);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(QRectF(r.center() - QPointF(dot.width() / 2, dot.height() / 2), dot));
}

void RecordingIndicatorView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_controller)
        m_controller->showWindow();
    QLabel::mouseReleaseEvent(event);
}
