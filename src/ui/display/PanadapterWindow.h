#pragma once
// A panadapter window: the toolbar (span preset, tracking mode, recentre, settings; the mini
// displays and radios that take no commands get the reduced one) over the drawn view, a split
// of the spectrum on top and the waterfall below.
#include <QList>
#include <QSplitter>
#include <QWidget>

#include "ui/display/PanadapterController.h"

class QComboBox;
class PanadapterOverlayView;
class PanadapterSpectrumView;
class PanadapterWaterfallView;

class PanadapterDrawnView : public QSplitter, public PanadapterDbBinView {
    Q_OBJECT
public:
    PanadapterDrawnView(PanadapterController* controller, QWidget* parent = nullptr);
    void reset() override;
    // To every pane taller than 1 point (a collapsed pane is not drawn).
    void handleData(const PanadapterData& frame, bool reset) override;
    PanadapterSpectrumView* spectrumView() const { return m_spectrum; }
    // The setting that keeps the divider's position for the window of that frame name
    // ("PanadapterWindow_Radio1_A" keeps it under "PanadapterWindow_Radio1_ADivider").
    static QString dividerSettingKey(const QString& autosaveName);
    PanadapterWaterfallView* waterfallView() const { return m_waterfall; }
    QList<PanadapterOverlayView*> overlays() const;

private:
    PanadapterSpectrumView* m_spectrum;
    PanadapterWaterfallView* m_waterfall;
    QString m_autosaveName;
};

class PanadapterWindow : public QWidget {
    Q_OBJECT
public:
    explicit PanadapterWindow(PanadapterController* controller);

    PanadapterDrawnView* drawnView() const { return m_drawn; }
    QList<PanadapterOverlayView*> overlays() const { return m_drawn->overlays(); }
    void showReducedToolbar(bool reduced);
    void setToolbarVisible(bool visible);
    bool toolbarVisible() const;
    void selectPreset(int preset);
    void selectTrackingMode(int mode);
    QComboBox* presetsPopupButton() const { return m_presets; }
    QComboBox* trackingModePopupButton() const { return m_tracking; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A resize of the window (by the operator or the system) redraws the overlays.
    void resizeEvent(QResizeEvent* event) override;

private:
    PanadapterController* m_controller;
    QWidget* m_toolbar;
    QWidget* m_fullTools;
    QComboBox* m_presets;
    QComboBox* m_tracking;
    PanadapterDrawnView* m_drawn;
};
