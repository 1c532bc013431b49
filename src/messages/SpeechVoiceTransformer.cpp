/*
 * Looks up an installed voice from its stored name and language, and makes that stored pair from a
 * voice again.
 */
#include "messages/SpeechVoiceTransformer.h"

SpeechVoice AVSpeechSynthesisVoiceTransformer::voiceFor(const QVariant& stored) const
{
    // A QStringList passes too, because toList turns it into the same kind of list.
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        return {};
    const QVariantList list = stored.toList();
    if (list.size() != 2 || !m_voices)
        return {};
    const QString name = list.at(0).toString();
    const QString language = list.at(1).toString();
    // Both parts must match exactly: a name stored with "en-GB" does not find the same name in
    // "en-US".
    for (const SpeechVoice& v : m_voices())
        if (v.name == name && v.language == language)
            return v;
    return {};
}

QVariant AVSpeechSynthesisVoiceTransformer::transformedValue(const QVariant& stored) const
{
    const SpeechVoice v = voiceFor(stored);
    return v.isValid() ? QVariant::fromValue(v) : QVariant();
}

QVariant AVSpeechSynthesisVoiceTransformer::reverseTransformedValue(const QVariant& voice) const
{
    if (!voice.canConvert<SpeechVoice>())
        return {};
    const SpeechVoice v = voice.value<SpeechVoice>();
    if (!v.isValid())
        return {};
    return storedForm(v);
}
