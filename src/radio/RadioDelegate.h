/*
 * Carries events from a radio driver to whoever owns it, as one-way calls that return nothing.
 * Mode and frequency changes identify their sender by Radio pointer, the port, error and lifecycle
 * events by radio number.
 */
#pragma once
#include <QString>
#include <QtGlobal>

#include "platform/Error.h"

// Only pointers to these two classes cross the interface, so an implementer that dereferences one
// must include its header.
class Radio;
class SerialPort;

// How a radio driver reports to the radio hub. Always called on the main thread.
class RadioDelegate {
public:
    virtual ~RadioDelegate() = default;
    virtual void modeDidChange(quint64 radioMode, Radio* radio) = 0;
    virtual void mainReceiveFrequencyDidChange(quint64 hz, Radio* radio) = 0;
    virtual void subReceiveFrequencyDidChange(quint64 hz, Radio* radio) = 0;
    virtual void transmitFrequencyDidChange(quint64 hz, Radio* radio, int oldBand, int newBand) = 0;
    virtual void didReceivedDecodedText(const QString& text) = 0;
    virtual void radioDidEncounterError(int whichRadio, const QLError& error) = 0;
    virtual void portWasRemovedFromSystem(SerialPort* port, int whichRadio) = 0;
    virtual void radioDidEnable(int whichRadio) = 0;
    virtual void radioDidDisable(int whichRadio) = 0;
    virtual void radioPortDidClose(int whichRadio) = 0;
    virtual void radioDidNotRespond(int whichRadio, double timeoutSeconds) = 0;
};
