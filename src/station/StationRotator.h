#pragma once
// One of the station's three rotators, the device registry's "Rotator1", "Rotator2" or
// "Rotator3": its driver, chosen by the type name under its Type key, and its settings
// ("Rotator2IsEnabled", "Rotator2PortName", ...). It is the delegate of its driver and tells
// the operator when the rotator is enabled, disabled or lost.
// Main thread only.
#include <memory>
#include <QString>

#include "station/Rotator.h"
#include "station/StationPortDevice.h"

class RotatorBase;

class StationRotator : public StationPortDevice, public RotatorDelegate {
    Q_OBJECT
public:
    static constexpr int kCount = 3;
    // The registry's kind of the rotators and the name of rotator index 0 to 2.
    static inline const QString kKind = QStringLiteral("Rotator");
    static QString instanceName(int index);
    // The kind's factory: a rotator for "Rotator1" to "Rotator3", nothing for another name.
    static std::unique_ptr<ExternalDevice> make(const QString& name);
    // The key of rotator index 0 to 2: "Rotator2" followed by the suffix.
    static QString key(int index, const char* suffix);

    explicit StationRotator(int index);
    ~StationRotator() override;

    int index() const { return m_index; }
    QString typeName() const;
    RotatorBase* driver() const { return m_driver.get(); }
    // A new driver of the type under the Type key (the old one is closed first); its line
    // settings are stored under the SerialProperties key.
    void chooseType();
    // Turns the rotator when it is enabled; nothing otherwise.
    void setBearing(double degrees);
    void stop();
    // The last bearing the rotator reported, from its Bearing key.
    double bearingDegrees() const;

    bool isOpen() const override;

    // RotatorDelegate.
    void portDidOpen(int whichRotator) override;
    void portDidClose(int whichRotator) override;
    void portWasRemovedFromSystem(int whichRotator) override;

protected:
    QString choosePortFirstText() const override;
    void openOn(SerialPort* port) override;
    void close() override;

private:
    int m_index;
    std::unique_ptr<RotatorBase> m_driver;
};
