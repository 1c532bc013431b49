#pragma once
// The transparent layer over the spectrum and over the waterfall: a tracking cursor with the
// frequency under the pointer and the nearest spot's call, the band map's spots as cursor
// lines and boxed calls, the radio's reference level, or instead of all that a centred message
// while the display is unavailable. Pointer moves and clicks go to the window's controller.
#include <QColor>
#include <QList>
#include <QWidget>
#include <optional>

#include "model/Activity.h"

class PanadapterController;

class PanadapterOverlayView : public QWidget {
    Q_OBJECT
public:
    PanadapterOverlayView(PanadapterController* controller, QWidget* parent = nullptr);

    // Not empty: the overlay is inactive and shows only the message.
    void setOverlayText(const QString& text);
    const QString& overlayText() const { return m_overlayText; }
    bool disabled() const { return isHidden() || !m_overlayText.isEmpty(); }

    void setTrackingCursorX(double x);
    void setShowTrackingCursor(bool show);
    double trackingCursorX() const { return m_cursorX; }
    bool showTrackingCursor() const { return m_showCursor; }
    // The other pane's cursor, copied without telling anybody.
    void followCursor(bool show, double x);

    bool showFrequency = true;
    bool showNearestCall = true;
    bool showActivities = true;
    int showReferenceLevel = 1; // 0 none, 1 top left, other bottom left

    void setActivitySet(const QList<Activity>& activities) { m_activities = activities; }
    const QList<Activity>& activitySet() const { return m_activities; }
    void setActivityNearTrackingCursor(const std::optional<Activity>& a) { m_nearest = a; }
    const std::optional<Activity>& activityNearTrackingCursor() const { return m_nearest; }
    void setBackgroundColor(const QColor& c) { m_background = c; }

    // The message's font size for this width (36 down by 4, not below 8; then elided).
    int messageFontSize() const;
    QString shownMessage() const; // the message as drawn (elided when even 8 points are too wide)
    // Where a label starts: right of the cursor unless it would pass the right edge.
    QPointF adjustOrigin(QPointF p, double textWidth) const;
    // The boxed calls' rectangles as last drawn, lowest frequency first (tests).
    const QList<QRectF>& spotBoxes() const { return m_spotBoxes; }
    // The rectangle of the cursor's frequency label as last drawn (empty when none).
    QRectF cursorLabelRect() const { return m_cursorLabelRect; }
    QRectF referenceLevelRect() const { return m_referenceRect; }

    void paintOn(QPainter& p);

signals:
    // Cursor moved or shown/hidden here; the other pane follows.
    void cursorChanged(bool show, double x);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void p_drawTrackingCursor(QPainter& p, double maxY);
    void p_drawReferenceLevel(QPainter& p);
    void p_drawActivities(QPainter& p, double baseline, double top);
    QRectF p_drawBoxedCall(QPainter& p, const QString& call, QPointF origin, const QFont& font, const QColor& color);

    PanadapterController* m_controller;
    QString m_overlayText;
    bool m_showCursor = false;
    double m_cursorX = 0;
    QList<Activity> m_activities;
    std::optional<Activity> m_nearest;
    QColor m_background;
    QList<QRectF> m_spotBoxes;
    QRectF m_cursorLabelRect;
    QRectF m_referenceRect;
};
