/*
 * Stands in for a keyer device so that tests can drive keyer code without hardware. Commands from
 * the code under test are appended as text to the calls list in the order they arrive, while the
 * public fields decide what the queries answer. In the other direction the test plays the device:
 * echo() and endMessage() pass its reports to the delegate, which setKeyerDelegate() must have set
 * before.
 */
#pragma once
// A keyer that records what the keyer manager asks of it and answers as the test says.
#include "support/CallRecorder.h"
#include <QStringList>

#include "platform/MorseKeyer.h"

class RecordingKeyer : public WinKeyerControl, public CallRecorder {
public:
    explicit RecordingKeyer(QString className = QStringLiteral("WinKeyerUSB")) : className(std::move(className)) {}

    void stopSending() override { calls << QStringLiteral("stop"); }
    void setSpeed(qint64 w) override
    {
        calls << QStringLiteral("speed %1").arg(w);
        // The answer arrives while setSpeed() is still running and is held to the device's range:
        // with limits 5 and 99, a request for 120 is recorded as "speed 120" but reported as 99.
        if (m_delegate && answersSpeed)
            m_delegate->updateSpeedPreferenceValue(qBound<qint64>(minimum, w, maximum));
    }
    void sendCharacter(QChar c) override
    {
        calls << QStringLiteral("char %1").arg(c);
        // Collects the bare characters, so a test can compare the keyed text as one string.
        keyed += c;
    }
    void tune(qint64 state) override { calls << QStringLiteral("tune %1").arg(state); }
    MorseKeyerDelegate* keyerDelegate() const override { return m_delegate; }
    void setKeyerDelegate(MorseKeyerDelegate* d) override { m_delegate = d; }
    bool canSendMessage() const override { return messages; }
    void sendMessage(const QString& text) override { calls << QStringLiteral("message %1").arg(text); }
    bool canEnableKeyOutputs() const override { return keyOutputs; }
    void enableKeyOutputs(bool a, bool b) override { calls << QStringLiteral("keyOut %1 %2").arg(a).arg(b); }
    QString keyerClassName() const override { return className; }
    bool isReadyToKey() const override { return ready; }
    bool openPortNamed(const QString& name) override
    {
        calls << QStringLiteral("open %1").arg(name);
        return opens;
    }
    void close() override { calls << QStringLiteral("close"); }
    void updateWeight(qint64 w) override { calls << QStringLiteral("weight %1").arg(w); }
    QString versionString() const override { return {}; }

    // The device's reports.
    void echo() { m_delegate->didSendCharacter(); }
    void endMessage() { m_delegate->didSendMessage(); }


    QString className;
    QString keyed;
    bool answersSpeed = true;
    qint64 minimum = 5, maximum = 99;
    bool messages = true;
    bool keyOutputs = true;
    bool ready = true;
    bool opens = true;

private:
    MorseKeyerDelegate* m_delegate = nullptr;
};
