#pragma once
#include <functional>
#include <memory>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "radio/ModelRadio.h"

class Timer;

// A flag character of the Yaesu text answers: on for a digit 1 to 9, off for "0" (and for
// anything else).
inline bool yaesuFlagOn(char c)
{
    return c >= '1' && c <= '9';
}

// The end of a voice message played from the radio's recorder, for the message queue: every
// accepted play ends in exactly one "RadioDidEndDVRPlay". With the radio's playing flag (RI4)
// the end is its falling edge, or two answers in a row that never showed it playing (a short
// message that ended between two polls); without the flag, and when the flag stops coming,
// the end is posted once the message limit ("YaesuVoiceMessageSeconds") has run out.
class YaesuVoiceEnd {
public:
    // `post` posts the notification; `hasFlag` says whether the radio answers RI4.
    YaesuVoiceEnd(std::function<void()> post, bool hasFlag);
    ~YaesuVoiceEnd();

    static QString limitKey() { return QStringLiteral("YaesuVoiceMessageSeconds"); }
    static double defaultLimitSeconds() { return 10.0; }
    static void registerDefault();

    // A play command went out. `playingAtOnce`: the driver counts the message as playing from
    // the command on, so the next answer of 0 ends it.
    void playStarted(bool playingAtOnce = false);
    // An RI4 answer.
    void flagAnswered(bool playing);
    // The operator stopped transmitting: the pending message ends now.
    void stopped();
    bool isPending() const { return m_pending; }
    bool isPlaying() const { return m_playing; }

private:
    void p_end();

    std::function<void()> m_post;
    bool m_hasFlag;
    bool m_pending = false; // an accepted play has not ended yet
    bool m_playing = false; // the radio's flag (or the driver's own, see playStarted)
    bool m_seenPlaying = false;
    int m_quietAnswers = 0;
    std::unique_ptr<Timer> m_limit;
};

// The Yaesu transceivers with the ";"-ended text CAT protocol, all but the FTdx-3000 (its own
// file): each type's line, polls, frequency digits and capabilities are its row; the kind
// picks the few places where the models answer or command differently.
class YaesuTextRadio : public TextRadioBase {
    Q_OBJECT
public:
    enum class Kind { FT2000, FT450, FT710, FT891, FT950, FT991, FT1200, FTDX5000, FTDX101 };
    // How the received text is cut: answer by answer with a report after each, answer by
    // answer with one report per read, or the whole buffer as one answer.
    enum class Scheme { PerAnswer, PerRead, OnePerBuffer };

    YaesuTextRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, Kind kind, QObject* parent = nullptr);
    ~YaesuTextRadio() override;

    static QList<RadioModel> rows(Kind kind);
    static QString familyName(Kind kind);
    static quint64 mapModeCode(Kind kind, char code);
    static Scheme scheme(Kind kind);
    static int frequencyDigits(Kind kind);

    Kind kind() const { return m_kind; }
    quint64 mapModeCode(char code) const { return mapModeCode(m_kind, code); }

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    QString connectionProperties() const override;

    void changeSubReceiverFrequency(quint64 hz, const QString& qsoModeName) override;
    void changeModeToCW() override;
    void changeModeToSSB() override;
    void changeModeToFM() override;
    void changeBand(int band) override;
    void ritXitClear() override;
    void ritXitUp() override;
    void ritXitDown() override;
    void ritXitReverse() override;
    void toggleRIT() override;
    void toggleXIT() override;
    void vfoAUp() override;
    void vfoADown() override;
    void vfoBUp() override;
    void vfoBDown() override;
    void vfoBToA() override;
    void vfoReverse() override;
    void toggleSpotTone() override;
    void transmitMode() override;
    void receiveMode() override;
    void toggleMainRXAntenna() override;
    void toggleSubRXAntenna() override;
    bool playDVRMessage(int n) override;
    void recordDVRMessage(int n) override;
    void stopTransmitting() override;
    // The radio's playing flag as the last RI4 answer gave it (the interface's own query stays
    // unanswered, as the capability table has it).
    bool messageIsPlaying() const { return m_voiceEnd.isPlaying(); }

    // The band-select command of a band, empty when the model has none.
    QString bandCommand(int band) const;

    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    qint64 offset() const { return m_offset; }
    bool ritIsOn() const;
    bool xitIsOn() const;
    bool splitIsOn() const { return m_splitOn; }
    void setSplitIsOn(bool on) { m_splitOn = on; }
    bool spotIsOn() const { return m_spotOn; }
    bool chainQueryOutstanding() const { return !m_chainWord.isEmpty(); }

    // The write seam: when set, every command text goes here in place of the port, one call
    // per write.
    void setWriteTap(std::function<void(const QByteArray&)> tap) { m_writeTap = std::move(tap); }

protected:
    void handleReply(const QByteArray& reply) override;
    void transportDidOpen() override;

private:
    void p_send(const QString& text);
    void p_endOfRead(const QByteArray& bytes);
    void p_decode(QByteArrayView answer, qsizetype length);
    void p_decodeFT891(QByteArrayView answer);
    bool p_decodeIF(QByteArrayView answer, bool readXit);
    void p_flagAnswer(bool playing);
    void p_unexpected(QByteArrayView answer);
    void p_report();
    void p_setMode(quint64 mode);
    QString p_freq(quint64 hz) const;
    QString p_cwCommand() const;
    QString p_ssbCommand(quint64 transmitHz) const;
    void p_modePart(const QString& qsoModeName, quint64 transmitHz);
    void p_tuneCombined(quint64 rx, quint64 tx, const QString& qsoModeName);
    void p_chainNext(QByteArrayView answer);

    Kind m_kind;
    // One answer per buffer: the buffer's beginning and its length so far.
    static constexpr qsizetype kHeadLength = 32;
    QByteArray m_head;
    qsizetype m_bufferLength = 0;
    bool m_readHadAnswer = false;
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    qint64 m_offset = 0;
    bool m_ritOn = false;
    bool m_xitOn = false;
    bool m_clarEnabled = false; // FT-891: the clarifier is on, acting on …
    bool m_ritEnabled = false;  // … receive
    bool m_xitEnabled = false;  // … transmit
    bool m_splitOn = false;
    bool m_spotOn = false;
    bool m_mainAntenna1 = false;
    bool m_subAntenna1 = false;
    QString m_recordCommand;
    YaesuVoiceEnd m_voiceEnd;
    QByteArray m_chainWord; // FTdx-5000: the word of the chained query on its way
    QDateTime m_chainSent;
    std::function<void(const QByteArray&)> m_writeTap;
};
