#pragma once
// One panadapter window: one per radio (0 or 1) and display type ("A" main, "B" sub, "Y" main
// mini display, "Z" sub mini display), so at most eight. It binds the window to a radio that
// delivers spectrum frames, averages the frames of its type and hands them to the drawing
// views on the main thread, tells its views whether the display can be shown, keeps the
// per-window settings (span preset, tracking, smoothing, toolbar) and turns clicks in the
// spectrum into tuning, grabbing and deleting of spots.
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "bandmap/ActivityController.h"
#include "radio/Radio.h"
#include "radio/panadapter/PanadapterData.h"
#include "radio/panadapter/PanadapterDataAverager.h"
#include "ui/AuxiliaryWindowController.h"

class PanadapterProtocol;
class PanadapterSettingsController;
class PanadapterWindow;


// What draws averaged frames (main thread).
class PanadapterDbBinView {
public:
    virtual ~PanadapterDbBinView() = default;
    virtual void reset() = 0;
    virtual void handleData(const PanadapterData& frame, bool reset) = 0;
};

class PanadapterController : public AuxiliaryWindowController,
                             public PanadapterSubscriber,
                             public ActivityPanadapter {
    Q_OBJECT
public:
    // The per-window settings' names (each followed by the window's suffix).
    static QStringList settingNames();
    static QVariantMap defaults();
    static void registerDefaults();
    // "Radio1-A": the radio number + 1 and the type letter.
    static QString uniqueSuffix(int radio, char16_t type);
    static QString settingKey(const QString& name, int radio, char16_t type);
    static QString titleFor(int radio, char16_t type);

    // The registry: made on first request, kept for the rest of the run.
    static PanadapterController* controllerForPanadapter(char16_t type, int radio);
    static PanadapterController* existingController(char16_t type, int radio);
    static QList<PanadapterController*> controllersForRadio(int radio);
    static QList<PanadapterController*> allControllers();
    static void reopenAll();
    static void saveAllVisibilityStates();
    static void destroyAllForTesting();

    ~PanadapterController() override;

    char16_t panadapterType() const { return m_type; }
    int whichRadio() const { return m_radioNumber; }
    bool isMiniPan() const { return m_type == u'Y' || m_type == u'Z'; }
    int vfo() const { return (m_type == u'A' || m_type == u'Y') ? 1 : 2; }
    QString uniqueWindowNibName() const override;
    QString settingKey(const QString& name) const { return settingKey(name, m_radioNumber, m_type); }
    QString title() const { return titleFor(m_radioNumber, m_type); }

    // Shows the window, binding the hub's radio of this number first when none is bound.
    void showPanadapter();
    // The radio to show (nullptr: none). Binding the same radio again does nothing.
    void setRadio(Radio* radio);
    Radio* radio() const { return m_radio.data(); }
    PanadapterProtocol* panadapterRadio() const;

    bool canShowPanadapterWindow() const override { return m_canShow; }
    QString disabledReason() const { return m_reason; }
    void enablePanadapter();
    void disablePanadapter(const QString& reason);

    // Frames of the radio, on its data thread.
    void handlePanadapterData(const PanadapterData& frame) override;
    const PanadapterDataAverager& averager() const { return m_averager; }
    PanadapterDataAverager& averager() { return m_averager; }

    // Display type 1 (the radio's own screen) only.
    void updateReferenceLevel(qint64 level, int displayType);
    qint64 referenceLevel() const { return m_referenceLevel; }
    void setScale(double scale) { m_scale = scale; }
    double scale() const { return m_scale; }

    void updateActivities(const QList<Activity>& activities, quint64 band) override;
    void updateOverlays();

    void recenterPanadapter();
    // Preset 0 narrow, 1 medium, 2 wide, 3 focus.
    void changeSpanMode(int preset);
    void changeTrackingMode(int mode);
    void changeToolbarVisibility(bool visible);
    void setSmoothingFactor(double factor);
    void showSettings();
    PanadapterSettingsController* settingsController() const { return m_settings.get(); }

    // What gives the keyboard back to the current log's window after a click in a panadapter
    // (the program installs it; none: nothing).
    static void setMakeCurrentLogKey(std::function<void()> fn);

    // From the overlays: x in a view of that width; modifiers as ModifierKeys.
    void mouseMovedToX(double x, double width);
    void mouseDownAtX(double x, double width, unsigned modifierKeys);

    PanadapterWindow* panadapterWindow();

    // The main thread's count of frames handed to the views (tests).
    int framesShown() const { return m_framesShown; }
    // How often the overlays were marked for redrawing (tests).
    int overlayRefreshes() const { return m_overlayRefreshes; }

signals:
    // "PanadapterControllerAvailableNotification": enabled, and the reason when not.
    void availabilityChanged(bool enabled, const QString& reason);
    void trackingModeChanged(int mode);
    void spanModeChanged(int preset);

protected:
    QWidget* makeWindow() override;

private:
    PanadapterController(char16_t type, int radio);
    bool p_supplies(Radio* radio) const;
    std::optional<Activity> p_activityNear(quint64 hz, quint64* bandOut) const;
    void p_click(quint64 hz, unsigned modifierKeys);

    char16_t m_type;
    int m_radioNumber;
    QPointer<Radio> m_radio;
    PanadapterProtocol* m_subscribedTo = nullptr; // the radio frames come from
    QPointer<Radio> m_subscribedRadio;
    bool m_radioNeverSet = true;
    bool m_canShow = false;
    QString m_reason;
    std::atomic<qint64> m_referenceLevel{0};
    std::atomic<double> m_scale{0};
    PanadapterDataAverager m_averager; // the data thread's
    std::unique_ptr<PanadapterSettingsController> m_settings;
    PanadapterWindow* m_windowWidget = nullptr;
    std::optional<Activity> m_nearest;
    int m_framesShown = 0;
    int m_overlayRefreshes = 0;
};
