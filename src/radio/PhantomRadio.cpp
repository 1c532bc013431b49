/*
 * Simulates a transceiver in memory: a tuning call updates the state held by the base, writes it
 * to the user defaults and reports it to the delegate. Frequency reports are direct calls, while
 * mode reports go through Dispatch::onMain. The transmit frequency follows the main receiver, or
 * the sub receiver when split is on. A delegate may delete the radio while handling a report, so
 * methods that carry on afterwards hold a QPointer to themselves and test it first.
 */
#include "radio/PhantomRadio.h"

#include "platform/Logging.h"

#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"

#include <QLoggingCategory>
#include <QPointer>


PhantomRadio::PhantomRadio(const QString& typeName, const QString& portKey, int which,
                           RadioDelegate* delegate, QObject* parent)
    : RadioBaseSerial(typeName, portKey, which, delegate, parent)
{
    setTransmitPower(25);
    setHasTRDetection(true);
    setIsTransmitting(false);
    setHasSubReceiver(true);
    setSubReceiverIsOn(true);
    dontPoll = true;
    // Restoring reads keys chosen by whichRadio(), so the base must be constructed first.
    initializeState();
}

void PhantomRadio::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

QVariantMap PhantomRadio::defaults()
{
    return {
        {QStringLiteral("PhantomRadio1MainReceiveFrequency"), quint64(14002000)},
        {QStringLiteral("PhantomRadio2MainReceiveFrequency"), quint64(21002000)},
        {QStringLiteral("PhantomRadio1SubReceiveFrequency"), quint64(14002000)},
        {QStringLiteral("PhantomRadio2SubReceiveFrequency"), quint64(21002000)},
        {QStringLiteral("PhantomRadio1TransmitFrequency"), quint64(14002000)},
        {QStringLiteral("PhantomRadio2TransmitFrequency"), quint64(21002000)},
        {QStringLiteral("PhantomRadio1Mode"), quint64(3)},
        {QStringLiteral("PhantomRadio2Mode"), quint64(3)},
    };
}

QString PhantomRadio::key(const char* what) const
{
    // Radio 0 uses the "PhantomRadio1" keys and any other number the "PhantomRadio2" keys: radio 0
    // with "Mode" gives "PhantomRadio1Mode".
    return QStringLiteral("PhantomRadio%1%2").arg(whichRadio() == 0 ? 1 : 2).arg(QLatin1String(what));
}

void PhantomRadio::store(const char* what, quint64 value) const
{
    UserDefaults::standard().setValue(key(what), value);
}

void PhantomRadio::initializeState()
{
    auto& d = UserDefaults::standard();
    setRadioMode(quint64(d.integer(key("Mode"))));
    setMainReceiveFrequency(quint64(d.integer(key("MainReceiveFrequency"))));
    setSubReceiveFrequency(quint64(d.integer(key("SubReceiveFrequency"))));
    setTransmitFrequency(quint64(d.integer(key("TransmitFrequency"))));
    QPointer<PhantomRadio> self(this);
    // The setters above report nothing; the delegate hears of the restored state from this call,
    // which may find the radio already deleted.
    Dispatch::onMain([self] {
        if (!self)
            return;
        if (RadioDelegate* delegate = self->radioDelegate())
            delegate->modeDidChange(self->radioMode(), self);
        // The normal tuning path reports both frequencies, and the empty mode name leaves the
        // restored mode alone. If either frequency lies outside the bands, neither is reported.
        if (self)
            self->changeReceiveFrequency(self->mainReceiveFrequency(), self->transmitFrequency(), QString());
    });
}

bool PhantomRadio::respondsTo(RadioOp op) const
{
    // Callers ask here before sending an operation, so a new override needs its case in this list
    // too.
    switch (op) {
    case RadioOp::ChangeSubReceiverFrequency:
    case RadioOp::ChangeBand:
    case RadioOp::HasBand:
    case RadioOp::ToggleSplit:
    case RadioOp::VfoAUp:
    case RadioOp::VfoADown:
    case RadioOp::VfoBUp:
    case RadioOp::VfoBDown:
    case RadioOp::RitXitUp:
    case RadioOp::RitXitDown:
    case RadioOp::RitXitClear:
    case RadioOp::ChangeModeToCW:
    case RadioOp::ChangeModeToSSB:
    case RadioOp::ChangeModeToFSK:
    case RadioOp::ChangeModeToPSK:
    case RadioOp::ChangeModeToData:
    case RadioOp::ChangeModeToFM:
    case RadioOp::SubRxOn:
    case RadioOp::SubRxOff:
    case RadioOp::ToggleSubReceiver:
    case RadioOp::PassbandWidth:
    case RadioOp::NarrowRXFilter:
    case RadioOp::WidenRXFilter:
    case RadioOp::ChangeSetPower:
    case RadioOp::TransmitMode:
    case RadioOp::ReceiveMode:
    case RadioOp::ToggleRXInput:
    case RadioOp::ToggleRXOutput:
        return true;
    default:
        return false;
    }
}

bool PhantomRadio::hasBand(int band) const
{
    // Zero is the answer of bandForFrequency for a frequency outside the table, so it never counts
    // as a band.
    return band != 0 && RadioBands::allBands().contains(band);
}

bool PhantomRadio::passesBandTest(quint64 hz) const
{
    const int band = RadioBands::bandForFrequency(hz);
    return band != 0 && hasBand(band);
}

void PhantomRadio::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    // Both are tested before anything changes, so the pair is taken or refused whole: receive
    // 14,010,000 with transmit 14,360,000 changes nothing, not even the mode.
    if (!passesBandTest(rx) || !passesBandTest(tx))
        return;
    QPointer<PhantomRadio> self(this);
    setMainReceiveFrequency(rx);
    store("MainReceiveFrequency", rx);
    // Must be read before the new transmit frequency is set, or the report would give the new band
    // as the old one.
    const int oldBand = RadioBands::bandForFrequency(transmitFrequency());
    setTransmitFrequency(tx);
    store("TransmitFrequency", tx);
    if (m_delegate)
        m_delegate->mainReceiveFrequencyDidChange(rx, this);
    if (self && m_delegate)
        m_delegate->transmitFrequencyDidChange(tx, this, oldBand, RadioBands::bandForFrequency(tx));
    // Comes after the transmit frequency is set, because SSB picks its sideband from it.
    if (self)
        changeMode(qsoModeName);
}

void PhantomRadio::changeSubReceiverFrequency(quint64 hz, const QString& qsoModeName)
{
    if (!passesBandTest(hz))
        return;
    QPointer<PhantomRadio> self(this);
    setSubReceiveFrequency(hz);
    if (m_delegate)
        m_delegate->subReceiveFrequencyDidChange(hz, this);
    if (!self)
        return;
    store("SubReceiveFrequency", hz);
    // In split the sub receiver's frequency is also the transmit frequency, so the two move
    // together.
    if (splitIsOn)
        updateTransmitFreq(hz);
    if (self)
        changeMode(qsoModeName);
}

void PhantomRadio::updateTransmitFreq(quint64 hz)
{
    // A frequency outside the bands leaves transmit at its last value: stepping VFO A up from
    // 14,350,000 without split moves receive to 14,350,050 while transmit stays at 14,350,000.
    if (!passesBandTest(hz))
        return;
    const int oldBand = RadioBands::bandForFrequency(transmitFrequency());
    setTransmitFrequency(hz);
    store("TransmitFrequency", hz);
    if (m_delegate)
        m_delegate->transmitFrequencyDidChange(hz, this, oldBand, RadioBands::bandForFrequency(hz));
}

void PhantomRadio::toggleSplit()
{
    splitIsOn = !splitIsOn;
    // Turning split on takes the sub receiver's frequency for transmit, turning it off takes the
    // main one; neither receive frequency moves.
    updateTransmitFreq(splitIsOn ? subReceiveFrequency() : mainReceiveFrequency());
}

void PhantomRadio::changeVFOAByDelta(qint64 delta)
{
    // The sum is made in signed numbers so that a negative step works: 21,002,000 with -50 gives
    // 21,001,950.
    const quint64 f = quint64(qint64(mainReceiveFrequency()) + delta);
    setMainReceiveFrequency(f);
    store("MainReceiveFrequency", f);
    QPointer<PhantomRadio> self(this);
    // Without split, transmit follows VFO A, and its report goes out before the receive report
    // below.
    if (!splitIsOn)
        updateTransmitFreq(f);
    if (self && m_delegate)
        m_delegate->mainReceiveFrequencyDidChange(f, this);
}

void PhantomRadio::changeVFOBByDelta(qint64 delta)
{
    const quint64 f = quint64(qint64(subReceiveFrequency()) + delta);
    setSubReceiveFrequency(f);
    store("SubReceiveFrequency", f);
    QPointer<PhantomRadio> self(this);
    // VFO B carries the transmit frequency only in split; otherwise just the sub receiver moves.
    if (splitIsOn)
        updateTransmitFreq(f);
    if (self && m_delegate)
        m_delegate->subReceiveFrequencyDidChange(f, this);
}

void PhantomRadio::ritXitUp()
{
    // The offset is made by moving receive alone, 20 Hz a step: from 14,002,000 it goes to
    // 14,002,020 while transmit stays, which lets ritXitClear return to the transmit frequency.
    setMainReceiveFrequency(mainReceiveFrequency() + 20);
    store("MainReceiveFrequency", mainReceiveFrequency());
    if (m_delegate)
        m_delegate->mainReceiveFrequencyDidChange(mainReceiveFrequency(), this);
}

void PhantomRadio::ritXitDown()
{
    setMainReceiveFrequency(mainReceiveFrequency() - 20);
    store("MainReceiveFrequency", mainReceiveFrequency());
    if (m_delegate)
        m_delegate->mainReceiveFrequencyDidChange(mainReceiveFrequency(), this);
}

void PhantomRadio::ritXitClear()
{
    // With no offset there is nothing to store or report.
    if (mainReceiveFrequency() == transmitFrequency())
        return;
    setMainReceiveFrequency(transmitFrequency());
    store("MainReceiveFrequency", mainReceiveFrequency());
    if (m_delegate)
        m_delegate->mainReceiveFrequencyDidChange(mainReceiveFrequency(), this);
}

void PhantomRadio::changeMode(const QString& name)
{
    // An empty name means "keep the mode" and passes without a warning; the match is exact, so
    // "cw" is logged as unsupported.
    if (name == QLatin1String("CW"))
        changeModeToCW();
    else if (name == QLatin1String("SSB"))
        changeModeToSSB();
    else if (name == QLatin1String("FSK"))
        changeModeToFSK();
    else if (name == QLatin1String("PSK"))
        changeModeToPSK();
    else if (name == QLatin1String("Data"))
        changeModeToData();
    else if (name == QLatin1String("FM"))
        changeModeToFM();
    else if (!name.isEmpty())
        qCWarning(lcPhantom, "Unsupported mode for phantom radio: %s", qUtf8Printable(name));
    store("Mode", radioMode());
}

void PhantomRadio::changeModeToCW()
{
    // CW has two radio modes, and the user's sideband preference picks 4 over 3.
    setModeAndReport(UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband")) ? 4 : 3);
}

void PhantomRadio::changeModeToSSB()
{
    // Below 14 MHz SSB means LSB (1), from there up USB (2): 7,100,000 gives 1 and 14,000,000
    // gives 2.
    setModeAndReport(transmitFrequency() < 14'000'000 ? 1 : 2);
}

void PhantomRadio::setModeAndReport(quint64 mode)
{
    // The mode is set and stored at once, so radioMode() is current even before the delegate hears
    // of it.
    setRadioMode(mode);
    store("Mode", mode);
    QPointer<PhantomRadio> self(this);
    // Reported on the next turn so frequency reports of the same call arrive first.
    Dispatch::onMain([self, mode] {
        // The delegate is looked up when the call runs, not when it is queued. The captured mode
        // lets two quick changes each report their own value.
        if (self && self->radioDelegate())
            self->radioDelegate()->modeDidChange(mode, self);
    });
}

void PhantomRadio::changeBand(int band)
{
    // Each start equals the band's lower edge in RadioBands, which counts as inside the band, so
    // it passes the band test in changeReceiveFrequency.
    static const QHash<int, quint64> starts{
        {160, 1'800'000},      {80, 3'500'000},       {60, 5'330'500},       {40, 7'000'000},
        {20, 14'000'000},      {15, 21'000'000},      {10, 28'000'000},      {6, 50'000'000},
        {4, 70'000'000},       {2, 144'000'000},      {222, 222'000'000},    {70, 420'000'000},
        {902, 902'000'000},    {1200, 1'240'000'000}, {2300, 2'300'000'000}, {3300, 3'300'000'000},
        {5650, 5'650'000'000},
    };
    const auto it = starts.constFind(band);
    if (it == starts.cend())
        return;
    // Receive and transmit both go to the start and the mode is kept: band 20 puts both at
    // 14,000,000.
    changeReceiveFrequency(it.value(), it.value(), QString());
}

void PhantomRadio::enableSubRX(bool on)
{
    if (subReceiverIsOn() != on)
        setSubReceiverIsOn(on);
}

void PhantomRadio::narrowRXFilter()
{
    // Stopping at 50 or less keeps the unsigned subtraction below from wrapping. A width of 80
    // would become 30 and is held at 50.
    if (passbandWidthA < 51)
        return;
    passbandWidthA = std::max<quint64>(passbandWidthA - 50, 50);
}

void PhantomRadio::widenRXFilter()
{
    // The mirror of narrowing, with 600 as the ceiling: 580 would become 630 and is held at 600.
    if (passbandWidthA > 599)
        return;
    passbandWidthA = std::min<quint64>(passbandWidthA + 50, 600);
}

void PhantomRadio::transmitMode()
{
    // Only a log line is written; isTransmitting() keeps its value.
    qCInfo(lcPhantom, "PTT ON!");
}
void PhantomRadio::receiveMode()
{
    qCInfo(lcPhantom, "PTT OFF!");
}
void PhantomRadio::toggleRXInput()
{
    qCInfo(lcPhantom, "%s", "toggleRXInput");
}
void PhantomRadio::toggleRXOutput()
{
    qCInfo(lcPhantom, "%s", "toggleRXOutput");
}
