/*
 * Declares the view that receives frames through handleData and passband changes through
 * handlePassbandAnnouncement, and draws both in paintWaterfall. Frames leave lasting rows in the
 * bitmap, while announcements are only laid over it at painting time and expire.
 */
#pragma once
// The waterfall pane: one grey row per averaged frame, newest at the top, and for 2 s after
// the spectrum announces a change the passbands and cursors it drew.
#include <QHash>
#include <QMutex>
#include <QVariantMap>
#include <QWidget>
#include <memory>
#include <optional>

#include "display/WaterfallBitmap.h"
#include "ui/display/PanadapterController.h"

class PanadapterOverlayView;
class Timer;

class PanadapterWaterfallView : public QWidget, public PanadapterDbBinView {
    Q_OBJECT
public:
    static constexpr double kAnnouncementSeconds = 2.0;

    PanadapterWaterfallView(PanadapterController* controller, QWidget* parent = nullptr);
    ~PanadapterWaterfallView() override;

    void reset() override;
    void handleData(const PanadapterData& frame, bool reset) override;
    void handlePassbandAnnouncement(const QVariantMap& info);
    void updateOverlayText(bool enabled, const QString& reason);

    double dBRange() const;
    // At least 1, so the bitmap is not given a height of zero rows.
    int waterfallHeight() const { return qMax(1, height()); }
    const WaterfallBitmap& bitmap() const { return m_bitmap; }
    PanadapterOverlayView* overlay() const { return m_overlay; }
    QList<QVariantMap> announcements() const { return m_announcements.values(); }
    void paintWaterfall(QPainter& p, const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PanadapterController* m_controller;
    PanadapterOverlayView* m_overlay;
    mutable QMutex m_lock;
    WaterfallBitmap m_bitmap;
    // The last frame seen, including one skipped for being out of sequence.
    std::optional<PanadapterData> m_previous;
    // Keyed by VFO number like m_timers; an announcement and its timer are added and removed
    // together.
    QHash<int, QVariantMap> m_announcements;
    QHash<int, std::shared_ptr<Timer>> m_timers;
};
