/*
 * Draws the latest spectrum frame and tells listeners which passbands and cursors to mirror.
 * handleData stores a frame under m_lock and asks for a repaint; paintSpectrum then works on a
 * copy, drawing passbands, grid, cursors, trace and labels in that order. The passband and cursor
 * helpers share one m_info entry per VFO, which remembers earlier values so that changes can be
 * found. Passbands must be handled before cursors, because the cursor helper overwrites the
 * frequencies the passband helper compares with. What they collect is emitted at the end of the
 * drawing.
 */
#include "ui/display/PanadapterSpectrumView.h"

#include "display/PanadapterScale.h"
#include "radio/Radio.h"
#include "ui/display/PanadapterOverlayView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

namespace {
const QColor kBackground(0x40, 0x40, 0x40);
const QColor kTrace(Qt::yellow);
const QColor kBlue(0x0a, 0x84, 0xff);
const QColor kGreen(0x30, 0xd1, 0x58);
const QColor kRed(0xff, 0x45, 0x3a);

QFont helvetica(int size)
{
    QFont f(QStringLiteral("Helvetica"));
    f.setPixelSize(size);
    return f;
}
} // namespace

PanadapterSpectrumView::PanadapterSpectrumView(PanadapterController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_overlay(new PanadapterOverlayView(controller, this))
{
    m_overlay->showActivities = false;
    m_overlay->showReferenceLevel = 0;
    m_overlay->setBackgroundColor(kBackground);
    // Lets a splitter squeeze the pane to almost nothing; PanadapterDrawnView stops passing frames
    // to a pane of height 1 or less.
    setMinimumHeight(1);
    p_resizeOverlay();
}

void PanadapterSpectrumView::reset()
{
    QMutexLocker lock(&m_lock);
    // With no frame held, handleData accepts the next one whatever its sequence number.
    m_frame.reset();
    update();
}

void PanadapterSpectrumView::handleData(const PanadapterData& frame, bool)
{
    {
        // The inner block releases the lock before the repaint is requested. A frame that does not
        // follow the held one is dropped, and the held one is simply painted again.
        QMutexLocker lock(&m_lock);
        if (!m_frame || PanadapterData::sequenceFollows(m_frame->sequenceID, frame.sequenceID))
            m_frame = frame;
    }
    update();
}

std::optional<PanadapterData> PanadapterSpectrumView::currentFrame() const
{
    // Hands out a copy, so the caller can draw for as long as it needs without holding up
    // handleData.
    QMutexLocker lock(&m_lock);
    return m_frame;
}

double PanadapterSpectrumView::dBRange() const
{
    return PanadapterScale::dbRange(m_controller->panadapterType(), m_controller->scale());
}

void PanadapterSpectrumView::updateOverlayText(bool enabled, const QString& reason)
{
    m_overlay->setOverlayText(enabled ? QString() : reason);
}

void PanadapterSpectrumView::p_resizeOverlay()
{
    // The overlay starts below the strip of frequency labels, which are drawn 3 pixels from the
    // top in this font. A line height of 17.3 gives a strip of int(20.3) = 20 pixels. A pane lower
    // than the strip gets an overlay of height 0.
    const double labelHeight = QFontMetricsF(helvetica(15)).height();
    const int band = int(labelHeight + 3);
    m_overlay->setGeometry(0, band, width(), qMax(0, height() - band));
}

void PanadapterSpectrumView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    p_resizeOverlay();
}

void PanadapterSpectrumView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSpectrum(p, size());
}

void PanadapterSpectrumView::paintSpectrum(QPainter& p, const QSizeF& size)
{
    const std::optional<PanadapterData> current = currentFrame();
    p.fillRect(QRectF(QPointF(0, 0), size), kBackground);
    // Cleared before the early return, so a drawing without a frame leaves no old grid positions
    // behind.
    lastGridX.clear();
    if (!current)
        return;
    const PanadapterData& frame = *current;
    const char16_t type = m_controller->panadapterType();
    const bool mini = PanadapterScale::isMiniPan(type);
    const double w = size.width(), h = size.height();
    Radio* radio = m_controller->radio();
    PanadapterProtocol* pan = m_controller->panadapterRadio();
    const qint64 span = frame.span();
    const auto [location, count] = frame.sampleRange();
    // Both scales fall back to 0 instead of dividing by zero when the frame has no span or no
    // samples.
    const double pixelsPerHz = span > 0 ? w / double(span) : 0;
    const double pointPerBin = count > 0 ? w / double(count) : 0;
    const double range = dBRange();
    const double ref = double(m_controller->referenceLevel());
    // Painter y grows downward, so the level's height is taken from h: a height of 30 in a pane of
    // 200 is drawn at y = 170.
    const auto yOf = [&](double level) { return h - PanadapterScale::levelY(level, ref, h, range); };

    // Which VFOs and colours.
    const bool mainType = type == u'A' || type == u'Y';
    const QColor thisColor = mainType ? kBlue : kGreen, otherColor = mainType ? kGreen : kBlue;
    const int thisVfo = mainType ? 1 : 2, otherVfo = mainType ? 2 : 1;
    const bool diversity = radio && radio->diversityIsOn();
    // The opposite VFO is left out with diversity on, and on 'A' and 'Y' also when the radio has
    // no sub receiver.
    const bool drawOther = radio && !diversity && (!mainType || radio->hasSubReceiver());
    quint64 thisRx = 0, otherRx = 0, tx = 0;
    if (radio) {
        // With diversity on, the VFO 2 displays use the main receive frequency as well.
        thisRx = mainType ? radio->mainReceiveFrequency()
                          : (diversity ? radio->mainReceiveFrequency() : radio->subReceiveFrequency());
        otherRx = mainType ? (diversity ? radio->mainReceiveFrequency() : radio->subReceiveFrequency())
                           : radio->mainReceiveFrequency();
        tx = radio->transmitFrequency();
    }
    QVariantMap thisInfo, otherInfo;
    // The two drawing helpers use the radio and its panadapter interface without testing them, so
    // this condition has to hold before they are called.
    const bool mapped = radio && pan && span > 0;
    if (mapped) {
        // The opposite VFO goes first, so this display's own passband lies on top where they
        // overlap.
        if (drawOther)
            p_drawPassband(p, size, radio, otherVfo, otherRx, tx, otherColor, otherInfo, pixelsPerHz);
        p_drawPassband(p, size, radio, thisVfo, thisRx, tx, thisColor, thisInfo, pixelsPerHz);
    }

    // Grid: none without a span (the frame is shown whole).
    QPen dotted(Qt::white, 0, Qt::CustomDashLine);
    dotted.setDashPattern({1, 2});
    p.setPen(dotted);
    if (span > 0) {
        if (mini) {
            for (qint64 d : PanadapterScale::miniGridOffsets(span)) {
                // Offsets are measured from the middle of the pane. With w = 300 and a span of
                // 3000 Hz there are 0.1 pixels per Hz, so an offset of -500 lands at 150 - 50 =
                // 100.
                const double x = w / 2 + double(d) * pixelsPerHz;
                lastGridX.append(x);
                p.drawLine(QPointF(x, 0), QPointF(x, h));
            }
        } else if (pan) {
            // The radio's own mapping gives the edge frequencies and the line positions, the same
            // mapping the cursors use, so grid and cursors agree.
            const qint64 fLeft = pan->frequencyForViewX(0, w, type);
            const qint64 fRight = pan->frequencyForViewX(w - 1, w, type);
            for (qint64 f : PanadapterScale::fullGridFrequencies(fLeft, fRight, PanadapterScale::fullGridStep(span))) {
                const double x = pan->viewXForFrequency(double(f), w, type);
                lastGridX.append(x);
                p.drawLine(QPointF(x, 1), QPointF(x, h));
            }
        }
    }
    // Level lines need no span, so they are drawn even when the frequency grid is not.
    const QList<qint64> levels = PanadapterScale::levelGrid(type, ref, range);
    for (qint64 level : levels)
        p.drawLine(QPointF(0, yOf(double(level))), QPointF(w, yOf(double(level))));

    if (mapped) {
        if (drawOther)
            p_drawCursors(p, size, radio, otherVfo, otherRx, tx, otherColor, diversity ? nullptr : &kRed, otherInfo,
                          pixelsPerHz);
        // A null colour makes p_drawCursors leave out the transmit cursor, as it does here for a
        // VFO 2 display with diversity on.
        const bool noTx = diversity && !mainType;
        p_drawCursors(p, size, radio, thisVfo, thisRx, tx, thisColor, noTx ? nullptr : &kRed, thisInfo, pixelsPerHz);
    }

    // The trace.
    if (count > 0) {
        // Starts at the bottom left and returns to the bottom under the last bin, so the closed
        // path can be filled. With w = 800 and 400 bins each bin takes 2 pixels and the last point
        // is at 798.
        QPainterPath path(QPointF(0, h));
        for (qsizetype i = 0; i < count; ++i)
            path.lineTo(double(i) * pointPerBin, yOf(frame.samples[location + i]));
        path.lineTo(double(count - 1) * pointPerBin, h);
        path.closeSubpath();
        QColor fill = kTrace;
        fill.setAlphaF(0.25);
        p.fillPath(path, fill);
        p.setPen(QPen(kTrace, 1));
        p.drawPath(path);
    }

    // Level labels, frequency labels and the frame.
    if (!mini) {
        p.setFont(helvetica(12));
        p.setPen(Qt::gray);
        for (qint64 level : levels)
            p.drawText(QPointF(0, yOf(double(level))), QString::number(level));
    }
    const qint64 centre = frame.center();
    lastCentreLabel = PanadapterScale::centreLabel(centre);
    lastLeftLabel = PanadapterScale::leftLabel(centre, span, mini);
    lastRightLabel = PanadapterScale::rightLabel(centre, span, mini);
    const QFont big = helvetica(15), small = helvetica(12);
    const QFontMetricsF bm(big), sm(mini ? small : big);
    p.setFont(big);
    p.setPen(kTrace);
    // drawText places the baseline, so the ascent is added to put the top of the text at 3.
    p.drawText(QPointF((w - bm.horizontalAdvance(lastCentreLabel)) / 2, 3 + bm.ascent()), lastCentreLabel);
    p.setFont(mini ? small : big);
    p.setPen(mini ? QColor(Qt::white) : kTrace);
    p.drawText(QPointF(3, 3 + sm.ascent()), lastLeftLabel);
    p.drawText(QPointF(w - 3 - sm.horizontalAdvance(lastRightLabel), 3 + sm.ascent()), lastRightLabel);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    // The half pixel inset keeps the 1 pixel line within the pane on all four sides.
    p.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));

    // An empty map means the helpers found nothing to announce. The VFO number is added only after
    // this test, since it would make the map non-empty.
    if (!thisInfo.isEmpty()) {
        thisInfo.insert(QStringLiteral("vfo"), thisVfo);
        emit passbandChanged(thisInfo);
    }
    if (!otherInfo.isEmpty()) {
        otherInfo.insert(QStringLiteral("vfo"), otherVfo);
        emit passbandChanged(otherInfo);
    }
}

void PanadapterSpectrumView::p_drawPassband(QPainter& p, const QSizeF& size, Radio* radio, int vfo, quint64 rx,
                                            quint64 tx, const QColor& color, QVariantMap& info, double pixelsPerHz)
{
    // Without both operations the passband is neither drawn nor announced.
    if (!radio->respondsTo(RadioOp::PassbandOffset) || !radio->respondsTo(RadioOp::PassbandWidth))
        return;
    PanadapterProtocol* pan = m_controller->panadapterRadio();
    const char16_t type = m_controller->panadapterType();
    const double width = radio->passbandWidth(vfo);
    // Added as doubles so that a negative offset works with the unsigned frequency: 7100000 with
    // offset -2700 and width 2400 covers 7097300 up to 7099700.
    const qint64 edge = qint64(double(rx) + radio->passbandOffset(vfo));
    const QRectF rect(pan->viewXForFrequency(double(edge), size.width(), type), 0, width * pixelsPerHz, size.height());
    QColor fill = color;
    fill.setAlphaF(0.25);
    p.fillRect(rect, fill);
    TransientInfo& s = m_info[vfo];
    // The lower edge counts as inside, the upper edge does not.
    const bool inside = double(edge) <= double(tx) && double(tx) < double(edge) + width;
    bool announce = false;
    // A new rectangle, a new receive frequency, the transmit frequency crossing an edge, or its
    // moving within the passband leads to an announcement. Moving outside the passband does not.
    // rxFreq and txFreq are still the values p_drawCursors last stored.
    if (rect != s.passbandRect) {
        s.passbandRect = rect;
        announce = true;
    } else if (rx != s.rxFreq) {
        announce = true;
    } else if (inside != s.txInBandpass || (inside && tx != s.txFreq)) {
        announce = true;
    }
    s.txInBandpass = inside;
    if (announce) {
        info.insert(QStringLiteral("passbandRect"), rect);
        info.insert(QStringLiteral("passbandColor"), fill);
    }
}

void PanadapterSpectrumView::p_drawCursors(QPainter& p, const QSizeF& size, Radio* radio, int vfo, quint64 rx,
                                           quint64 tx, const QColor& color, const QColor* txColor, QVariantMap& info,
                                           double pixelsPerHz)
{
    PanadapterProtocol* pan = m_controller->panadapterRadio();
    const char16_t type = m_controller->panadapterType();
    const double h = size.height();
    TransientInfo& s = m_info[vfo];
    QVariantList cursors;
    const double rxX = pan->viewXForFrequency(double(rx), size.width(), type);
    p.setPen(QPen(color, 1));
    p.drawLine(QPointF(rxX, 0), QPointF(rxX, h));
    // A changed passband brings the receive cursor along even if that has not moved: the waterfall
    // replaces its whole stored map for the VFO, so the cursor would vanish there otherwise.
    if (rx != s.rxFreq || rxX != s.rxFreqX || info.contains(QStringLiteral("passbandRect")))
        cursors.append(QVariantMap{{QStringLiteral("color"), color}, {QStringLiteral("freqX"), rxX}});
    s.rxFreq = rx;
    s.rxFreqX = rxX;
    if (radio->radioMode() == 10) {
        const double x = rxX - 170 * pixelsPerHz;
        QPen dashed(color, 1, Qt::CustomDashLine);
        dashed.setDashPattern({1, 2});
        p.setPen(dashed);
        p.drawLine(QPointF(x, 0), QPointF(x, h));
        cursors.append(QVariantMap{{QStringLiteral("color"), color},
                                   {QStringLiteral("freqX"), x},
                                   {QStringLiteral("dashPattern"), QVariantList{1, 2}},
                                   {QStringLiteral("dashPhase"), 0}});
    }
    if (txColor && radio->respondsTo(RadioOp::TxOffset)) {
        const double txX = pan->viewXForFrequency(double(tx), size.width(), type);
        p.setPen(QPen(*txColor, 1));
        p.drawLine(QPointF(txX, 0), QPointF(txX, h));
        if (tx != s.txFreq || txX != s.txFreqX)
            cursors.append(QVariantMap{{QStringLiteral("color"), *txColor}, {QStringLiteral("freqX"), txX}});
        s.txFreq = tx;
        s.txFreqX = txX;
    }
    // The key is set only when there is a cursor, so that an otherwise empty map stays empty for
    // the test in paintSpectrum.
    if (!cursors.isEmpty())
        info.insert(QStringLiteral("cursors"), cursors);
}
