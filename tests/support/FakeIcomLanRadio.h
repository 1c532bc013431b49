#pragma once
// An ICOM transceiver on the local network, written from the protocol's packet tables: two
// UDP sockets on 127.0.0.1 (control and CI-V, ports chosen by the system). It answers presence
// queries, the login (accepted, refused or with another token id, as scripted), sends its
// capabilities and connection information (busy or not), names its CI-V port in the stream
// status, opens the CI-V stream and answers CI-V frequency reads (03) and frequency sets (05,
// OK or NG) as an IC-7610 would. The test can keep either port silent, stop after presence,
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
