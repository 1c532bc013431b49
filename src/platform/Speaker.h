#pragma once
// The speech synthesiser as the program uses it: say a text with a voice, stop at once, and
// the voices there are. The voice "" is the voice for the system's current language.
// `currentUtterance` is the text and voice of the last say until speaking ends or is stopped.
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

struct Utterance {
    QString text;
    QString voice;
    bool isEmpty() const { return text.isEmpty(); }
};

class Speaker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Speaker() override = default;

    // Whether an engine is there to speak at all.
    virtual bool isAvailable() const = 0;
    virtual void say(const QString& text, const QString& voice) = 0;
    virtual void stop() = 0;
    virtual QStringList voices() const = 0;
    // Personal voice has no counterpart on this platform: the answer is "unsupported" (2).
    virtual int personalVoiceAuthorizationStatus() const { return 2; }

    // What is being said; empty when nothing is. Safe from any thread (the engine's reports
    // may arrive on another one).
    Utterance currentUtterance() const
    {
        QMutexLocker lock(&m_mutex);
        return m_current;
    }

protected:
    // The engine's start, finish and cancel reports.
    void didStart(const Utterance& u)
    {
        QMutexLocker lock(&m_mutex);
        m_current = u;
    }
    void didFinishOrCancel()
    {
        QMutexLocker lock(&m_mutex);
        m_current = {};
    }

private:
    mutable QMutex m_mutex;
    Utterance m_current;
};
