#pragma once
// What the amplifier controller and an amplifier driver say to each other. A driver connects
// to one amplifier (over a serial line, the network, or not at all for the simulated one),
// keeps its power and operate states as the amplifier last reported them and tells its
// delegate, by amplifier index 0 or 1, what changed.
// Main thread only.
#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

Q_DECLARE_LOGGING_CATEGORY(lcAmplifier) // "quorvel.amplifier": the amplifier drivers

class AmplifierDelegate {
public:
    virtual ~AmplifierDelegate() = default;
    virtual void operateModeDidChange(int which) = 0;
    virtual void powerOnStateDidChange(int which) = 0;
    virtual void forwardPowerDidChange(int which) = 0;
    virtual void amplifierDidError(int which, const QString& message) = 0;
    virtual void amplifierPortWasRemovedFromSystem(int which) = 0;
    virtual void amplifierPortDidOpen(int which) = 0;
    virtual void amplifierPortDidClose(int which) = 0;
    // The driver gave up its connection on its own: the amplifier is no longer enabled.
    virtual void forceDisable(int which) = 0;
};

class Amplifier {
public:
    Amplifier(const QString& typeName, int which, AmplifierDelegate* delegate)
        : amplifierTypeName(typeName), whichAmplifier(which), amplifierDelegate(delegate)
    {
    }
    virtual ~Amplifier() = default;
    Amplifier(const Amplifier&) = delete;
    Amplifier& operator=(const Amplifier&) = delete;

    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual void togglePoweredOn() = 0;
    virtual void toggleOperateMode() = 0;
    // Starts the amplifier's tuner, for a driver whose hasTuneATU is set.
    virtual void tuneATU() {}
    // The radio's new transmit frequency in hertz.
    virtual void handleTransmitFrequencyDidChange(quint64 hz) { Q_UNUSED(hz); }
    // Whether the driver is connected (its port open, its socket connected, or the simulated
    // amplifier switched on).
    virtual bool isEnabled() const { return enabled; }
    // The bytes of an unfinished reply the driver holds.
    virtual qsizetype bufferedBytes() const { return 0; }

    // Hands the bytes to the driver as if its amplifier had sent them (fuzzing, benchmarks).
    virtual void receiveBytes(const QByteArray& bytes) { Q_UNUSED(bytes); }

    QString amplifierTypeName;
    int whichAmplifier = 0;
    AmplifierDelegate* amplifierDelegate = nullptr;
    bool isTCP = false;
    bool enabled = false;
    bool hasTuneATU = false;
    bool hasForwardPower = false;
    quint64 powerState = 0;   // 0 off, 1 on
    qint64 operateState = 0;  // 0 standby, 1 operate
    double forwardPower = 0;
    QString connectionProperties;
    // Whether the amplifier has told its power and its operate state since the driver was
    // enabled: until both are known the radio's drive power is left alone.
    bool powerReported = false;
    bool operateReported = false;
    // Every byte the amplifier has sent since the driver was made.
    quint64 receivedByteCount = 0;

    // The largest unfinished reply a driver keeps; a longer one is dropped with a log line.
    static constexpr qsizetype kMaxUnterminated = 256;

protected:
    void resetReports()
    {
        powerReported = false;
        operateReported = false;
    }
};
