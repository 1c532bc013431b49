#pragma once
// One of the station's two amplifiers, the device registry's "Amplifier1" or "Amplifier2":
// its driver, chosen by the type name under its Type key, and its settings
// ("Amplifier1IsOpen", "Amplifier1PortName", ...). Amplifier 1 follows radio 1, amplifier 2
// radio 2. It is the delegate of its driver: it mirrors the driver's power and operate states
// into its keys, tells the operator when it is enabled, disabled or lost, and hands drive
// power and forward power to the amplifier controller.
// Main thread only.
#include <memory>
#include <QPointer>
#include <QString>

#include "station/Amplifier.h"
#include "station/StationPortDevice.h"

class AmplifierController;

class StationAmplifier : public StationPortDevice, public AmplifierDelegate {
    Q_OBJECT
public:
    static constexpr int kCount = 2;
    // The registry's kind of the amplifiers and the name of amplifier index 0 or 1.
    static inline const QString kKind = QStringLiteral("Amplifier");
    static QString instanceName(int index);
    // The kind's factory: an amplifier for "Amplifier1" or "Amplifier2", nothing otherwise.
    static std::unique_ptr<ExternalDevice> make(const QString& name);
    // The key of amplifier index 0 or 1: "Amplifier2" followed by the suffix.
    static QString key(int index, const char* suffix);

    explicit StationAmplifier(int index);
    ~StationAmplifier() override;

    int index() const { return m_index; }
    QString typeName() const;
    Amplifier* driver() const { return m_driver.get(); }
    void setController(AmplifierController* controller) { m_controller = controller; }

    // A new driver of the type under the Type key. An unknown type is replaced by "Phantom"
    // after an alert. The driver before is disabled first; when it was enabled, the amplifier
    // is no longer enabled.
    void chooseType();
    // Stores the driver's power and operate states under the PowerOnState and
    // OperateModeState keys.
    void updateIndicators();

    void enable() override;
    bool isOpen() const override;
    using StationPortDevice::forceDisable;

    // AmplifierDelegate.
    void operateModeDidChange(int which) override;
    void powerOnStateDidChange(int which) override;
    void forwardPowerDidChange(int which) override;
    void amplifierDidError(int which, const QString& message) override;
    void amplifierPortWasRemovedFromSystem(int which) override;
    void amplifierPortDidOpen(int which) override;
    void amplifierPortDidClose(int which) override;
    void forceDisable(int which) override;

signals:
    // The driver was replaced, or a state the window shows changed.
    void stateChanged(int index);

protected:
    QString choosePortFirstText() const override;
    void openOn(SerialPort* port) override;
    void close() override;

private:
    int m_index;
    std::unique_ptr<Amplifier> m_driver;
    QPointer<AmplifierController> m_controller;
};
