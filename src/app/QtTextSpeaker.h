#pragma once
// The speech synthesiser on this computer: QtTextToSpeech with the first engine installed.
// Without an engine the speaker is unavailable and says nothing.
#include "platform/Speaker.h"

class QTextToSpeech;

class QtTextSpeaker : public Speaker {
    Q_OBJECT
public:
    // engine: a named engine ("flite", "speechd"); empty takes the first installed one.
    explicit QtTextSpeaker(const QString& engine = {}, QObject* parent = nullptr);
    ~QtTextSpeaker() override;

    static QStringList installedEngines();

    bool isAvailable() const override;
    void say(const QString& text, const QString& voice) override;
    void stop() override;
    QStringList voices() const override;

private:
    QTextToSpeech* m_tts = nullptr;
};
