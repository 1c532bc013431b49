/*
 * Plays the radio's side of the handshake, login and CI-V exchange. A readyRead signal makes
 * readPending() drain the socket and note the sender, and handle() records each datagram before
 * passing it to the control or CI-V handler. Answers start from header(), are filled in at fixed
 * offsets and leave through sendRaw(), which drops them until that port has heard from the
 * program. Addresses, peer ids and sequence numbers are kept per port, in arrays indexed by Port.
 */
#include "support/FakeIcomLanRadio.h"

#include "platform/Clock.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

namespace {

void le16(QByteArray& b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void le32(QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }
void be16(QByteArray& b, int at, quint16 v) { qToBigEndian(v, b.data() + at); }
quint16 rle16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 rle32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 rbe16(const QByteArray& b, int at) { return qFromBigEndian<quint16>(b.constData() + at); }

// Packs ten decimal digits, two to a byte, with the least significant pair first: 14074000 becomes
// 00 40 07 14 00. Digits above the tenth are dropped.
QByteArray bcdFrequency(quint64 hz)
{
    QByteArray out;
    for (int i = 0; i < 5; ++i) {
        const int lo = int(hz % 10);
        hz /= 10;
        const int hi = int(hz % 10);
        hz /= 10;
        out.append(char((hi << 4) | lo));
    }
    return out;
}

} // namespace

// Short datagrams are recorded too, so these accessors check the size first. A missing type reads
// as 0xFFFF and isn't mistaken for 0, the type of data packets.
quint16 FakeIcomLanRadio::Datagram::type() const { return bytes.size() >= 6 ? rle16(bytes, 4) : 0xFFFF; }
quint16 FakeIcomLanRadio::Datagram::sequence() const { return bytes.size() >= 8 ? rle16(bytes, 6) : 0; }
quint32 FakeIcomLanRadio::Datagram::length() const { return bytes.size() >= 4 ? rle32(bytes, 0) : 0; }

FakeIcomLanRadio::FakeIcomLanRadio()
{
    m_ok = true;
    for (int p = 0; p < 2; ++p) {
        m_socket[p] = new QUdpSocket(this);
        // bind() stands before && so that the second socket is bound even after the first failed;
        // port 0 lets the system choose a free one.
        m_ok = m_socket[p]->bind(QHostAddress(QHostAddress::LocalHost), 0) && m_ok;
        QObject::connect(m_socket[p], &QUdpSocket::readyRead, this, [this, p] { readPending(Port(p)); });
    }
}

FakeIcomLanRadio::~FakeIcomLanRadio() = default;

quint16 FakeIcomLanRadio::controlPort() const { return m_socket[control]->localPort(); }
quint16 FakeIcomLanRadio::civPort() const { return m_socket[civ]->localPort(); }

QList<FakeIcomLanRadio::Datagram> FakeIcomLanRadio::receivedOn(Port port) const
{
    QList<Datagram> out;
    for (const Datagram& d : m_received)
        if (d.port == port)
            out.append(d);
    return out;
}

int FakeIcomLanRadio::count(Port port, quint16 type, quint32 length) const
{
    int n = 0;
    for (const Datagram& d : m_received)
        if (d.port == port && d.type() == type && d.length() == length)
            ++n;
    return n;
}

QList<QByteArray> FakeIcomLanRadio::civFrames() const
{
    QList<QByteArray> out;
    // A data packet has 0xC1 at byte 16, the frame's little-endian size at 17 and the frame from
    // 21. mid() stops at the end of the datagram if that size is too large.
    for (const Datagram& d : m_received)
        if (d.port == civ && d.bytes.size() > 21 && quint8(d.bytes.at(16)) == 0xC1)
            out.append(d.bytes.mid(21, rle16(d.bytes, 17)));
    return out;
}

QByteArray FakeIcomLanRadio::header(Port port, quint32 length, quint16 type, quint16 sequence) const
{
    // Zero-filled to the full packet length, so callers write only the fields they need; at least
    // 16 bytes, or the fixed fields below would run past the end.
    QByteArray b(int(std::max<quint32>(length, 16)), '\0');
    le32(b, 0, length);
    le16(b, 4, type);
    le16(b, 6, sequence);
    le32(b, 8, port == control ? radioID : civRadioID);
    le32(b, 12, m_peerID[port]);
    return b;
}

void FakeIcomLanRadio::sendRaw(Port port, const QByteArray& bytes)
{
    if (m_peerPort[port] == 0)
        return;
    m_socket[port]->writeDatagram(bytes, m_peerAddress[port], m_peerPort[port]);
}

void FakeIcomLanRadio::sendPing(Port port, quint16 sequence, quint32 time)
{
    QByteArray b = header(port, 21, 7, sequence);
    b[16] = 0;
    le32(b, 17, time);
    sendRaw(port, b);
}

void FakeIcomLanRadio::sendDisconnect(Port port) { sendRaw(port, header(port, 16, 5, 0)); }

void FakeIcomLanRadio::sendRetransmit(Port port, const QList<quint16>& ids)
{
    QByteArray b = header(port, 24, 1, 0);
    // Four ids fill the packet, 16 + 4 * 2 = 24 bytes; further ids are left out and unused slots
    // stay zero.
    for (int i = 0; i < 4 && i < ids.size(); ++i)
        le16(b, 16 + 2 * i, ids.at(i));
    sendRaw(port, b);
}

void FakeIcomLanRadio::sendCivFrame(const QByteArray& frame)
{
    // Each frame takes the next CI-V sequence number. A 6-byte frame makes a 27-byte packet.
    QByteArray b = header(civ, quint32(21 + frame.size()), 0, m_sequence[civ]++);
    b[16] = char(0xC1);
    le16(b, 17, quint16(frame.size()));
    be16(b, 19, 0);
    b.replace(21, frame.size(), frame);
    sendRaw(civ, b);
}

void FakeIcomLanRadio::readPending(Port port)
{
    QUdpSocket* s = m_socket[port];
    while (s->hasPendingDatagrams()) {
        const QNetworkDatagram dg = s->receiveDatagram();
        // Set before handle(), which answers at once to this address.
        m_peerAddress[port] = dg.senderAddress();
        m_peerPort[port] = quint16(dg.senderPort());
        handle(port, dg.data());
    }
}

void FakeIcomLanRadio::handle(Port port, const QByteArray& bytes)
{
    m_received.append({port, bytes, Clock::shared().now()});
    if (bytes.size() < 16)
        return;
    // The first nonzero id is kept and written at byte 12 of later headers; clear() doesn't reset
    // it.
    if (m_peerID[port] == 0)
        m_peerID[port] = rle32(bytes, 8);
    if (port == control)
        handleControl(bytes);
    else
        handleCiv(bytes);
}

void FakeIcomLanRadio::handleControl(const QByteArray& bytes)
{
    if (silentControl)
        return;
    const quint16 type = rle16(bytes, 4);
    // Checked before stopAfterPresence, so presence is still answered while that flag holds back
    // the rest.
    if (type == 3) { // IsPresentQuery
        sendRaw(control, header(control, 16, 4, 0));
        return;
    }
    if (stopAfterPresence)
        return;
    if (type == 6) { // IsReady
        sendRaw(control, header(control, 16, 6, 1));
        return;
    }
    if (type == 0 && bytes.size() > 16)
        answerControlIdle(bytes);
}

void FakeIcomLanRadio::answerControlIdle(const QByteArray& bytes)
{
    const quint32 length = rle32(bytes, 0);
    if (length == 128) { // login
        sendRaw(control, loginResponse(bytes));
        // Capabilities and connection information follow only an accepted login whose answer
        // carries the program's own token id; a scripted id that differs ends the exchange here.
        if (loginError == 0 && (!loginTokenID || *loginTokenID == rbe16(bytes, 26))) {
            sendRaw(control, capabilities());
            sendRaw(control, connectionInfo());
        }
        return;
    }
    if (length == 144 && bytes.size() >= 144 && quint8(bytes.at(21)) == 3) { // connection request
        sendRaw(control, streamStatus());
        return;
    }
    if (length == 64) { // token request: the answer the program only logs
        QByteArray b = header(control, 64, 0, m_sequence[control]++);
        b[21] = bytes.at(21);
        sendRaw(control, b);
    }
}

QByteArray FakeIcomLanRadio::loginResponse(const QByteArray& login) const
{
    QByteArray b = header(control, 96, 0, m_sequence[control]);
    be16(b, 18, 96 - 16);
    b[20] = 2; // a reply
    b[21] = 0;
    b.replace(22, 2, login.mid(22, 2));
    // Without a scripted id the login's own one is echoed, which lets answerControlIdle() go on.
    be16(b, 26, loginTokenID.value_or(rbe16(login, 26)));
    b.replace(28, 4, token);
    le32(b, 48, loginError);
    b.replace(64, 4, QByteArray("FTTH"));
    return b;
}

QByteArray FakeIcomLanRadio::capabilities() const
{
    QByteArray b = header(control, 168, 0, m_sequence[control]);
    be16(b, 18, 168 - 16);
    b[20] = 2;
    be16(b, 64, 1); // one radio
    const QByteArray mac = QByteArray::fromHex("001122334455");
    b.replace(76, 6, mac);
    // Cut to 32 bytes of UTF-8, since the next field starts at 82 + 32 = 114.
    const QByteArray name = radioName.toUtf8().left(32);
    b.replace(82, name.size(), name);
    b.replace(114, 5, QByteArray("Audio"));
    b[148] = char(civAddress);
    le16(b, 149, 0x0800); // 48 kHz
    le16(b, 151, 0x0800);
    le32(b, 156, 115200);
    return b;
}

QByteArray FakeIcomLanRadio::connectionInfo() const
{
    QByteArray b = header(control, 144, 0, m_sequence[control]);
    be16(b, 18, 144 - 16);
    b[20] = 2;
    b.replace(42, 6, QByteArray::fromHex("001122334455"));
    // The same limit applies here: 64 + 32 = 96 is where the busy field begins.
    const QByteArray name = radioName.toUtf8().left(32);
    b.replace(64, name.size(), name);
    le32(b, 96, busy);
    b.replace(100, 6, QByteArray("shack1"));
    b[132] = char(192);
    b[133] = char(168);
    b[134] = 1;
    b[135] = 20;
    return b;
}

QByteArray FakeIcomLanRadio::streamStatus() const
{
    QByteArray b = header(control, 80, 0, m_sequence[control]);
    be16(b, 18, 80 - 16);
    b[20] = 2;
    b[21] = 3;
    // The port the system gave the CI-V socket, so the program's stream reaches handleCiv(). The
    // audio port is only a number; no socket here listens on it.
    be16(b, 66, civPort());
    be16(b, 70, audioPort);
    return b;
}

void FakeIcomLanRadio::handleCiv(const QByteArray& bytes)
{
    if (silentCiv)
        return;
    const quint16 type = rle16(bytes, 4);
    if (bytes.size() == 16) {
        if (type == 3)
            sendRaw(civ, header(civ, 16, 4, 0));
        else if (type == 6)
            sendRaw(civ, header(civ, 16, 6, 1));
        return;
    }
    if (type != 0 || bytes.size() < 21 || quint8(bytes.at(16)) != 0xC1)
        return;
    const QByteArray frame = bytes.mid(21, rle16(bytes, 17));
    if (frame.size() < 6)
        return;
    // Turns the addresses round: the request's sender, byte 3, becomes the receiver. FE FE 98 E0
    // 03 FD at 14074000 Hz is answered FE FE E0 98 03 00 40 07 14 00 FD.
    const auto answer = [&](const QByteArray& body) {
        QByteArray reply = QByteArray::fromHex("fefe");
        reply.append(frame.at(3));
        reply.append(char(civAddress));
        reply.append(body);
        reply.append(char(0xFD));
        sendCivFrame(reply);
    };
    // FE FE <radio> <controller> 03 FD: the operating frequency.
    if (frame.size() == 6 && quint8(frame.at(4)) == 0x03) {
        answer(QByteArray(1, char(0x03)) + bcdFrequency(frequency));
        return;
    }
    // FE FE <radio> <controller> 05 <five BCD bytes> FD: tune, answered FB (OK); a frequency
    // of any other length is refused with FA (NG).
    if (quint8(frame.at(4)) == 0x05) {
        const QByteArray digits = frame.mid(5, frame.size() - 6);
        bool valid = digits.size() == 5;
        quint64 hz = 0;
        // Goes down from the last byte, the most significant pair: 00 40 07 14 00 builds 0, 14,
        // 1407, 140740, 14074000. A nibble above 9 ends the loop and is refused like a wrong
        // length.
        for (qsizetype i = digits.size() - 1; valid && i >= 0; --i) {
            const int hi = quint8(digits.at(i)) >> 4;
            const int lo = quint8(digits.at(i)) & 0x0f;
            valid = hi <= 9 && lo <= 9;
            hz = hz * 100 + quint64(hi * 10 + lo);
        }
        // A refused set leaves the old frequency for the next 03 read.
        if (valid)
            frequency = hz;
        answer(QByteArray(1, char(valid ? 0xFB : 0xFA)));
    }
}
