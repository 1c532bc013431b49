#pragma once
// What the entry lines ask of the parts of the program around them: the radios, the CW
// keyer, the rotators, the partial-call matcher, call validity and the target location.
// Each service is a small interface with a plain stand-in, so the lines work before the
// real component is present; tests put recording ones in.
#include <QChar>
#include <QString>
#include <functional>
#include <memory>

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
    // Call validity as the application judges it; empty: the built-in call-sign check.
    std::function<bool(const QString&)> isValidCall;
    // The system beep (duplicate warning).
    std::function<void()> beep;
    // The location of the station being worked; nullptr clears it.
    std::function<void(const EntryLocation*)> setTargetLocation;
    // The station's own location; false when unknown.
    std::function<bool(EntryLocation*)> myLocation;

    bool callIsValid(const QString& call) const;
    bool keyboardModeKeyer() const { return keyer && keyer->isImmediateMorseMode(); }

    // Puts every service back to its stand-in.
    void reset();

    // The built-in check: the call-sign parser's verdict.
    static bool looksLikeCall(const QString& call);
};
