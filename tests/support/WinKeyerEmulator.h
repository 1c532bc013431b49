#pragma once
// A WinKeyer on the far side of a pseudo-terminal, written from the host-mode command table:
// it answers the admin requests as the test scripts them (versions, chip type, a silent or
// wrong echo), records every byte and command frame it reads, echoes keyed characters, and
// sends status, break-in, button and speed-pot bytes when the test cues them. It can hang up.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QTimer>
#include <memory>

#include "radio/RadioTestSupport.h"

class WinKeyerEmulator : public QObject {
public:
    // How the next echo test is answered.
    enum class Echo { Answer, Wrong, Silent };

    WinKeyerEmulator();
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

    // What arrived.
    QByteArray received() const { return m_received; }
    QList<QByteArray> frames() const { return m_frames; }
    // Frames from the index on, joined.
    QByteArray bytesSince(qsizetype index) const { return m_received.mid(index); }
    qsizetype mark() { pump(); return m_received.size(); }
    bool inHostMode() const { return m_hostMode; }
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
    qsizetype p_frameLength(const QByteArray& pending) const;

    std::unique_ptr<radiotest::PtyPeer> m_peer;
    QTimer m_poll;
    QByteArray m_received;
    QByteArray m_pending;
    QList<QByteArray> m_frames;
    bool m_hostMode = false;
};
