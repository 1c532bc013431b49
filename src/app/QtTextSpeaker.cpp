#include "app/QtTextSpeaker.h"

#include <QTextToSpeech>
#include <QVoice>

QStringList QtTextSpeaker::installedEngines()
{
    return QTextToSpeech::availableEngines();
}

QtTextSpeaker::QtTextSpeaker(const QString& engine, QObject* parent) : Speaker(parent)
{
    const QStringList engines = installedEngines();
    if (engines.isEmpty() || (!engine.isEmpty() && !engines.contains(engine)))
        return;
    m_tts = new QTextToSpeech(engine.isEmpty() ? engines.first() : engine, this);
    if (m_tts->state() == QTextToSpeech::Error) {
        delete m_tts;
        m_tts = nullptr;
        return;
    }
    // Qt has no utterance identifiers: the last say is what is spoken until the engine is ready again.
    connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
        if (s == QTextToSpeech::Ready || s == QTextToSpeech::Error)
            didFinishOrCancel();
    });
}

QtTextSpeaker::~QtTextSpeaker() = default;

bool QtTextSpeaker::isAvailable() const
{
    return m_tts != nullptr;
}

void QtTextSpeaker::say(const QString& text, const QString& voice)
{
    if (!m_tts)
        return;
    if (!voice.isEmpty()) {
        for (const QVoice& v : m_tts->availableVoices()) {
            if (v.name() == voice) {
                m_tts->setVoice(v);
                break;
            }
        }
    }
    didStart({text, voice});
    m_tts->say(text);
}

void QtTextSpeaker::stop()
{
    if (m_tts)
        m_tts->stop(QTextToSpeech::BoundaryHint::Immediate);
    didFinishOrCancel();
}

QStringList QtTextSpeaker::voices() const
{
    QStringList names;
    if (m_tts)
        for (const QVoice& v : m_tts->availableVoices())
            names << v.name();
    return names;
}
