#pragma once
// The drivers' one way of telling the hub about a value: compare it with the radio's stored
// property and, only when they differ, store it and call the delegate. The transmit report
// carries the bands of the previous and the new transmit frequency.
#include "radio/Radio.h"
#include "radio/RadioBands.h"
#include "radio/RadioDelegate.h"

namespace ReportOnChange {

inline void mainReceive(Radio& r, quint64 hz)
{
    if (hz == r.mainReceiveFrequency())
        return;
    r.setMainReceiveFrequency(hz);
    if (RadioDelegate* d = r.radioDelegate())
        d->mainReceiveFrequencyDidChange(hz, &r);
}

inline void subReceive(Radio& r, quint64 hz)
{
    if (hz == r.subReceiveFrequency())
        return;
    r.setSubReceiveFrequency(hz);
    if (RadioDelegate* d = r.radioDelegate())
        d->subReceiveFrequencyDidChange(hz, &r);
}

inline void transmit(Radio& r, quint64 hz)
{
    if (hz == r.transmitFrequency())
        return;
    const int oldBand = RadioBands::bandForFrequency(r.transmitFrequency());
    const int newBand = RadioBands::bandForFrequency(hz);
    r.setTransmitFrequency(hz);
    if (RadioDelegate* d = r.radioDelegate())
        d->transmitFrequencyDidChange(hz, &r, oldBand, newBand);
}

inline void mode(Radio& r, quint64 m)
{
    if (m == r.radioMode())
        return;
    r.setRadioMode(m);
    if (RadioDelegate* d = r.radioDelegate())
        d->modeDidChange(m, &r);
}

} // namespace ReportOnChange
