#pragma once
// What two-radio listening reaches: the SO2R switch box, radio control, the simulator's
// audio, the programmable keypad and the message engine. The application object holds one
// set of links; a link left null is simply not called.
#include <QString>

class So2rBoxRouting {
public:
    virtual ~So2rBoxRouting() = default;
    virtual void chooseReceive1() = 0;
    virtual void chooseReceive2() = 0;
    virtual void chooseReceiveBoth() = 0;
    // Re-reads "SO2RBlend".
    virtual void changeBlend() = 0;
};

class RadioRouting {
public:
    virtual ~RadioRouting() = default;
    virtual void setListeningOnRadio1(bool on) = 0;
    virtual void setListeningOnRadio2(bool on) = 0;
    virtual void transmitRadio1() = 0;
    virtual void transmitRadio2() = 0;
    virtual void changeTransmitRadio(int radio) = 0;
    virtual int whichRadioIsTransmit() const = 0;
};

class SimulatorRouting {
public:
    virtual ~SimulatorRouting() = default;
    virtual void updateAudioRouting() = 0;
};

class KeypadRouting {
public:
    virtual ~KeypadRouting() = default;
    virtual void audioRoutingChangedTo(int routing) = 0;
};

class MessageEngineRouting {
public:
    virtual ~MessageEngineRouting() = default;
    virtual bool messageIsTransmitting() const = 0;
    // Configuration 0 and the two radios' submodes differ.
    virtual bool is2T2RRunAndPounce() const = 0;
    virtual void abortRepeatCQ() = 0;
    virtual void stopTransmitting() = 0;
};

struct ListeningLinks {
    So2rBoxRouting* so2rBox = nullptr;
    RadioRouting* radios = nullptr;
    SimulatorRouting* simulator = nullptr;
    KeypadRouting* keypad = nullptr;
    MessageEngineRouting* messages = nullptr;
};
