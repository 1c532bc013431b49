#pragma once
// The station's two linear amplifiers, a member of the device list. Each amplifier is a named
// instance of the device registry ("Amplifier1", "Amplifier2", made by the amplifier kind's
// factory); amplifier 1 follows radio 1 and amplifier 2 radio 2. The controller follows the
// radios' frequency, band and mode, sets the radio's drive power from a table kept per
// amplifier type, state, band and mode, holds the peak of the forward power, and takes both
// amplifiers through quit, re-enabling, sleep and wake.
// Main thread only.
#include <functional>
#include <memory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "platform/ExternalDevice.h"

class Amplifier;
class RadioController;
class StationAmplifier;

class AmplifierController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("AmplifierController");
    static inline const QString kDrivePowersKey = QStringLiteral("DrivePowers");
    static inline const QString kWindowOpenAtQuit = QStringLiteral("AmplifierWindowIsOpenAtQuit");
    // The registry's instance of that name, made on first call.
    static AmplifierController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);
    ~AmplifierController() override;

    // Registers the defaults of its settings; called once by the program entry.
    static QVariantMap defaults();
    static void registerDefaults();
    // The type names of the amplifier drivers, sorted without regard to case.
    static QStringList amplifierTypeNames();
    // The key of amplifier index 0 or 1: "Amplifier1" followed by the suffix.
    static QString key(int index, const char* suffix);

    // Amplifier index 0 or 1, and its driver; nothing for another index.
    StationAmplifier* amplifier(int index) const;
    Amplifier* driver(int index) const;

    // The radios the amplifiers follow (default: the program's radio hub).
    void setRadioController(RadioController* radios);
    RadioController* radios() const;
    // Whether a CW message is being keyed (default: never).
    void setCwMessageIsPlayingProvider(std::function<bool()> provider);
    // The Amplifiers window: whether it is shown, and showing it.
    void setWindowHooks(std::function<bool()> isVisible, std::function<void()> show);

    // What the window's controls do, by amplifier index.
    void toggleEnable(int index, bool on);
    void chooseAmplifierType(int index, const QString& typeName);
    void choosePort(int index, const QString& portName);
    void changePowerOn(int index);
    void changeOperateMode(int index);
    void tuneATU(int index);
    void saveAmplifierDrivePower(int index);
    // The network settings of a network amplifier. A port outside 1 to 65535 is refused
    // (false) and the stored settings are kept.
    bool changeTcpSettings(int index, const QString& address, qint64 port, const QString& mac);

    // The drive-power key of the amplifier ("KPA500_Operate_20m_CW"); empty while its radio is
    // outside every band.
    QString drivePowerKey(int index) const;
    // The drive power the table holds for the key, or 25 in operate and 100 in standby.
    QVariant drivePowerForKey(const QString& key, int index) const;
    // Sets the radio's drive power when the amplifier asks for it to be set automatically, is
    // powered and has told both its power and operate states.
    void changeTransmitPowerForAmplifier(int index);
    // The amplifier reported forward power: the display holds the peak while anything plays
    // or the radio transmits.
    void forwardPowerDidChange(int index);
    double shownForwardPower(int index) const;

    // ExternalDevice: each operation reaches both amplifiers in order.
    void quit() override;
    void reenable() override;
    void sleep() override;
    void awake() override;
    void reopenWindow() override;

signals:
    void amplifierStateChanged(int index);

private:
    AmplifierController();
    double m_shownForwardPower[2] = {0, 0};
    QPointer<RadioController> m_radios;
    bool m_radiosSet = false;
    std::function<bool()> m_cwPlaying;
    std::function<bool()> m_windowVisible;
    std::function<void()> m_showWindow;
};
