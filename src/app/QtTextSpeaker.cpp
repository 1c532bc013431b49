/*
 * Speaks through QTextToSpeech and gives each spoken request a number that its signals carry.
 * speak() makes a request current in m_current, hands the text to the engine and queues the start
 * report; a timer then reports the words one by one. Engine states, errors and stop() lead to
 * p_endCurrent, which clears m_current and reports a finish or a cancellation. Zero in m_current
 * means no numbered utterance, which is also the case while plain say() text is spoken on its own.
 */
#include "app/QtTextSpeaker.h"

#include <algorithm>
#include <cmath>
#include <QRegularExpression>
#include <QTextToSpeech>
#include <QVoice>

QStringList QtTextSpeaker::installedEngines()
{
    return QTextToSpeech::availableEngines();
}

std::unique_ptr<Speaker> QtTextSpeaker::makeProgramSpeaker()
{
    // An installed factory wins, so the Qt engine is not even opened when one is set.
    if (Speaker::hasFactory())
        return Speaker::create();
    return std::make_unique<QtTextSpeaker>();
}

double QtTextSpeaker::qtRate(double rate)
{
    // Maps 0..1 linearly to Qt's -1..1: 0.5 gives 0, the normal rate, and 0.25 gives -0.5. Values
    // outside the stored range are clamped.
    return std::clamp(2.0 * rate - 1.0, -1.0, 1.0);
}

double QtTextSpeaker::qtPitch(double multiplier)
{
    // Written as a negation so that NaN is caught along with zero and negative values, for which
    // the logarithm has no use; all give the normal pitch, 0.
    if (!(multiplier > 0))
        return 0;
    // One octave either way fills the range: 2.0 gives 1, 0.5 gives -1, and 4.0 would give 2 but
    // is clamped to 1.
    return std::clamp(std::log2(multiplier), -1.0, 1.0);
}

// Rate 0.5 gives 0.8 s a word, rate 1 gives 0.4 s and rate 0 gives 1.6 s.
double QtTextSpeaker::secondsPerWord(double rate)
{
    // About 150 words a minute at the normal rate, halved or doubled over the Qt range; the
    // estimate allows twice that time so the reports never run ahead of the speech.
    return 2.0 * 0.4 / std::pow(2.0, qtRate(rate));
}

QtTextSpeaker::QtTextSpeaker(const QString& engine, QObject* parent) : Speaker(parent)
{
    const QStringList engines = installedEngines();
    // A named engine that is not installed leaves the speaker unavailable; it does not fall back
    // to the first one. m_tts and m_wordTimer then stay null, which is why other methods test
    // them.
    if (engines.isEmpty() || (!engine.isEmpty() && !engines.contains(engine)))
        return;
    m_tts = new QTextToSpeech(engine.isEmpty() ? engines.first() : engine, this);
    // An engine that fails at once is treated like a missing one, so a non-null m_tts is the whole
    // test for availability.
    if (m_tts->state() == QTextToSpeech::Error) {
        delete m_tts;
        m_tts = nullptr;
        return;
    }
    p_loadVoices();
    m_wordTimer = Clock::shared().createTimer();
    m_wordTimer->setCallback([this] { p_nextWord(); });
    connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) { p_stateChanged(int(s)); });
    connect(m_tts, &QTextToSpeech::errorOccurred, this, [this](QTextToSpeech::ErrorReason, const QString& text) {
        // An error may arrive both here and as the Error state. Whichever comes first clears
        // m_current, so the other finds 0 and reports nothing more.
        if (m_current == 0)
            return;
        const quint64 n = m_current;
        emit speechError(n, text);
        p_endCurrent(false);
    });
}

QtTextSpeaker::~QtTextSpeaker()
{
    if (m_wordTimer)
        m_wordTimer->stop();
}

void QtTextSpeaker::p_loadVoices()
{
    m_voices.clear();
    m_voiceLocales.clear();
    if (!m_tts)
        return;
    // Qt lists voices only for the current locale, so each locale is selected in turn and the
    // first one is restored at the end.
    const QLocale original = m_tts->locale();
    for (const QLocale& locale : m_tts->availableLocales()) {
        m_tts->setLocale(locale);
        for (const QVoice& v : m_tts->availableVoices()) {
            const QString language = locale.name().replace(u'_', u'-');
            m_voices.append({v.name(), language, v.name() + u'|' + language});
            // Kept in step with m_voices: the same index in both lists gives a voice and the
            // locale p_useVoice must select for it.
            m_voiceLocales.append(locale);
        }
    }
    m_tts->setLocale(original);
}

bool QtTextSpeaker::isAvailable() const
{
    return m_tts != nullptr;
}

QList<SpeechVoice> QtTextSpeaker::speechVoices() const
{
    return m_voices;
}

QStringList QtTextSpeaker::voices() const
{
    QStringList names;
    for (const SpeechVoice& v : m_voices)
        if (!names.contains(v.name))
            names << v.name;
    return names;
}

void QtTextSpeaker::p_useVoice(const SpeechVoice& voice)
{
    for (int i = 0; i < m_voices.size(); ++i) {
        const SpeechVoice& v = m_voices.at(i);
        // An empty language accepts the first voice with that name. If nothing matches, the engine
        // keeps the voice it has.
        if (v.name != voice.name || (!voice.language.isEmpty() && v.language != voice.language))
            continue;
        // The locale goes first, because the engine's voice list below depends on it.
        if (m_tts->locale() != m_voiceLocales.at(i))
            m_tts->setLocale(m_voiceLocales.at(i));
        for (const QVoice& q : m_tts->availableVoices()) {
            if (q.name() == v.name) {
                m_tts->setVoice(q);
                return;
            }
        }
    }
}

void QtTextSpeaker::say(const QString& text, const QString& voice)
{
    if (!m_tts)
        return;
    if (!voice.isEmpty())
        p_useVoice({voice, QString(), QString()});
    didStart({text, voice});
    m_tts->say(text);
}

quint64 QtTextSpeaker::speak(const SpeechRequest& request)
{
    // The number is taken even without an engine, so the caller can match the cancellation that
    // follows.
    const quint64 n = nextUtteranceNumber();
    if (!m_tts) {
        // No engine: the utterance is cancelled at once, on the next turn of the event loop.
        QMetaObject::invokeMethod(this, [this, n] { emit didCancelUtterance(n); }, Qt::QueuedConnection);
        return n;
    }
    // Only one utterance is current at a time; the old one is reported as cancelled before its
    // fields are overwritten below.
    if (m_current != 0)
        stop();
    p_useVoice(request.voice);
    m_tts->setRate(qtRate(request.rate));
    m_tts->setPitch(qtPitch(request.pitchMultiplier));
    m_current = n;
    m_started = false;
    m_text = request.text;
    m_words.clear();
    static const QRegularExpression word(QStringLiteral("\\S+"));
    // Words are runs of non-space characters, kept as start and length in the text: "CQ  test"
    // gives (0, 2) and (4, 4).
    for (auto it = word.globalMatch(m_text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        m_words.append({int(m.capturedStart()), int(m.capturedLength())});
    }
    m_nextWord = 0;
    m_wordSeconds = secondsPerWord(request.rate);
    didStart({request.text, request.voice.name});
    m_tts->say(request.text);
    // The start and the first word are reported whatever the engine's states do (some report
    // nothing at all without an audio output), so the watchdog always has a deadline.
    QMetaObject::invokeMethod(
        this,
        [this, n] {
            // By the time this queued call runs, the utterance may have ended or been replaced;
            // its number then no longer matches and no start is reported.
            if (m_current != n || m_started)
                return;
            m_started = true;
            emit didStartUtterance(n);
            p_nextWord();
        },
        Qt::QueuedConnection);
    return n;
}

bool QtTextSpeaker::isSpeaking() const
{
    return m_tts && (m_current != 0 || m_tts->state() == QTextToSpeech::Speaking);
}

void QtTextSpeaker::stop()
{
    if (m_tts) {
        // Only a speaking or paused engine is expected to report Ready because of this stop.
        // Counting a stop of an idle engine would make the next utterance's real end pass for the
        // stop's.
        if (m_tts->state() == QTextToSpeech::Speaking || m_tts->state() == QTextToSpeech::Paused)
            ++m_pendingStops;
        m_tts->stop(QTextToSpeech::BoundaryHint::Immediate);
    }
    if (m_current != 0)
        p_endCurrent(false);
    didFinishOrCancel();
}

void QtTextSpeaker::p_stateChanged(int state)
{
    switch (QTextToSpeech::State(state)) {
    case QTextToSpeech::Speaking:
        // Speaking after a pause is a continuation. A first Speaking state reports nothing, since
        // speak() queues the start report itself.
        if (m_current != 0 && m_paused)
            emit didContinueUtterance(m_current);
        m_paused = false;
        break;
    case QTextToSpeech::Paused:
        m_paused = true;
        if (m_current != 0)
            emit didPauseUtterance(m_current);
        break;
    case QTextToSpeech::Ready:
        // Without this count, the late Ready of a stopped utterance would finish the one that
        // replaced it.
        if (m_pendingStops > 0) {
            --m_pendingStops; // the end of what the adapter itself stopped
            break;
        }
        if (m_current != 0)
            p_endCurrent(true);
        else
            didFinishOrCancel();
        break;
    case QTextToSpeech::Error:
        if (m_current != 0) {
            const quint64 n = m_current;
            emit speechError(n, m_tts->errorString());
            // A listener to speechError may have stopped this utterance or begun another; the
            // check keeps the new one from being cancelled.
            if (m_current == n)
                p_endCurrent(false);
        }
        break;
    }
}

void QtTextSpeaker::p_endCurrent(bool finished)
{
    // Cleared before any signal goes out, so a listener may call speak() at once, and a nested
    // stop() does not report this utterance twice.
    const quint64 n = std::exchange(m_current, 0);
    m_started = false;
    if (m_wordTimer)
        m_wordTimer->stop();
    didFinishOrCancel();
    if (n == 0)
        return;
    if (finished)
        emit didFinishUtterance(n);
    else
        emit didCancelUtterance(n);
}

void QtTextSpeaker::p_nextWord()
{
    // Also catches a call after the utterance has ended, for example when a listener to the start
    // report stopped it.
    if (m_current == 0 || m_nextWord >= m_words.size()) {
        if (m_wordTimer)
            m_wordTimer->stop();
        return;
    }
    // The index moves on before the signal, so each word is reported once. Three words at rate 0.5
    // are reported at about 0, 0.8 and 1.6 s after the start report.
    const QPair<int, int> w = m_words.at(m_nextWord++);
    emit willSpeakWord(m_current, w.first, w.second);
    if (m_nextWord < m_words.size() && m_wordTimer && !m_wordTimer->isActive())
        m_wordTimer->start(m_wordSeconds, true);
    if (m_nextWord >= m_words.size() && m_wordTimer)
        m_wordTimer->stop();
}
