/*
 * Turns each accepted frame into a bitmap row and paints the rows with the announced passbands and
 * cursors on top. handleData fills the bitmap under m_lock, and paintWaterfall takes the same lock
 * while drawing it. Announcements are held per VFO beside a one-shot timer that removes them
 * again. m_lock covers the bitmap and the previous frame, not the announcement and timer maps.
 */
#include "ui/display/PanadapterWaterfallView.h"

#include "display/PanadapterScale.h"
#include "platform/Clock.h"
#include "ui/display/PanadapterOverlayView.h"

#include <QPainter>
#include <QResizeEvent>

PanadapterWaterfallView::PanadapterWaterfallView(PanadapterController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_overlay(new PanadapterOverlayView(controller, this))
{
    m_overlay->showFrequency = false;
    m_overlay->showNearestCall = false;
    m_overlay->showReferenceLevel = controller->isMiniPan() ? 0 : 1;
    m_overlay->setBackgroundColor(Qt::black);
    setMinimumHeight(1);
}

PanadapterWaterfallView::~PanadapterWaterfallView()
{
    // The callbacks hold a plain pointer to this view, so the timers are stopped before it goes
    // away.
    for (const auto& t : std::as_const(m_timers))
        t->stop();
}

void PanadapterWaterfallView::reset()
{
    QMutexLocker lock(&m_lock);
    // Only the rows go. m_previous stays, so the next frame is still compared with the last one
    // seen.
    m_bitmap.reset();
    update();
}

double PanadapterWaterfallView::dBRange() const
{
    return PanadapterScale::dbRange(m_controller->panadapterType(), m_controller->scale());
}

void PanadapterWaterfallView::handleData(const PanadapterData& frame, bool resetFlag)
{
    {
        QMutexLocker lock(&m_lock);
        if (resetFlag)
            m_bitmap.reset();
        // A frame out of sequence adds no row but becomes the new reference. If the counter starts
        // again, one frame is skipped and the following ones are accepted.
        if (m_previous && !PanadapterData::sequenceFollows(m_previous->sequenceID, frame.sequenceID)) {
            m_previous = frame;
            return;
        }
        const auto [location, count] = frame.sampleRange();
        m_bitmap.addRow(frame.samples.constData() + location, int(count), waterfallHeight(),
                        double(m_controller->referenceLevel()), dBRange());
        m_previous = frame;
    }
    update();
}

void PanadapterWaterfallView::handlePassbandAnnouncement(const QVariantMap& info)
{
    const int vfo = info.value(QStringLiteral("vfo")).toInt();
    m_announcements.insert(vfo, info);
    // Each announcement gets its full time: with one at 0 s and another at 1.5 s, the marks go at
    // 3.5 s and not at 2 s.
    if (auto old = m_timers.take(vfo))
        old->stop();
    std::shared_ptr<Timer> timer = Clock::shared().createTimer();
    // The callback captures the plain pointer, because a shared pointer to the timer inside its
    // own callback would keep it alive for ever.
    Timer* raw = timer.get();
    timer->setCallback([this, vfo, raw] {
        auto it = m_timers.find(vfo);
        // A timer that has been replaced finds another one under its VFO, or none, and leaves the
        // newer announcement alone.
        if (it == m_timers.end() || it->get() != raw)
            return;
        m_announcements.remove(vfo);
        // The timer is dropped after its callback has returned.
        std::shared_ptr<Timer> keep = *it;
        m_timers.erase(it);
        QMetaObject::invokeMethod(this, [keep] {}, Qt::QueuedConnection);
        update();
    });
    timer->start(kAnnouncementSeconds, false);
    m_timers.insert(vfo, timer);
    update();
}

void PanadapterWaterfallView::updateOverlayText(bool enabled, const QString&)
{
    // A blank message makes the overlay inactive without showing anything.
    m_overlay->setOverlayText(enabled ? QString() : QStringLiteral(" "));
}

void PanadapterWaterfallView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_overlay->setGeometry(rect());
}

void PanadapterWaterfallView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintWaterfall(p, size());
}

void PanadapterWaterfallView::paintWaterfall(QPainter& p, const QSizeF& size)
{
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::black);
    {
        QMutexLocker lock(&m_lock);
        m_bitmap.draw(p, QRectF(QPointF(0, 0), size));
    }
    for (const QVariantMap& a : std::as_const(m_announcements)) {
        if (a.contains(QStringLiteral("passbandRect"))) {
            // Only the left edge and width are kept, since the rectangle was measured in the
            // spectrum pane, whose height differs. setTop leaves the bottom where it is, so the
            // height is set after it.
            QRectF r = a.value(QStringLiteral("passbandRect")).toRectF();
            r.setTop(0);
            r.setHeight(size.height());
            p.fillRect(r, a.value(QStringLiteral("passbandColor")).value<QColor>());
        }
        for (const QVariant& v : a.value(QStringLiteral("cursors")).toList()) {
            const QVariantMap c = v.toMap();
            QPen pen(c.value(QStringLiteral("color")).value<QColor>(), 1);
            // The pattern is optional; without it the pen stays solid.
            if (c.contains(QStringLiteral("dashPattern"))) {
                QList<qreal> dashes;
                for (const QVariant& d : c.value(QStringLiteral("dashPattern")).toList())
                    dashes.append(d.toDouble());
                pen.setDashPattern(dashes);
                pen.setDashOffset(c.value(QStringLiteral("dashPhase")).toDouble());
            }
            p.setPen(pen);
            const double x = c.value(QStringLiteral("freqX")).toDouble();
            p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
        }
    }
}
