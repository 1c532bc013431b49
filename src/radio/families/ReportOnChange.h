#pragma once
// The drivers' one way of telling the hub about a value: compare it with the radio's stored
// property and, only when they differ, store it and call the delegate. The transmit report
// carries the bands of the previous and the new transmit frequency. Each call answers whether
// the value changed.
//
// A family that compares with what it last announced, rather than with the property (its
// property may be moved without a report), passes that value as `announced`; `tell` false
// stores the value without a report (the hub is not to hear this radio now).
#include "radio/Radio.h"
#include "radio/RadioBands.h"
#include "radio/RadioDelegate.h"

namespace ReportOnChange {

inline bool mainReceive(Radio& r, quint64 hz)
{
    if (hz == r.mainReceiveFrequency())
        return false;
    r.setMainReceiveFrequency(hz);
    if (RadioDelegate* d = r.radioDelegate())
        d->mainReceiveFrequencyDidChange(hz, &r);
    return true;
}

inline bool subReceive(Radio& r, quint64 hz)
{
    if (hz == r.subReceiveFrequency())
        return false;
    r.setSubReceiveFrequency(hz);
    if (RadioDelegate* d = r.radioDelegate())
        d->subReceiveFrequencyDidChange(hz, &r);
    return true;
}

// `onBandOnly`: a frequency outside every band is stored but not told.
inline bool transmit(Radio& r, quint64 hz, bool onBandOnly = false)
{
    if (hz == r.transmitFrequency())
        return false;
    const int oldBand = RadioBands::bandForFrequency(r.transmitFrequency());
    const int newBand = RadioBands::bandForFrequency(hz);
    r.setTransmitFrequency(hz);
    if (onBandOnly && newBand == 0)
        return true;
    if (RadioDelegate* d = r.radioDelegate())
        d->transmitFrequencyDidChange(hz, &r, oldBand, newBand);
    return true;
}

inline bool mode(Radio& r, quint64 m)
{
    if (m == r.radioMode())
        return false;
    r.setRadioMode(m);
    if (RadioDelegate* d = r.radioDelegate())
        d->modeDidChange(m, &r);
    return true;
}

// A radio with one frequency for receive and transmit: when it moves, both are stored before
// the hub hears of either (the main receiver, then the transmitter from its old band).
inline bool receiveAndTransmit(Radio& r, quint64 hz)
{
    if (hz == r.mainReceiveFrequency())
        return false;
    const int oldBand = RadioBands::bandForFrequency(r.transmitFrequency());
    r.setMainReceiveFrequency(hz);
    r.setTransmitFrequency(hz);
    if (RadioDelegate* d = r.radioDelegate()) {
        d->mainReceiveFrequencyDidChange(hz, &r);
        d->transmitFrequencyDidChange(hz, &r, oldBand, RadioBands::bandForFrequency(hz));
    }
    return true;
}

// Against what was last announced.
inline bool mainReceive(Radio& r, quint64 hz, quint64& announced, bool tell = true)
{
    if (hz == announced)
        return false;
    announced = hz;
    r.setMainReceiveFrequency(hz);
    if (RadioDelegate* d = r.radioDelegate(); d && tell)
        d->mainReceiveFrequencyDidChange(hz, &r);
    return true;
}

inline bool subReceive(Radio& r, quint64 hz, quint64& announced, bool tell = true)
{
    if (hz == announced)
        return false;
    announced = hz;
    r.setSubReceiveFrequency(hz);
    if (RadioDelegate* d = r.radioDelegate(); d && tell)
        d->subReceiveFrequencyDidChange(hz, &r);
    return true;
}

// The old band is that of the frequency last announced.
inline bool transmit(Radio& r, quint64 hz, quint64& announced, bool tell = true)
{
    if (hz == announced)
        return false;
    const int oldBand = RadioBands::bandForFrequency(announced);
    const int newBand = RadioBands::bandForFrequency(hz);
    announced = hz;
    r.setTransmitFrequency(hz);
    if (RadioDelegate* d = r.radioDelegate(); d && tell)
        d->transmitFrequencyDidChange(hz, &r, oldBand, newBand);
    return true;
}

// Tells the hub the radio's frequencies again, unchanged (main, sub, then transmit on its own
// band): the hub is to re-read them, as after a change of how the station is operated.
inline void restate(Radio& r)
{
    RadioDelegate* d = r.radioDelegate();
    if (!d)
        return;
    d->mainReceiveFrequencyDidChange(r.mainReceiveFrequency(), &r);
    d->subReceiveFrequencyDidChange(r.subReceiveFrequency(), &r);
    const int band = RadioBands::bandForFrequency(r.transmitFrequency());
    d->transmitFrequencyDidChange(r.transmitFrequency(), &r, band, band);
}

// The sub receiver is gone (its frequency is 0), told even when it already was.
inline void subReceiverGone(Radio& r)
{
    r.setSubReceiveFrequency(0);
    if (RadioDelegate* d = r.radioDelegate())
        d->subReceiveFrequencyDidChange(0, &r);
}

} // namespace ReportOnChange
