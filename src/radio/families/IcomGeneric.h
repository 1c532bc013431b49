#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "devices/civ/CivParser.h"
#include "radio/ModelRadio.h"
#include "radio/families/ICOMFamily.h"

class Timer;

// An ICOM transceiver spoken to in CI-V directly over a serial line: its address, line and
// bands come from the type's row of the ICOM family, a rotating set of reads polls it, set
// commands wait in a queue and go one at a time while the bus is free, and the radio's frames
// (cut by the program's CI-V stream parser, one per driver) are read by a small state
// machine. A radio silent for ten seconds is reported as not responding; its polls, one every
// 32 ms, do not count. No type of the type table selects it; it is made directly for a type
// name.
class IcomGeneric : public BinaryRadioBase, private CIV::RespHandler {
    Q_OBJECT
public:
    static constexpr quint8 kOwnAddress = 0xAA;
    static constexpr int kMaxFrame = 64;

    explicit IcomGeneric(const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    IcomGeneric(const IcomFamily::Row& row, const RadioTypes::RadioSlot& slot, QObject* parent = nullptr);
    ~IcomGeneric() override;

    // The radio's CI-V address for a type name (74 for a name not known).
    static quint8 addressForType(const QString& typeName);
    // The row the driver runs on: line, polls and bands of the type's address.
    static RadioModel modelFor(const QString& typeName);
    static quint64 radioModeForCivMode(quint8 code);
    static quint8 civModeForRadioMode(quint64 radioMode);

    enum Command {
        SetVfoA = 2, SetVfoB = 3, SetMode = 4, CopyVfo = 7, SelectA = 8, SelectB = 9,
        SplitOn = 12, SplitOff = 13, ReadBandStack = 14, SetOffset = 15,
        RitOn = 16, XitOn = 17, RitOff = 18, XitOff = 19, Receive = 20, Transmit = 21,
    };
    // Queues a set command by number (numbers not listed queue nothing) and tries to send.
    void placeRadioCmdInQue(int number);

    void changeReceiveFrequency(quint64 rxHz, quint64 txHz, const QString& qsoModeName) override;
    void disable() override;
    void enable() override;
    QString connectionProperties() const override;
    bool hasBand(int band) const override;
    bool isSupportedFrequency(quint64 hz) const;

    void changeModeToCW() override;
    void changeModeToSSB() override;
    void changeModeToFSK() override;
    void changeModeToFM() override;
    void vfoAUp() override;
    void vfoADown() override;
    void vfoBUp() override;
    void vfoBDown() override;
    void vfoAToB() override;
    void vfoBToA() override;
    void vfoReverse() override;
    void changeBand(int band) override;
    void toggleSplit() override;
    void toggleRIT() override;
    void toggleXIT() override;
    void ritXitReverse() override;
    void ritXitClear() override;
    void ritXitUp() override;
    void ritXitDown() override;
    void transmitMode() override;
    void receiveMode() override;

    quint8 radioAddress() const { return m_radioAddr; }
    bool isDualWatch() const { return m_dualWatch; }
    quint64 vfoA() const { return m_vfoA; }
    quint64 vfoB() const { return m_vfoB; }
    qint64 offset() const { return m_offset; }
    bool splitIsOn() const { return m_splitOn; }
    bool ritIsOn() const { return m_ritOn; }
    bool xitIsOn() const { return m_xitOn; }
    bool startup() const { return m_startup; }
    bool isAwaitingReply() const { return m_awaitingReply; }
    bool isWaitingForAmplifier() const { return m_waitingForAmp; }
    qint64 broadcastWaitCount() const { return m_broadcastWait; }
    int parseState() const { return m_state; }
    qsizetype queuedCommands() const { return m_commands.size(); }
    qsizetype parserPending() const { return m_parser->pendingData().size(); }
    // Where the driver's diagnostic lines go (default: the radio category).
    void setDiagnostic(std::function<void(const QString&)> fn) { m_diagnostic = std::move(fn); }

protected:
    void transportDidOpen() override;
    void handleReply(const QByteArray& chunk) override;

private:
    void handlePacket(const CIV::RawPacketPtr& packet) override;
    void p_parseByte(quint8 b, const QByteArray& frame, int at);
    void p_log(const QString& line);
    QByteArray p_frame(quint8 command, const QByteArray& data) const;
    void p_queue(const QByteArray& frame);
    void sendCommandToRadio();
    bool p_busFree() const;
    bool p_receivingFrame() const;
    bool p_tick();
    void p_stoppedResponding();
    void p_select(bool b);
    void p_resendModeAfterSelect();
    void p_step(bool b, bool up);
    void p_report();
    void p_resetParse();

    QList<int> m_bandCodes;
    quint8 m_radioAddr;
    bool m_dualWatch;
    std::unique_ptr<CIV::RespParser> m_parser;
    std::unique_ptr<Timer> m_sendTimer;
    std::unique_ptr<Timer> m_ampTimer;
    QList<QByteArray> m_commands;
    // An update read from a frame, applied after the chunk being read.
    struct Update {
        enum Kind : quint8 { Frequency, Mode, BandStack, Split, Offset, Rit, Xit } kind;
        bool flag = false;        // broadcast (Frequency); on (Split, Rit, Xit)
        quint8 lastCommand = 0;   // Frequency
        qint64 value = 0;         // hertz or offset
    };
    void p_apply(const Update& u);
    std::vector<Update> m_updates;
    std::vector<Update> m_applying;
    std::function<void(const QString&)> m_diagnostic;

    qint64 m_newOffset = 0;
    qint64 m_offset = 0;
    quint64 m_vfoA = 0;
    quint64 m_vfoB = 0;
    quint8 m_newMode = 0;
    quint8 m_newFilter = 1;
    bool m_haveNewMode = false;
    qint64 m_broadcastWait = 0;
    bool m_waitingForAmp = false;
    bool m_ampFound = false;
    int m_newBandCode = 0;
    int m_fcCount = 0;
    int m_partialHold = 0;
    qsizetype m_nextPoll = 0;
    qint64 m_lastHeardMs = 0;      // the tick that found the radio's last bytes (or the opening)
    bool m_heardSinceTick = false; // bytes came since the last tick
    quint8 m_lastCommandByte = 0;
    quint8 m_source = 0;
    bool m_awaitingReply = false;
    int m_state = 0;
    quint8 m_dest = 0;
    char m_field[8] = {}; // the BCD bytes of the value being read
    int m_fieldLength = 0;
    QByteArray p_field() const { return QByteArray::fromRawData(m_field, m_fieldLength); }
    void p_fieldAppend(quint8 b)
    {
        if (m_fieldLength < int(sizeof m_field))
            m_field[m_fieldLength++] = char(b);
    }
    bool m_startup = true;
    bool m_selectedB = false; // the last VFO selection sent was VFO B
    bool m_splitOn = false;
    bool m_ritOn = false;
    bool m_xitOn = false;
};
