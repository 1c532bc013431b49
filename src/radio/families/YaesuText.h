#pragma once
#include <functional>
#include <memory>
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <utility>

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
// file): one driver over the family's rows, each row saying how its model answers and is
// commanded: its line, polls and frequency digits, how its answers are cut and read, and the
// commands of its tuning, offsets, VFOs and recorder.
class YaesuTextRadio : public TextRadioBase {
    Q_OBJECT
public:
    // How the received text is cut: answer by answer with a report after each, answer by
    // answer with one report per read, or the whole buffer as one answer.
    enum class Scheme { PerAnswer, PerRead, OnePerBuffer };
    // What the radio's answers are: VFO A and B, information and split ("FA", "FB", "IF",
    // "FT"), or the information of both VFOs with the clarifier set through the menu ("IF",
    // "OI", "CF0", "EX0518").
    enum class Answers { Vfos, InformationPair };
    // What is written of an answer the driver does not know.
    enum class Unknown { Ignored, Garbled, Unexpected };
    // Which receiver frequencies are reported besides the main: none, or VFO B as the sub
    // receiver, before or after the transmit frequency.
    enum class SubReport { None, BeforeTransmit, AfterTransmit };
    // How a frequency change is sent: all of it as one command string, or VFO A, then VFO B and
    // the selection of the transmit VFO ("FT3;" for split, "FR0;FT2;" without), or "FR"/"FT",
    // "FT" or "ST" after VFO B.
    enum class Tuning { OneCommand, SplitByFt3, ReceiveAndTransmitVfo, TransmitVfo, SplitFlag };
    // How RIT and XIT are swapped: by toggling each, through the clarifier menu, by the pair of
    // commands, or not at all.
    enum class Reverse { None, Toggles, Menu, Commands };
    // How the VFOs are stepped: "UP;"/"DN;" ("SV;" around them for VFO B), by writing the VFO
    // 10 Hz on, or not at all.
    enum class VfoStep { None, UpDown, Frequency };

    struct Row {
        QString name;
        int place = 0;
        qint32 baudRate = 38400;
        int stopBits = 1;
        double pollInterval = 0.2;
        QList<QByteArray> polls{"FA;", "FB;", "IF;", "FT;", "RI4;"};
        QString opening;           // sent when the port opens
        QString lineSuffix;        // after the line settings in the connection text (serial only)
        int frequencyDigits = 8;
        Scheme scheme = Scheme::PerRead;
        Answers answers = Answers::Vfos;
        bool exactLengths = false; // answers of exactly their length (else at least)
        QByteArray splitAnswer = "FT";
        bool hasXit = true;        // the information answer's XIT flag counts
        bool recorderFlag = false; // answers "RI4" with the recorder's playing flag
        bool antennaAnswers = false; // "AN0" and "AN1": the receive antennas
        Unknown unknown = Unknown::Ignored;
        SubReport subReport = SubReport::None;
        bool chainedQueries = false; // each whole-buffer answer asks the next of FA, FB, IF, FT
        // Radio modes of the mode codes "1" to "9", "A", "B", "C" (any other code: 9).
        std::array<quint8, 12> modes{1, 2, 4, 9, 9, 9, 3, 5, 9, 9, 9, 9};
        QString cwUpper = QStringLiteral("MD03;");
        QString cwLower = QStringLiteral("MD07;");
        QString fmCommand;         // empty: no FM
        Tuning tuning = Tuning::SplitFlag;
        QList<std::pair<int, int>> bandCodes; // band number → band-select code ("BS05;")
        bool bandSelect = false;   // changes band with the codes (else only answers hasBand:)
        bool subTuning = false;    // tunes the sub receiver (VFO B)
        QString clearCommand = QStringLiteral("RC;"); // empty: no clear
        // RIT steps ("RU" + `ritStep` + ";"), after the command that turns RIT on when RIT (or,
        // with `ritUnlessXit`, either offset) is off, in the same write as the step or apart.
        bool ritSteps = true;
        QString ritStep;           // "", "0010", "0050"
        QString ritOn = QStringLiteral("RT1;");
        bool ritUnlessXit = true;
        bool ritOnSameWrite = false;
        Reverse reverse = Reverse::Commands;
        bool ritToggle = false;
        bool xitToggle = false;
        bool spotTone = false;
        VfoStep vfoStep = VfoStep::UpDown;
        bool vfoCopies = true;     // B to A and the VFO swap ("SV;")
        bool transmitCommands = false; // "MX1;" and "MX0;"
        // Recorder.
        int playable = 5;          // messages 1 to this play (0: none)
        QString playPrefix = QStringLiteral("PB0");
        bool playingFromCommand = false; // counts a message as playing from its command on
        int recordable = 0;        // messages 1 to this record (0: none)
        QString stopCommand = QStringLiteral("TX0;PB00;"); // empty: nothing
        bool stopEndsRecording = true; // the stop also stores a recording under way
    };

    YaesuTextRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    ~YaesuTextRadio() override;

    static QString familyName() { return QStringLiteral("YaesuText"); }
    static const QList<Row>& table();
    static QList<RadioModel> rows();
    // The row of a type name (the first row for a name outside the table).
    static const Row& rowFor(const QString& typeName);
    static quint64 mapModeCode(const Row& row, char code);

    const Row& row() const { return m_row; }
    quint64 mapModeCode(char code) const { return mapModeCode(m_row, code); }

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
    void p_decodeInformationPair(QByteArrayView answer);
    void p_ritStep(bool up);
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

    const Row& m_row;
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
