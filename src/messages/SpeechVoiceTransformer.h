#pragma once
// A speech voice and its stored form, the two-item list of its name and language. Turning the
// stored form into a voice finds the first installed voice with that name and language.
#include <functional>
#include <QList>
#include <QVariant>

#include "platform/Speaker.h"

class AVSpeechSynthesisVoiceTransformer {
public:
    using Voices = std::function<QList<SpeechVoice>()>;
    // voices: the installed voices in the engine's order.
    explicit AVSpeechSynthesisVoiceTransformer(Voices voices) : m_voices(std::move(voices)) {}

    // A list of exactly two items naming an installed voice -> QVariant::fromValue(SpeechVoice);
    // anything else -> none (an invalid QVariant).
    QVariant transformedValue(const QVariant& stored) const;
    // A voice -> [name, language]; none -> none.
    QVariant reverseTransformedValue(const QVariant& voice) const;
    static bool allowsReverseTransformation() { return true; }

    // The same on plain values.
    SpeechVoice voiceFor(const QVariant& stored) const;
    static QVariantList storedForm(const SpeechVoice& voice) { return {voice.name, voice.language}; }

private:
    Voices m_voices;
};
