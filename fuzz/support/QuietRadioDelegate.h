/*
 * Gives the fuzz programs a delegate to pass to the drivers they build: every callback has an
 * empty body, so a driver can report freely while the program judges it by the driver's own state
 * and buffers.
 */
#pragma once
#include "radio/RadioDelegate.h"

// A radio delegate that hears everything and keeps nothing.
class QuietRadioDelegate : public RadioDelegate {
public:
    void modeDidChange(quint64, Radio*) override {}
    void mainReceiveFrequencyDidChange(quint64, Radio*) override {}
    void subReceiveFrequencyDidChange(quint64, Radio*) override {}
    void transmitFrequencyDidChange(quint64, Radio*, int, int) override {}
    void didReceivedDecodedText(const QString&) override {}
    void radioDidEncounterError(int, const QLError&) override {}
    void portWasRemovedFromSystem(SerialPort*, int) override {}
    void radioDidEnable(int) override {}
    void radioDidDisable(int) override {}
    void radioPortDidClose(int) override {}
    void radioDidNotRespond(int, double) override {}
};
