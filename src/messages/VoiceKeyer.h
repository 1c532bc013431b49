#pragma once
// The voice keyer of one radio. With its type 0 ("Radio1VoiceKeyerType" / "Radio2VoiceKeyerType")
// the radio plays one of its recorded memories; otherwise the text is spoken by the speech
// synthesiser, bracketed parts in phonetic words, with the transmitter keyed for the speech and
// a watchdog ("VoiceKeyerWDT") ending a speech whose end is never reported. Every end is told
// to the message engine by "RadioDidEndVoiceSynthPlay" with the keyer as object.
// Main thread only.
#include <memory>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "messages/MessageOutputs.h"
#include "messages/SpeechVoiceTransformer.h"
#include "platform/Speaker.h"

class MessagesController;

class VoiceKeyer : public QObject, public VoiceKeyerOutput {
    Q_OBJECT
public:
    static inline const QString kDidEndVoiceSynthPlay = QStringLiteral("RadioDidEndVoiceSynthPlay");

    // speaker: this keyer's own synthesiser (none: no voices, nothing is spoken).
    VoiceKeyer(int radio, MessagesController* engine, VoiceKeyerRadioLink* radioLink,
               std::unique_ptr<Speaker> speaker, QObject* parent = nullptr);
    ~VoiceKeyer() override;

    // The program's keyers of radio 0 and radio 1 (none until the program made them).
    static VoiceKeyer* sharedInstanceForRadio1();
    static VoiceKeyer* sharedInstanceForRadio2();
    static VoiceKeyer* sharedInstanceForRadio(int radio);
    static void setSharedInstance(int radio, VoiceKeyer* keyer);

    int radio() const { return m_radio; }
    QString keyerTypeDefaultsKey() const;
    bool isDVR() const override;
    bool isVoiceSynth() const override;
    bool isPlaying() const override;
    // The voice stored under "VoiceKeyerDefaultVoice" when it is installed.
    SpeechVoice voice() const;
    // Every installed voice counts as personal here: yes when `voice` is installed.
    bool isPersonalVoice() const;
    // The installed voices sorted by name (kept until the engine reports a change).
    QList<SpeechVoice> availableVoices() const;
    // The names of the output devices, sorted.
    QStringList availableOutputDevices() const;
    const AVSpeechSynthesisVoiceTransformer& voiceTransformer() const { return m_transformer; }
    Speaker* speaker() const { return m_speaker.get(); }

    void handleMessage(const MessageQueueItemPtr& item) override;
    void handleMessageDVR(const MessageQueueItemPtr& item);
    void handleMessageVoiceSynth(const MessageQueueItemPtr& item);
    void speakString(const QString& text, qint64 messageID);
    void stopSpeaking() override;
    bool assertPTT();
    bool deassertPTT();

    // The settings keys of a message: voice, rate and pitch multiplier.
    struct SettingsKeys {
        QString voice, rate, pitchMultiplier;
    };
    static SettingsKeys settingsKeysForMessage(qint64 messageID);

    quint64 currentUtterance() const { return m_currentUtterance; }
    double expireTimeIntervalSince1970() const { return m_expire; }

signals:
    // Each diagnostic line as it is written to the system log.
    void diagnostic(const QString& line);

private:
    void p_diagnostic(const QString& line);
    void p_postEnd();
    // Ends the item at once: a status line naming the reason, PTT released, the end posted.
    void p_fail(qint64 messageID, const QString& reason, bool keyed);
    void p_refreshVoices();
    void p_didStart(quint64 n);
    void p_didFinish(quint64 n);
    void p_didCancel(quint64 n);
    void p_error(quint64 n, const QString& reason);
    void p_willSpeakWord(quint64 n);

    int m_radio;
    MessagesController* m_engine;
    VoiceKeyerRadioLink* m_radioLink;
    std::unique_ptr<Speaker> m_speaker;
    AVSpeechSynthesisVoiceTransformer m_transformer;
    QList<SpeechVoice> m_sortedVoices;
    quint64 m_currentUtterance = 0;
    qint64 m_currentMessageID = 0;
    double m_expire = 0;
};
