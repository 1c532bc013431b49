#pragma once
// What the rotator controller asks of every rotator driver, and what a driver tells it.
#include <QString>

class SerialPort;

// Each call carries the rotator's index (0 to 2).
class RotatorDelegate {
public:
    virtual ~RotatorDelegate() = default;
    virtual void portDidOpen(int whichRotator) = 0;
    virtual void portDidClose(int whichRotator) = 0;
    virtual void portWasRemovedFromSystem(int whichRotator) = 0;
};

class Rotator {
public:
    // Posted by a driver when its rotator reports a new bearing: object the driver, userInfo
    // "bearing" (whole degrees) and "ID" (the rotator's index).
    static inline const QString kDidChangeBearingNotification = QStringLiteral("RotatorDidChangeBearingNotification");

    virtual ~Rotator() = default;
    // The port to use; the driver sets its line settings on it and becomes its delegate.
    virtual void setPort(SerialPort* port) = 0;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Turns to the bearing in degrees.
    virtual void changeBearing(double degrees) = 0;
    virtual void stop() = 0;

    virtual RotatorDelegate* delegate() const = 0;
    virtual void setDelegate(RotatorDelegate* delegate) = 0;
    // The line settings as the window shows them ("9600 8N1").
    virtual QString connectionProperties() const = 0;
    virtual int whichRotator() const = 0;
    virtual void setWhichRotator(int index) = 0;
    // The last bearing the rotator reported, whole degrees.
    virtual int bearing() const = 0;
};
