#pragma once
// A WinKeyer on the far side of a pseudo-terminal, written from the host-mode command table:
// it answers the admin requests as the test scripts them (versions, chip type, a silent or
// wrong echo), records every byte and command frame it reads, echoes keyed characters, and
// sends status, break-in, button and speed-pot bytes when the test cues them. It can hang up.
//
// In Mini mode it is the YCCC SO2R Mini instead: the same keyer on the line, plus the Mini's
// own one-byte switch commands (the opening 81 82 84, blend 86 / 87 hi lo, routing 90..96),
// which it records and follows. Its keyer half answers 00 F0 with its identification (AA and
// a character per letter of the device name, BB and a character per letter of the code
// version), reports busy (C4) when it starts keying, echoes each keyed character and goes idle
// (C0) when the test says the keying is over. It answers no version on host open.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <memory>
#include <optional>

#include "radio/RadioTestSupport.h"

class WinKeyerEmulator : public QObject {
public:
    // How the next echo test is answered.
    enum class Echo { Answer, Wrong, Silent };

    enum class Mode { WinKeyer, Mini };

    explicit WinKeyerEmulator(Mode mode = Mode::WinKeyer);
    ~WinKeyerEmulator() override;

    bool ok() const { return m_peer->ok(); }
    QString path() const { return m_peer->path(); }

    // The script.
    quint8 major = 31;
    quint8 minor = 53;
    quint8 chipType = 2;
    QQueue<Echo> echoScript; // consumed per echo test; empty: answered
    bool silentMajor = false;
    bool silentMinor = false;
    bool silentChipType = false;
    bool silentHostOpen = false;
    bool echoKeyed = true; // serial echo-back of keyed characters
    // Answers a speed-pot request (07) with 80 + this value (0 to 31); none: silent.
    std::optional<quint8> potValue;
    // Mini mode: what 00 F0 answers.
    QByteArray miniDeviceName = "Mini";
    QByteArray miniCodeVersion = "1";

    // What arrived.
    QByteArray received() const { return m_received; }
    QList<QByteArray> frames() const { return m_frames; }
    // Frames from the index on, joined.
    QByteArray bytesSince(qsizetype index) const { return m_received.mid(index); }
    qsizetype mark() { pump(); return m_received.size(); }
    bool inHostMode() const { return m_hostMode; }
    Mode mode() const { return m_mode; }

    // Mini mode: the switch commands heard, one entry per command, in order.
    QList<QByteArray> switchCommands() const { return m_switchCommands; }
    // The routing as last commanded: transmit radio (0, 1; none before the first routing
    // byte), receive (0 radio 1, 1 radio 2, 2 both), blend level (none when off).
    std::optional<int> transmitRadio() const { return m_transmitRadio; }
    std::optional<int> receive() const { return m_receive; }
    std::optional<int> blendLevel() const { return m_blendLevel; }
    // The characters keyed since the start (or since clearKeyed).
    QByteArray keyed() const { return m_keyed; }
    void clearKeyed() { m_keyed.clear(); }
    bool keyerBusy() const { return m_busy; }
    // Mini mode: the keying is over; the keyer reports idle (C0).
    void finishKeying();
    // Waits until the text has been keyed (pumping the line).
    bool waitForKeyed(const QByteArray& text, int limitMs = 3000);
    // Frames whose first byte is the command.
    QList<QByteArray> framesOf(quint8 command) const;

    // Reads and answers what is waiting (also called by a short timer).
    void pump();
    // Waits (on the event loop) until n bytes in all have arrived.
    bool waitForBytes(qsizetype n, int limitMs = 3000);
    bool waitForFrame(const QByteArray& frame, int limitMs = 3000);

    // Cues.
    void send(const QByteArray& bytes) { m_peer->send(bytes); }
    void sendByte(quint8 byte) { m_peer->send(QByteArray(1, char(byte))); }
    void hangUp();

private:
    void p_frame(const QByteArray& frame);
    void p_switchCommand(const QByteArray& frame);
    qsizetype p_frameLength(const QByteArray& pending) const;

    std::unique_ptr<radiotest::PtyPeer> m_peer;
    QTimer m_poll;
    QByteArray m_received;
    QByteArray m_pending;
    QList<QByteArray> m_frames;
    bool m_hostMode = false;
    Mode m_mode = Mode::WinKeyer;
    QList<QByteArray> m_switchCommands;
    std::optional<int> m_transmitRadio;
    std::optional<int> m_receive;
    std::optional<int> m_blendLevel;
    QByteArray m_keyed;
    bool m_busy = false;
};
