#pragma once
// The settings of one panadapter window: the widths of the four span presets and the tracking
// mode, applied to the radio. A changed span of a main or sub display is announced as
// "PanSpanWidthDidChange" (userInfo "PanSpanMode", "WhichRadio", "WhichVFO").
#include <QObject>
#include <QPointer>
#include <QString>

class PanadapterController;
class QLineEdit;
class QWidget;

class PanadapterSettingsController : public QObject {
    Q_OBJECT
public:
    static QString spanWidthDidChangeNotification() { return QStringLiteral("PanSpanWidthDidChange"); }
    // The width key of a preset (0 narrow, 1 medium, 2 wide, 3 focus) and its centring mode.
    static QString widthName(int preset);
    static int centerModeForPreset(int preset);

    explicit PanadapterSettingsController(PanadapterController* controller);
    ~PanadapterSettingsController() override;

    QString title() const;
    QWidget* window();  // made on first use; applies the stored settings to the radio
    void showWindow();
    QLineEdit* spanField(int preset);

    // A span field's text (kHz): a whole number above 0 is stored and applied; anything else
    // is refused and the field shows the stored width again. Answers whether it was taken.
    bool changeSpan(int preset, const QString& text);
    void changeTrackingMode(int mode);
    // The stored preset's span to the radio (main and sub displays), then the tracking mode.
    void configurePanadapter();
    void configureWindowControls();

private:
    PanadapterController* m_controller;
    QPointer<QWidget> m_window;
    QLineEdit* m_fields[4] = {};
};
