#pragma once
// An ICOM transceiver on the local network, written from the protocol's packet tables: two
// UDP sockets on 127.0.0.1 (control and CI-V, ports chosen by the system). It answers presence
// queries, the login (accepted, refused or with another token id, as scripted), sends its
// capabilities and connection information (busy or not), names its CI-V port in the stream
// status, opens the CI-V stream and answers, as an ICOM radio does, the CI-V commands a driver
// sends to follow and tune it: reads of frequency (03), mode (04), split (0F), CW pitch (14 09),
// IF filter (1A 03), transmit state (1C 00), RIT/XIT offset and switches (21 00-02) repeat their
// command with the value; sets of frequency (05), mode (06), VFO (07), split (0F 00/01) and of
// 1C 00 and 21 00-02 change its state and are answered FB (OK), a malformed one or any other
// command FA (NG). The test can keep either port silent, stop after presence,
// and send pings, Disconnect, retransmit requests or any bytes on cue. Every datagram
// received is kept with its time (the shared clock) and the port it came to.
#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QObject>

#include <algorithm>
#include <optional>

class QUdpSocket;

class FakeIcomLanRadio : public QObject {
public:
    enum Port { control = 0, civ = 1 };
    struct Datagram {
        Port port;
        QByteArray bytes;
        QDateTime at;
        quint16 type() const;     // header type (bytes 4-5, LE)
        quint16 sequence() const; // header sequence (bytes 6-7, LE)
        quint32 length() const;   // header length field
    };

    FakeIcomLanRadio();
    ~FakeIcomLanRadio() override;

    bool ok() const { return m_ok; }
    quint16 controlPort() const;
    quint16 civPort() const;

    // The script.
    quint32 radioID = 0xA1B2C3D4;   // the radio's id on the control port
    quint32 civRadioID = 0xB1B2B3B4; // and on the CI-V port
    bool silentControl = false;     // answers nothing on the control port
    bool silentCiv = false;         // answers nothing on the CI-V port
    bool stopAfterPresence = false; // the control port answers presence, then nothing
    quint32 loginError = 0;         // 0 accepted, 0xFEFFFFFF bad credentials, others
    std::optional<quint16> loginTokenID; // the token id the login answer carries (the program's when none)
    QByteArray token = QByteArray::fromHex("0a0b0c0d");
    quint32 busy = 0;
    QString radioName = QStringLiteral("IC-7610");
    quint16 audioPort = 50003;
    quint64 frequency = 14074000; // answered to 03 reads, set by 05
    quint8 mode = 0x03;           // CI-V mode byte (CW), answered to 04 reads with the filter, set by 06
    quint8 filter = 0x01;
    quint8 vfo = 0x00;            // 07 00 VFO A, 07 01 VFO B
    bool split = false;           // 0F
    quint16 pitchLevel = 128;     // 14 09: the CW pitch as its level 0-255
    quint8 filterIndex = 31;      // 1A 03: the IF filter width index 0-49
    bool transmitting = false;    // 1C 00
    int ritXitOffset = 0;         // 21 00, hertz (-9999..9999)
    bool ritOn = false;           // 21 01
    bool xitOn = false;           // 21 02
    quint8 civAddress = 0x98;

    QList<Datagram> received() const { return m_received; }
    QList<Datagram> receivedOn(Port port) const;
    // Datagrams of a port with that header type and length.
    int count(Port port, quint16 type, quint32 length) const;
    void clear() { m_received.clear(); }
    // The program's CI-V frames, unwrapped from their data packets.
    QList<QByteArray> civFrames() const;

    // On cue, to the program's last address on that port.
    void sendPing(Port port, quint16 sequence, quint32 time);
    void sendDisconnect(Port port);
    void sendRetransmit(Port port, const QList<quint16>& ids);
    void sendCivFrame(const QByteArray& frame);
    void sendRaw(Port port, const QByteArray& bytes);
    // The header alone of a type, from the radio's id on that port.
    QByteArray header(Port port, quint32 length, quint16 type, quint16 sequence) const;

private:
    void readPending(Port port);
    void handle(Port port, const QByteArray& bytes);
    void handleControl(const QByteArray& bytes);
    void handleCiv(const QByteArray& bytes);
    void answerControlIdle(const QByteArray& bytes);
    QByteArray loginResponse(const QByteArray& login) const;
    QByteArray capabilities() const;
    QByteArray connectionInfo() const;
    QByteArray streamStatus() const;
    quint32 peerID(Port port) const { return m_peerID[port]; }

    QUdpSocket* m_socket[2] = {nullptr, nullptr};
    QHostAddress m_peerAddress[2];
    quint16 m_peerPort[2] = {0, 0};
    quint32 m_peerID[2] = {0, 0};
    quint16 m_sequence[2] = {1, 1};
    QList<Datagram> m_received;
    bool m_ok = false;
};
