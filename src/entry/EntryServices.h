#pragma once
// What the entry lines ask of the parts of the program around them: the radios, the CW
// keyer, the rotators, the partial-call matcher, call validity and the target location.
// Each service is a small interface with a plain stand-in, so the lines work before the
// real component is present; tests put recording ones in.
#include <QChar>
#include <QString>
#include <functional>
#include <memory>

#include "entry/EntryMessageSender.h"

class QsoEntryController;

// One radio as the entry lines see it (frequencies in hertz, driver-level radio mode).
struct EntryRadioState {
    quint64 mainReceiveFrequency = 0;
    quint64 subReceiveFrequency = 0;
    quint64 transmitFrequency = 0;
    int radioMode = 3;  // CW
};

class EntryRadios {
public:
    virtual ~EntryRadios() = default;
    // 0 radio 1, 1 radio 2, 2 the transmitting radio.
    virtual EntryRadioState radio(int which) const
    {
        (void)which;
        return {};
    }

    // Commands of the call field and the run/pounce actions. `which` as above; an absent
    // radio does nothing. An empty mode name leaves the radio's mode alone.
    virtual bool hasSubReceiver(int which) const
    {
        (void)which;
        return false;
    }
    virtual void changeReceiveFrequency(int which, quint64 receiveHz, quint64 transmitHz, const QString& modeName)
    {
        (void)which;
        (void)receiveHz;
        (void)transmitHz;
        (void)modeName;
    }
    virtual void changeSubReceiverFrequency(int which, quint64 hz, const QString& modeName)
    {
        (void)which;
        (void)hz;
        (void)modeName;
    }
    virtual void changeBand(int which, int band)
    {
        (void)which;
        (void)band;
    }
    // QSO mode number to radio number 0 or 1 (the hub's mode action).
    virtual void changeMode(int qsoMode, int radioNumber)
    {
        (void)qsoMode;
        (void)radioNumber;
    }
    virtual void toggleSpotTone() {}

    // Tuning a radio (0 or 1) to a QSO's frequencies and mode; the sub receiver to a QSO.
    virtual void goToQso(int radioNumber, quint64 receiveHz, quint64 transmitHz, const QString& modeName)
    {
        (void)radioNumber;
        (void)receiveHz;
        (void)transmitHz;
        (void)modeName;
    }
    virtual void changeSubReceiver(quint64 receiveHz, quint64 transmitHz, const QString& modeName)
    {
        (void)receiveHz;
        (void)transmitHz;
        (void)modeName;
    }

    // Two-radio operation.
    virtual void transmitRadio1() {}
    virtual void transmitRadio2() {}
    virtual void toggleTransmitRadio() {}
    virtual bool keyboardFocusMatchesTransmitRadio() const { return true; }
    virtual bool listeningOnRadio1() const { return true; }
    virtual bool listeningOnRadio2() const { return false; }
    // Receive audio: radio 1, radio 2, both.
    virtual void listenToRadio1() {}
    virtual void listenToRadio2() {}
    virtual void listenToBothRadios() {}
};

// The band-activity windows, one per band.
class EntryBandActivity {
public:
    virtual ~EntryBandActivity() = default;
    // The window of the band comes forward as key window and its table takes focus.
    virtual void showAndFocusTable(int band) { (void)band; }
    // The CW speed of the call's activity on the band; 0 when unknown.
    virtual int wpmForCall(int band, const QString& call) const
    {
        (void)band;
        (void)call;
        return 0;
    }
    // Creates a band-activity entry from the QSO (call, frequency, mode).
    virtual void createActivityWithQso(const QString& call, quint64 hz, const QString& modeName)
    {
        (void)call;
        (void)hz;
        (void)modeName;
    }
    // Removes the entries near the frequency from the band's window.
    virtual void clearNearbyEntries(int band, quint64 hz)
    {
        (void)band;
        (void)hz;
    }
};

class EntryKeyer {
public:
    virtual ~EntryKeyer() = default;
    // True while typed characters go straight to the keyer.
    virtual bool isImmediateMorseMode() const = 0;
    virtual void sendCharacter(QChar c) = 0;
};

class EntryRotators {
public:
    virtual ~EntryRotators() = default;
    // rotator 1, 2 or 3.
    virtual void setBearing(int rotator, double degrees)
    {
        (void)rotator;
        (void)degrees;
    }
};

class EntryPartials {
public:
    virtual ~EntryPartials() = default;
    // Queues a partial-call check of the call for the line.
    virtual void doCheckPartials(const QString& call, QsoEntryController* line)
    {
        (void)call;
        (void)line;
    }
};

// The station's own and the worked station's place, as the maps show them.
struct EntryLocation {
    double latitude = 0;
    double longitude = 0;
    QString subSquare;
    bool isApproximate = false;
};

class EntryServices {
public:
    static EntryServices& shared();

    std::shared_ptr<EntryRadios> radios = std::make_shared<EntryRadios>();
    std::shared_ptr<EntryKeyer> keyer;  // none: no keyer configured
    std::shared_ptr<EntryRotators> rotators = std::make_shared<EntryRotators>();
    std::shared_ptr<EntryPartials> partials = std::make_shared<EntryPartials>();
    // The message engine and keyer; never null (a stand-in that does nothing).
    std::shared_ptr<EntryMessageSender> messages = std::make_shared<EntryMessageSender>();
    std::shared_ptr<EntryBandActivity> bandActivity = std::make_shared<EntryBandActivity>();
    // True while the contest simulator runs; empty: it never does.
    std::function<bool()> practiceEnabled;
    // Call validity as the application judges it; empty: the built-in call-sign check.
    std::function<bool(const QString&)> isValidCall;
    // The system beep (duplicate warning).
    std::function<void()> beep;
    // The location of the station being worked; nullptr clears it.
    std::function<void(const EntryLocation*)> setTargetLocation;
    // The station's own location; false when unknown.
    std::function<bool(EntryLocation*)> myLocation;

    bool callIsValid(const QString& call) const { return callIsValid(call, isValidCall); }
    // A call judged by `check` as isValidCall judges it (empty: the built-in check); never an empty one.
    static bool callIsValid(const QString& call, const std::function<bool(const QString&)>& check);
    bool keyboardModeKeyer() const { return keyer && keyer->isImmediateMorseMode(); }
    bool isPracticeEnabled() const { return practiceEnabled && practiceEnabled(); }

    // Puts every service back to its stand-in.
    void reset();

    // The built-in check: the call-sign parser's verdict.
    static bool looksLikeCall(const QString& call);
};
