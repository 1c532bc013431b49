/*
 * Paints stored state over a spectrum pane and reports pointer movement out of it. Setters keep
 * the spots, the nearest spot and the message; paintOn turns them into pixels on the next repaint
 * and records the rectangles it drew. A non-empty message takes over the whole paint and makes
 * disabled() true, which stops cursor tracking. Moves change the cursor, signal cursorChanged for
 * the other pane and pass x with the view's width to the controller, whose radio supplies the
 * mapping between x and frequency.
 */
#include "ui/display/PanadapterOverlayView.h"

#include "display/PanadapterScale.h"
#include "entry/TextAdornments.h"
#include "platform/ModifierKeys.h"
#include "radio/Radio.h"
#include "ui/display/PanadapterController.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

PanadapterOverlayView::PanadapterOverlayView(PanadapterController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_background(QColor(0x40, 0x40, 0x40))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void PanadapterOverlayView::setOverlayText(const QString& text)
{
    // The mouse is followed only while no message is shown.
    setMouseTracking(text.isEmpty());
    m_overlayText = text;
    update();
}

void PanadapterOverlayView::setTrackingCursorX(double x)
{
    if (disabled())
        return;
    m_cursorX = x;
    emit cursorChanged(m_showCursor, m_cursorX);
}

void PanadapterOverlayView::setShowTrackingCursor(bool show)
{
    if (disabled())
        return;
    m_showCursor = show;
    emit cursorChanged(m_showCursor, m_cursorX);
}

// Emits nothing, because two panes wired to each other would otherwise send the change back and
// forth without end.
void PanadapterOverlayView::followCursor(bool show, double x)
{
    m_showCursor = show;
    m_cursorX = x;
    update();
}

int PanadapterOverlayView::messageFontSize() const
{
    QFont f = font();
    return PanadapterScale::fittingFontSize(width(), [&f, this](int size) {
        f.setPointSize(size);
        return QFontMetricsF(f).horizontalAdvance(m_overlayText);
    });
}

QString PanadapterOverlayView::shownMessage() const
{
    QFont f = font();
    f.setPointSize(messageFontSize());
    // Leaves 20 pixels free in total, so a view 300 wide elides beyond 280; qMax keeps the limit
    // from going negative in a view narrower than 20.
    return QFontMetricsF(f).elidedText(m_overlayText, Qt::ElideRight, qMax(0, width() - 20));
}

// Example in a view 400 wide: a cursor at 378 asks for x 380, and a label 50 wide would reach 430,
// so it starts at 326 and ends at 376, left of the cursor.
QPointF PanadapterOverlayView::adjustOrigin(QPointF p, double textWidth) const
{
    if (p.x() + textWidth < width())
        return p;
    return {p.x() - textWidth - 4, p.y()};
}

void PanadapterOverlayView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintOn(p);
}

void PanadapterOverlayView::paintOn(QPainter& p)
{
    // Cleared before either branch, so while a message is shown the recorded rectangles are empty
    // and not left over from the last normal paint.
    m_spotBoxes.clear();
    m_cursorLabelRect = {};
    m_referenceRect = {};
    if (!m_overlayText.isEmpty()) {
        p.fillRect(rect(), QColor(0x40, 0x40, 0x40));
        QFont f = font();
        f.setPointSize(messageFontSize());
        p.setFont(f);
        const QString text = shownMessage();
        p.setPen(Qt::black); // the shadow
        p.drawText(QRectF(rect()).translated(2, 2), Qt::AlignCenter, text);
        p.setPen(Qt::white);
        p.drawText(QRectF(rect()), Qt::AlignCenter, text);
        return;
    }
    p_drawTrackingCursor(p, height());
    p_drawReferenceLevel(p);
    // Spots come last and so lie over the cursor and the reference level; the 0.9 keeps their
    // lines out of the top tenth of the view.
    p_drawActivities(p, 0, 0.9 * height());
}

void PanadapterOverlayView::p_drawTrackingCursor(QPainter& p, double maxY)
{
    if (!m_showCursor)
        return;
    p.setPen(QPen(Qt::white, 0));
    p.drawLine(QPointF(m_cursorX, 0), QPointF(m_cursorX, height()));
    PanadapterProtocol* radio = m_controller ? m_controller->panadapterRadio() : nullptr;
    const QFont font = TextAdornments::sharedTextAdornments().monoSmallFont();
    const QFontMetricsF metrics(font);
    // Stays 0 when no frequency is drawn, so the call moves up to the top edge; under a label 14
    // high it starts at 14 + 2 = 16.
    double labelHeight = 0;
    // Qt's y runs down: "maxY − label height" from the bottom is the top edge here.
    const double top = height() - maxY;
    if (showFrequency && radio) {
        const qint64 f = radio->frequencyForViewX(m_cursorX, width(), m_controller->panadapterType());
        const QString label = PanadapterScale::cursorLabel(f);
        const double w = metrics.horizontalAdvance(label);
        labelHeight = metrics.height();
        const QPointF origin = adjustOrigin({m_cursorX + 2, top}, w);
        m_cursorLabelRect = QRectF(origin, QSizeF(w, labelHeight));
        p.fillRect(m_cursorLabelRect, m_background);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(m_cursorLabelRect, Qt::AlignLeft | Qt::AlignVCenter, label);
    }
    if (showNearestCall && m_nearest && !m_nearest->receivedExchange.call().isEmpty()) {
        const auto [callFont, color] = TextAdornments::sharedTextAdornments().stringAttributesForQso(*m_nearest);
        const QString call = m_nearest->receivedExchange.call();
        const QFontMetricsF cm(callFont);
        const double gap = labelHeight > 0 ? 2 : 0;
        const QPointF origin = adjustOrigin({m_cursorX + 4, top + labelHeight + gap}, cm.horizontalAdvance(call));
        p_drawBoxedCall(p, call, origin, callFont, color);
    }
}

void PanadapterOverlayView::p_drawReferenceLevel(QPainter& p)
{
    if (showReferenceLevel == 0 || !m_controller)
        return;
    const qint64 level = m_controller->referenceLevel();
    if (level == 0)
        return;
    const QFont font = TextAdornments::sharedTextAdornments().monoSmallFont();
    const QFontMetricsF m(font);
    const QString text = PanadapterScale::referenceLevelText(level);
    const QSizeF size(m.horizontalAdvance(text), m.height());
    const QPointF at = showReferenceLevel == 1 ? QPointF(2, 2) : QPointF(2, height() - 2 - size.height());
    m_referenceRect = QRectF(at, size);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(m_referenceRect, Qt::AlignLeft | Qt::AlignVCenter, text);
}

QRectF PanadapterOverlayView::p_drawBoxedCall(QPainter& p, const QString& call, QPointF origin, const QFont& font,
                                              const QColor& color)
{
    const QFontMetricsF m(font);
    // Reaches 1 pixel left of the text and 2 right of it, then rounds outward to whole pixels:
    // origin x 10.4 and a call 30.2 wide give 9.4 to 42.6, which becomes 9 to 43.
    const QRectF box = QRectF(origin.x() - 1, origin.y(), m.horizontalAdvance(call) + 3, m.height()).toAlignedRect();
    p.fillRect(box, palette().color(QPalette::Base));
    p.setPen(QPen(color, 0));
    p.drawRect(box);
    p.setFont(font);
    p.drawText(QRectF(origin, QSizeF(m.horizontalAdvance(call), m.height())), Qt::AlignLeft | Qt::AlignVCenter, call);
    return box;
}

void PanadapterOverlayView::p_drawActivities(QPainter& p, double baseline, double top)
{
    if (!showActivities || !m_controller)
        return;
    PanadapterProtocol* radio = m_controller->panadapterRadio();
    if (!radio)
        return;
    QList<Activity> spots;
    for (const Activity& a : m_activities)
        if (!ActivityController::isRadioMarker(a))
            spots.append(a);
    // Sorting puts neighbours in frequency on successive rows, so their boxes overlap less, and
    // gives m_spotBoxes its order; the stable sort keeps spots on one frequency in the order they
    // were set.
    std::stable_sort(spots.begin(), spots.end(), [](const Activity& a, const Activity& b) {
        return a.mainReceiveFrequency < b.mainReceiveFrequency;
    });
    const TextAdornments& adornments = TextAdornments::sharedTextAdornments();
    const char16_t type = m_controller->panadapterType();
    QList<double> xs;
    // The lines are all drawn before the first box, so none crosses a call; xs holds each spot's x
    // at the same index for the second loop.
    for (const Activity& a : spots) {
        const double x = radio->viewXForFrequency(double(a.mainReceiveFrequency), width(), type);
        xs.append(x);
        p.setPen(QPen(adornments.colorForQso(a), 1));
        p.drawLine(QPointF(x, height() - 0), QPointF(x, height() - top));
    }
    double y = baseline;
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const auto [font, color] = adornments.stringAttributesForQso(spots[i]);
        const double h = QFontMetricsF(font).height();
        // From the bottom up: a call at y (from the bottom) has its top at height − y − h.
        m_spotBoxes.append(p_drawBoxedCall(p, spots[i].receivedExchange.call(),
                                           QPointF(xs[i] + 2, height() - y - h), font, color));
        y += h;
        // Wraps to the bottom row before a box would reach top. At height 200 top is 180; boxes 15
        // high use rows 0 to 150, since 165 + 15 is not below 180, and the twelfth spot starts at
        // 0 again.
        if (y + h >= top)
            y = baseline;
    }
}

void PanadapterOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    // While a button is held Qt keeps sending moves from outside the widget, so positions beyond
    // the rect are dropped.
    if (disabled() || !rect().contains(event->position().toPoint()))
        return;
    const double x = event->position().x();
    if (m_controller)
        m_controller->mouseMovedToX(x, width());
    // Set directly instead of through the two setters, which would emit cursorChanged twice for
    // one move.
    m_cursorX = x;
    m_showCursor = true;
    emit cursorChanged(true, x);
    update();
}

void PanadapterOverlayView::mousePressEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint()) || !m_controller)
        return;
    m_controller->mouseDownAtX(event->position().x(), width(), ModifierKeys::fromQt(event->modifiers()));
}

void PanadapterOverlayView::enterEvent(QEnterEvent*)
{
    setShowTrackingCursor(true);
    update();
}

void PanadapterOverlayView::leaveEvent(QEvent*)
{
    setShowTrackingCursor(false);
    update();
}
