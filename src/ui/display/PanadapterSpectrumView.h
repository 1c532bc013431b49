#pragma once
// The spectrum pane: the latest averaged frame as a filled trace over a frequency and level
// grid with frequency labels, the radio's passbands and receive/transmit cursors. Changes of a
// passband or cursor are announced to the waterfall of the same window.
#include <QMutex>
#include <QRectF>
#include <QVariantMap>
#include <QWidget>
#include <optional>

#include "ui/display/PanadapterController.h"

class PanadapterOverlayView;

class PanadapterSpectrumView : public QWidget, public PanadapterDbBinView {
    Q_OBJECT
public:
    PanadapterSpectrumView(PanadapterController* controller, QWidget* parent = nullptr);

    void reset() override;
    // Replaces the shown frame unless it is older (frame counters compared with wrap-around).
    void handleData(const PanadapterData& frame, bool reset) override;
    std::optional<PanadapterData> currentFrame() const;

    double dBRange() const;
    PanadapterOverlayView* overlay() const { return m_overlay; }
    void updateOverlayText(bool enabled, const QString& reason);

    // The pane drawn into any painter of that size.
    void paintSpectrum(QPainter& p, const QSizeF& size);
    // The label texts and grid x positions of the last drawing (tests).
    QString lastCentreLabel, lastLeftLabel, lastRightLabel;
    QList<double> lastGridX;

    // The passband and cursor state last announced, per VFO.
    struct TransientInfo {
        QRectF passbandRect;
        bool txInBandpass = false;
        quint64 rxFreq = 0;
        double rxFreqX = 0;
        quint64 txFreq = 0;
        double txFreqX = 0;
    };

signals:
    // "vfo", "passbandRect"/"passbandColor" and/or "cursors" (each "color", "freqX", maybe
    // "dashPattern" and "dashPhase").
    void passbandChanged(const QVariantMap& info);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void p_resizeOverlay();
    void p_drawPassband(QPainter& p, const QSizeF& size, Radio* radio, int vfo, quint64 rx, quint64 tx,
                        const QColor& color, QVariantMap& info, double pixelsPerHz);
    void p_drawCursors(QPainter& p, const QSizeF& size, Radio* radio, int vfo, quint64 rx, quint64 tx,
                       const QColor& color, const QColor* txColor, QVariantMap& info, double pixelsPerHz);

    PanadapterController* m_controller;
    PanadapterOverlayView* m_overlay;
    mutable QMutex m_lock;
    std::optional<PanadapterData> m_frame;
    TransientInfo m_info[3];
};
