/*
 * Speaking only stores the request and makes its new number current; no start, word or end is
 * signalled until the test calls the matching method. Most of those accept an utterance number,
 * where 0 selects the current one. The current number doubles as the speaking flag, 0 meaning
 * idle.
 */
#pragma once
// A speech engine the test drives: it records what it is asked to speak and reports the start,
// words, end, cancellation or an error of an utterance when the test says so.
#include <QList>
#include <QStringList>

#include "platform/Speaker.h"

class DrivenSpeaker : public Speaker {
public:
    QList<SpeechVoice> installed{{"Bob", "en-GB", "b"}, {"Alan", "en-US", "a"}};
    QList<SpeechRequest> spoken;
    QStringList calls;
    quint64 current = 0;

    bool isAvailable() const override { return true; }
    void say(const QString& text, const QString& voice) override { calls << "say:" + text + "|" + voice; }
    void stop() override
    {
        calls << "stop";
        // Signals nothing; a later cancel() needs the explicit number, since current is already 0.
        current = 0;
    }
    QStringList voices() const override
    {
        QStringList names;
        for (const SpeechVoice& v : installed)
            names << v.name;
        return names;
    }
    QList<SpeechVoice> speechVoices() const override { return installed; }
    quint64 speak(const SpeechRequest& r) override
    {
        spoken << r;
        calls << "speak:" + r.text;
        current = nextUtteranceNumber();
        return current;
    }
    bool isSpeaking() const override { return current != 0; }

    void start(quint64 n = 0) { emit didStartUtterance(n ? n : current); }
    void word(quint64 n = 0) { emit willSpeakWord(n ? n : current, 0, 1); }
    void finish(quint64 n = 0)
    {
        const quint64 id = n ? n : current;
        // A late finish for utterance 1 while 2 is current leaves 2 speaking. Clearing precedes
        // the signal, so a directly connected slot sees idle and may call speak() without losing
        // its new number.
        if (id == current)
            current = 0;
        emit didFinishUtterance(id);
    }
    void cancel(quint64 n = 0)
    {
        const quint64 id = n ? n : current;
        if (id == current)
            current = 0;
        emit didCancelUtterance(id);
    }
    void fail(const QString& reason)
    {
        const quint64 id = current;
        current = 0;
        emit speechError(id, reason);
        emit didCancelUtterance(id);
    }
    void changeVoices(QList<SpeechVoice> v)
    {
        installed = std::move(v);
        emit voicesChanged();
    }
};
