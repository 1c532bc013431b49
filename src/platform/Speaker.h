#pragma once
// The speech synthesiser as the program uses it: say a text with a voice, stop at once, and
// the voices there are. The voice "" is the voice for the system's current language.
// `currentUtterance` is the text and voice of the last say until speaking ends or is stopped.
#include <functional>
#include <memory>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

// An installed voice: its name and the language it is listed under ("en-US").
struct SpeechVoice {
    QString name;
    QString language;
    QString identifier; // the engine's own mark, telling apart voices of one name and language
    bool isValid() const { return !name.isEmpty(); }
    bool operator==(const SpeechVoice& o) const
    {
        return name == o.name && language == o.language && identifier == o.identifier;
    }
};

// One utterance as the voice keyer makes it: rate 0.0 to 1.0 (0.5 normal), pitch multiplier
// 0.5 to 2.0 (1.0 normal).
struct SpeechRequest {
    QString text;
    SpeechVoice voice;
    double rate = 0.5;
    double pitchMultiplier = 1.0;
};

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
    // Personal voices have no counterpart on this platform: every installed voice is offered,
    // so the answer is "authorised" (3) with at least one voice and "unsupported" (2) without.
    virtual int personalVoiceAuthorizationStatus() const { return speechVoices().isEmpty() ? 2 : 3; }

    // The installed voices with their language, in the engine's order.
    virtual QList<SpeechVoice> speechVoices() const
    {
        QList<SpeechVoice> list;
        for (const QString& name : voices())
            list.append({name, QString(), name});
        return list;
    }
    // Speaks one utterance and returns its number (never 0). Its start, words, end, cancellation
    // or error are reported by the signals below, on the main thread, naming that number.
    virtual quint64 speak(const SpeechRequest& request)
    {
        const quint64 number = nextUtteranceNumber();
        say(request.text, request.voice.name);
        return number;
    }
    virtual bool isSpeaking() const { return !currentUtterance().isEmpty(); }

    // The speaker the program makes (for the spoken status changes and each voice keyer): the
    // installed factory, or none when no factory is installed.
    using Factory = std::function<std::unique_ptr<Speaker>()>;
    static void setFactory(Factory factory) { factoryRef() = std::move(factory); }
    static bool hasFactory() { return bool(factoryRef()); }
    static std::unique_ptr<Speaker> create() { return factoryRef() ? factoryRef()() : nullptr; }

    // What is being said; empty when nothing is. Safe from any thread (the engine's reports
    // may arrive on another one).
    Utterance currentUtterance() const
    {
        QMutexLocker lock(&m_mutex);
        return m_current;
    }

signals:
    void didStartUtterance(quint64 number);
    void didFinishUtterance(quint64 number);
    void didCancelUtterance(quint64 number);
    void didPauseUtterance(quint64 number);
    void didContinueUtterance(quint64 number);
    // A word of the utterance is about to be spoken (its place in the text).
    void willSpeakWord(quint64 number, int start, int length);
    // The engine failed while speaking; a cancellation report follows.
    void speechError(quint64 number, const QString& reason);
    void voicesChanged();

protected:
    quint64 nextUtteranceNumber() { return ++m_lastNumber; }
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
    static Factory& factoryRef()
    {
        static Factory f;
        return f;
    }
    quint64 m_lastNumber = 0;
    mutable QMutex m_mutex;
    Utterance m_current;
};

Q_DECLARE_METATYPE(SpeechVoice)
