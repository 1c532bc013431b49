#pragma once
// The speech synthesiser on this computer: QtTextToSpeech with the first engine installed.
// Without an engine the speaker is unavailable and says nothing.
//
// Qt reports only its states, without utterances or words, so the adapter numbers its
// utterances itself: Speaking starts the current one, Ready ends it (a cancellation when it
// follows the adapter's own stop), Error cancels it after an error report. Words are reported
// at estimated starts (word count and rate, reckoned slowly) so a watchdog keeps its meaning.
#include <memory>
#include <QList>
#include <QLocale>
#include <QStringList>

#include "platform/Clock.h"
#include "platform/Speaker.h"

class QTextToSpeech;
class QVoice;

class QtTextSpeaker : public Speaker {
    Q_OBJECT
public:
    // engine: a named engine ("flite", "speechd"); empty takes the first installed one.
    explicit QtTextSpeaker(const QString& engine = {}, QObject* parent = nullptr);
    ~QtTextSpeaker() override;

    static QStringList installedEngines();
    // The program's speaker: the installed factory's (Speaker::setFactory), else a QtTextSpeaker.
    static std::unique_ptr<Speaker> makeProgramSpeaker();
    // The Qt values of the stored scales: rate 0..1 -> -1..1, pitch multiplier -> log2, clamped.
    static double qtRate(double rate);
    static double qtPitch(double multiplier);
    // The estimated seconds of one word at a stored rate.
    static double secondsPerWord(double rate);

    bool isAvailable() const override;
    void say(const QString& text, const QString& voice) override;
    void stop() override;
    QStringList voices() const override;
    QList<SpeechVoice> speechVoices() const override;
    quint64 speak(const SpeechRequest& request) override;
    bool isSpeaking() const override;

private:
    struct Entry;
    void p_loadVoices();
    void p_useVoice(const SpeechVoice& voice);
    void p_stateChanged(int state);
    void p_endCurrent(bool finished);
    void p_nextWord();

    QTextToSpeech* m_tts = nullptr;
    QList<SpeechVoice> m_voices;
    QList<QLocale> m_voiceLocales;
    quint64 m_current = 0;
    bool m_started = false;
    bool m_paused = false;
    int m_pendingStops = 0;
    QString m_text;
    QList<QPair<int, int>> m_words;
    int m_nextWord = 0;
    double m_wordSeconds = 0.5;
    std::unique_ptr<Timer> m_wordTimer;
};
