#pragma once
// What every CW keyer device speaks, and what it reports back to the keyer manager. The
// manager keys through whichever keyer is current; the keyers call their delegate on the
// main thread.
#include <QChar>
#include <QString>
#include <QtGlobal>

class MorseKeyer;

class MorseKeyerDelegate {
public:
    virtual ~MorseKeyerDelegate() = default;
    virtual void stopSending() = 0; // the device aborted the message
    virtual void didSendCharacter() = 0;
    virtual void didSendMessage() = 0;
    virtual void didBeginPaddleBreak() = 0;
    virtual void didEndPaddleBreak() = 0;
    virtual void didPressButton(int button) = 0; // 1 to 4
    virtual void updateSpeedPreferenceValue(qint64 wordsPerMinute) = 0;
    virtual void keyerPortWasRemovedFromSystem(MorseKeyer* keyer) = 0;
};

class MorseKeyer {
public:
    virtual ~MorseKeyer() = default;
    // Clears the keyer's buffer and abandons the message.
    virtual void stopSending() = 0;
    // The keyer reports the speed it really set through updateSpeedPreferenceValue.
    virtual void setSpeed(qint64 wordsPerMinute) = 0;
    // Keys one character; reported through didSendCharacter when the device echoes it.
    virtual void sendCharacter(QChar c) = 0;
    // 1 keys the transmitter down, anything else releases it.
    virtual void tune(qint64 state) = 0;
    virtual MorseKeyerDelegate* keyerDelegate() const = 0;
    virtual void setKeyerDelegate(MorseKeyerDelegate* delegate) = 0;

    // Optional: a whole text, its end reported through didSendMessage.
    virtual bool canSendMessage() const { return false; }
    virtual void sendMessage(const QString& text) { (void)text; }
    // Optional: selecting the keying outputs.
    virtual bool canEnableKeyOutputs() const { return false; }
    virtual void enableKeyOutputs(bool keyOut1, bool keyOut2)
    {
        (void)keyOut1;
        (void)keyOut2;
    }
    // Optional: one command and one value byte from the device.
    virtual void handleInputCommand(quint8 command, quint8 value)
    {
        (void)command;
        (void)value;
    }
    // The keyer's class name, by which the manager tells the keyer types apart.
    virtual QString keyerClassName() const = 0;
    // False while the keyer cannot take characters (its device is not open).
    virtual bool isReadyToKey() const { return true; }

    // The byte a keyer may put on the wire for c: printable ASCII, lower case raised;
    // 0 for anything else (controls and non-ASCII would be read as keyer commands).
    static char keyableByte(QChar c)
    {
        const ushort u = c.unicode();
        if (u < 0x20 || u > 0x7E)
            return 0;
        return (u >= 'a' && u <= 'z') ? char(u - 'a' + 'A') : char(u);
    }
};

// The WinKeyer as the manager drives it beyond keying: it opens on a named serial port
// (the port registry's alerts are shown when the port is missing or in use), closes, and
// follows the applied speed with its weighting.
class WinKeyerControl : public MorseKeyer {
public:
    // False when no such free port exists (the alert has been shown).
    virtual bool openPortNamed(const QString& storedName) = 0;
    virtual void close() = 0;
    virtual void updateWeight(qint64 wordsPerMinute) = 0;
    virtual QString versionString() const = 0;
};
