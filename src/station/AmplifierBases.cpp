/*
 * Translates serial port events into the amplifier's state and calls to its delegate. Received
 * bytes go to the serial base first, then to the driver's handleReceivedData, which can pass what
 * it decodes to reportPower and reportOperate. A serial connection starts with both states marked
 * as not yet reported, whatever values the fields still hold. The simulated amplifier has its own
 * enable, disable and toggles, so it runs without a port and changes its state itself.
 */
#include "station/AmplifierBases.h"

#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcAmplifier, "quorvel.amplifier")

AmplifierBaseSerial::AmplifierBaseSerial(const QString& typeName, const QString& portKey, int which,
                                         AmplifierDelegate* delegate)
    : Amplifier(typeName, which, delegate)
{
    portNameKey = portKey;
    portDataBits = 8;
    maximumAccumulatedPollCount = 10;
    pollResponseTimeoutInterval = 10.0;
}

AmplifierBaseSerial::~AmplifierBaseSerial() = default;

void AmplifierBaseSerial::enable()
{
    resetReports();
    SerialDeviceBase::enable();
}

void AmplifierBaseSerial::disable()
{
    // If closing the port leads back here through serialPortWasClosed, the inner call clears
    // enabled and reports, and the outer one stops at the check below, so the delegate hears of
    // one close.
    SerialDeviceBase::disable();
    if (!enabled)
        return;
    enabled = false;
    resetReports();
    if (amplifierDelegate)
        amplifierDelegate->amplifierPortDidClose(whichAmplifier);
}

void AmplifierBaseSerial::deviceStoppedResponding()
{
    if (amplifierDelegate)
        amplifierDelegate->forceDisable(whichAmplifier);
    SerialDeviceBase::deviceStoppedResponding();
}

void AmplifierBaseSerial::serialPortWasOpened(SerialPort*)
{
    enabled = true;
    resetReports();
    portDidOpen();
}

void AmplifierBaseSerial::portDidOpen()
{
    startPolling();
    if (amplifierDelegate)
        amplifierDelegate->amplifierPortDidOpen(whichAmplifier);
}

void AmplifierBaseSerial::serialPortDidReceiveData(SerialPort* port, const QByteArray& data)
{
    SerialDeviceBase::serialPortDidReceiveData(port, data);
    receivedByteCount += quint64(data.size());
    handleReceivedData(data);
}

void AmplifierBaseSerial::receiveBytes(const QByteArray& bytes)
{
    // These bytes bypass the serial base and the byte count, so they do not pass for a sign of
    // life from the port.
    handleReceivedData(bytes);
}

void AmplifierBaseSerial::serialPortWasRemovedFromSystem(SerialPort*)
{
    // Passes the news on and leaves enabled set; the connection's state is cleared by disable(),
    // which serialPortWasClosed calls.
    if (amplifierDelegate)
        amplifierDelegate->amplifierPortWasRemovedFromSystem(whichAmplifier);
}

void AmplifierBaseSerial::serialPortDidEncounterError(SerialPort*, const QString& message)
{
    if (amplifierDelegate)
        amplifierDelegate->amplifierDidError(whichAmplifier, message);
}

void AmplifierBaseSerial::serialPortWasClosed(SerialPort*)
{
    disable();
}

void AmplifierBaseSerial::reportPower(quint64 state)
{
    powerReported = true;
    if (powerState == state)
        return;
    powerState = state;
    if (amplifierDelegate)
        amplifierDelegate->powerOnStateDidChange(whichAmplifier);
}

void AmplifierBaseSerial::reportOperate(qint64 state)
{
    // Set before the comparison: a first report of standby matches the initial 0, so the delegate
    // is not called, yet the state is now known and the controller may choose a drive power by it.
    operateReported = true;
    if (operateState == state)
        return;
    operateState = state;
    if (amplifierDelegate)
        amplifierDelegate->operateModeDidChange(whichAmplifier);
}

// ---- the simulated amplifier ----

PhantomAmplifier::PhantomAmplifier(const QString& typeName, const QString& portKey, int which,
                                   AmplifierDelegate* delegate)
    : AmplifierBaseSerial(typeName, portKey, which, delegate),
      m_powerStateKey(typeName + QStringLiteral("PowerState"))
{
    powerState = UserDefaults::standard().boolean(m_powerStateKey) ? 1 : 0;
    operateState = 1;
}

void PhantomAmplifier::enable()
{
    // Both fields are overwritten before the delegate is called, so the old values are kept for
    // the two comparisons below.
    const quint64 powerBefore = powerState;
    const qint64 operateBefore = operateState;
    enabled = true;
    powerState = UserDefaults::standard().boolean(m_powerStateKey) ? 1 : 0;
    operateState = 1;
    // A simulated amplifier knows both states at once.
    powerReported = true;
    operateReported = true;
    if (!amplifierDelegate)
        return;
    amplifierDelegate->amplifierPortDidOpen(whichAmplifier);
    if (powerBefore != 1)
        amplifierDelegate->powerOnStateDidChange(whichAmplifier);
    if (operateBefore != 1)
        amplifierDelegate->operateModeDidChange(whichAmplifier);
}

void PhantomAmplifier::disable()
{
    if (!enabled)
        return;
    enabled = false;
    if (amplifierDelegate)
        amplifierDelegate->amplifierPortDidClose(whichAmplifier);
}

void PhantomAmplifier::togglePoweredOn()
{
    powerState = powerState == 1 ? 0 : 1;
    // Saved at once because enable() reads the power back from this key; the operate state is not
    // saved and returns to 1 there.
    UserDefaults::standard().setBool(m_powerStateKey, powerState == 1);
    if (amplifierDelegate)
        amplifierDelegate->powerOnStateDidChange(whichAmplifier);
}

void PhantomAmplifier::toggleOperateMode()
{
    operateState = operateState == 1 ? 0 : 1;
    if (amplifierDelegate)
        amplifierDelegate->operateModeDidChange(whichAmplifier);
}
