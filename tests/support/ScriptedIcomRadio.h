#pragma once
// An ICOM transceiver on the far side of a pseudo-terminal, written from the CI-V command
// tables: it echoes every frame it reads (the CI-V bus does), answers the reads 03, 04, 0F,
// 14 09, 19 00, 1A 01, 1A 03, 1C 00, 21 00/01/02 (and, as an IC-7300 does, 26 00/01) with its state,
// takes the sets 05, 06, 07 xx, 0F xx, 14 09, 1A 03, 1C 00, 21 00/01/02 with OK (FB), and
// refuses everything else with NG (FA). The test
// can make it refuse or ignore a command, split its replies across reads, and send the
// reports a radio sends on its own (00 frequency, 01 mode, 27 00 scope sweeps).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>

#include "support/PtyPeer.h"

class ScriptedIcomRadio : public QObject {
public:
    // 0x94 is an IC-7300, 0x98 an IC-7610.
    explicit ScriptedIcomRadio(quint8 address = 0x94, quint8 controller = 0xE0);
    ~ScriptedIcomRadio() override;

    bool ok() const { return m_peer->ok(); }
    QString path() const { return m_peer->path(); }
    quint8 address() const { return m_address; }

    // The radio's state, in hertz and CI-V codes.
    quint64 frequency = 14074000;
    quint8 mode = 0x01;   // USB
    quint8 filter = 0x01; // FIL1
    quint8 split = 0x00;
    quint16 cwPitchLevel = 0x0128; // BCD 0128: 600 Hz
    quint8 ifWidth = 0x31;
    quint8 transmitting = 0x00;
    qint32 ritOffset = 0;
    quint8 ritOn = 0x00;
    quint8 xitOn = 0x00;
    // Band-stack registers: band code (BCD as on the wire) to the newest register's
    // frequency; the register read 1A 01 of a band not here is refused.
    QMap<quint8, quint64> bandStackNewest;

    // The script: commands (first byte, or first two bytes as 0xCCSS) answered with NG, and
    // commands left unanswered.
    QSet<quint16> refuse;
    QSet<quint16> ignore;
    // Each reply leaves in two writes, the second after the next read of the line.
    bool splitReplies = false;

    // Frames read from the controller, without the echo.
    QList<QByteArray> frames() const { return m_frames; }
    int framesOf(quint8 command) const;

    // Reports the radio sends unasked: to everyone (00) for 00 and 01; the scope to the
    // controller, as one complete single-packet sweep of n amplitude bytes.
    void sendTransceiveFrequency(quint64 hz);
    void sendTransceiveMode(quint8 civMode, quint8 civFilter);
    void sendScopeSweep(int amplitudeBytes);
    void sendRaw(const QByteArray& bytes) { m_peer->send(bytes); }

    // Reads and answers what is waiting (a short timer calls it too).
    void pump();
    bool waitForFrames(int n, int limitMs = 3000);
    // Hangs up: the master side closes.
    void hangUp();

    static QByteArray bcdFrequency(quint64 hz); // five bytes, least significant first

private:
    void answer(const QByteArray& frame);
    void reply(const QByteArray& body);
    void write(const QByteArray& bytes);

    std::unique_ptr<PtyPeer> m_peer;
    QTimer m_poll;
    quint8 m_address;
    quint8 m_controller;
    QByteArray m_buffer;
    QList<QByteArray> m_frames;
    QByteArray m_tail; // the second half of a split reply
};
