#pragma once
#include <QVariantMap>

// The settings of the message subsystem: message labels and texts every new log copies, the
// special keys, the engine switches, the voice-recorder memories, the QTC texts and the voice
// keyer. The one list of these keys; the messages preferences register it.
class MessageDefaults {
public:
    // All registered keys with their defaults.
    static QVariantMap defaults();
    // Registers defaults() and then rewrites the fixed labels (F1 to F11 and three voice labels)
    // over whatever the user stored.
    static void registerDefaults();
    // The labels stored at every start.
    static QVariantMap fixedLabels();
    // The default speaking rate of the speech synthesiser.
    static double defaultSpeechRate() { return 0.5; }
    // The phonetic word of a letter, a digit or "Stroke".
    static QString phoneticWord(const QString& character);
};
