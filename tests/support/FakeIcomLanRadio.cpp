#include "support/FakeIcomLanRadio.h"

#include "platform/Clock.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

void le16(QByteArray& b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void le32(QByteArray& b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }
void be16(QByteArray& b, int at, quint16 v) { qToBigEndian(v, b.data() + at); }
quint16 rle16(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
quint32 rle32(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 rbe16(const QByteArray& b, int at) { return qFromBigEndian<quint16>(b.constData() + at); }

// Packed BCD, two digits a byte, least or most significant byte first.
QByteArray bcdLittleEndian(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i) {
        const int lo = int(value % 10);
        value /= 10;
        const int hi = int(value % 10);
        value /= 10;
        out.append(char((hi << 4) | lo));
    }
    return out;
}
QByteArray bcdBigEndian(quint64 value, int bytes)
{
    QByteArray out = bcdLittleEndian(value, bytes);
    std::reverse(out.begin(), out.end());
    return out;
}
// The value of packed BCD bytes; nothing when a nibble is not a digit.
std::optional<quint64> bcdValue(const QByteArray& bytes, bool leastSignificantFirst)
{
    quint64 value = 0;
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        const quint8 b = quint8(bytes.at(leastSignificantFirst ? bytes.size() - 1 - k : k));
        if ((b >> 4) > 9 || (b & 0x0f) > 9)
            return std::nullopt;
        value = value * 100 + (b >> 4) * 10 + (b & 0x0f);
    }
    return value;
}
// The CI-V mode bytes: LSB, USB, AM, CW, RTTY, FM, CW-R, RTTY-R, PSK, PSK-R.
bool isMode(quint8 b)
{
    return b <= 0x05 || b == 0x07 || b == 0x08 || b == 0x12 || b == 0x17;
}

} // namespace

quint16 FakeIcomLanRadio::Datagram::type() const { return bytes.size() >= 6 ? rle16(bytes, 4) : 0xFFFF; }
quint16 FakeIcomLanRadio::Datagram::sequence() const { return bytes.size() >= 8 ? rle16(bytes, 6) : 0; }
quint32 FakeIcomLanRadio::Datagram::length() const { return bytes.size() >= 4 ? rle32(bytes, 0) : 0; }

FakeIcomLanRadio::FakeIcomLanRadio()
{
    m_ok = true;
    for (int p = 0; p < 2; ++p) {
        m_socket[p] = new QUdpSocket(this);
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
    for (const Datagram& d : m_received)
        if (d.port == civ && d.bytes.size() > 21 && quint8(d.bytes.at(16)) == 0xC1)
            out.append(d.bytes.mid(21, rle16(d.bytes, 17)));
    return out;
}

QByteArray FakeIcomLanRadio::header(Port port, quint32 length, quint16 type, quint16 sequence) const
{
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
    for (int i = 0; i < 4 && i < ids.size(); ++i)
        le16(b, 16 + 2 * i, ids.at(i));
    sendRaw(port, b);
}

void FakeIcomLanRadio::sendCivFrame(const QByteArray& frame)
{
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
    const auto answer = [&](const QByteArray& body) {
        QByteArray reply = QByteArray::fromHex("fefe");
        reply.append(frame.at(3));
        reply.append(char(civAddress));
        reply.append(body);
        reply.append(char(0xFD));
        sendCivFrame(reply);
    };
    const auto ok = [&](bool accepted) { answer(QByteArray(1, char(accepted ? 0xFB : 0xFA))); };
    // FE FE <radio> <controller> <command> [<subcommand>] [<data>] FD
    const quint8 command = quint8(frame.at(4));
    const QByteArray body = frame.mid(5, frame.size() - 6);
    switch (command) {
    case 0x03: // the operating frequency
        if (body.isEmpty())
            return answer(QByteArray(1, char(0x03)) + bcdLittleEndian(frequency, 5));
        return ok(false);
    case 0x04: // the operating mode and filter
        if (body.isEmpty())
            return answer(QByteArray::fromHex("04") + char(mode) + char(filter));
        return ok(false);
    case 0x05: { // tune: five BCD bytes, least significant first
        const std::optional<quint64> hz = body.size() == 5 ? bcdValue(body, true) : std::nullopt;
        if (hz)
            frequency = *hz;
        return ok(hz.has_value());
    }
    case 0x06: { // the mode, the filter optional
        const bool valid = (body.size() == 1 || body.size() == 2) && isMode(quint8(body.at(0)))
                           && (body.size() == 1 || (quint8(body.at(1)) >= 1 && quint8(body.at(1)) <= 3));
        if (valid) {
            mode = quint8(body.at(0));
            if (body.size() == 2)
                filter = quint8(body.at(1));
        }
        return ok(valid);
    }
    case 0x07: // VFO A or B
        if (body.size() == 1 && quint8(body.at(0)) <= 0x01) {
            vfo = quint8(body.at(0));
            return ok(true);
        }
        return ok(false);
    case 0x0F: // split: read, or 00 off and 01 on
        if (body.isEmpty())
            return answer(QByteArray::fromHex("0f") + char(split ? 0x01 : 0x00));
        if (body.size() == 1 && quint8(body.at(0)) <= 0x01) {
            split = body.at(0) == 0x01;
            return ok(true);
        }
        return ok(false);
    case 0x14: // 09: the CW pitch as a BCD level, most significant byte first
        if (body == QByteArray::fromHex("09"))
            return answer(QByteArray::fromHex("1409") + bcdBigEndian(pitchLevel, 2));
        return ok(false);
    case 0x1A: // 03: the IF filter width index
        if (body == QByteArray::fromHex("03"))
            return answer(QByteArray::fromHex("1a03") + bcdBigEndian(filterIndex, 1));
        return ok(false);
    case 0x1C: // 00: receive (00) or transmit (01)
        if (body == QByteArray::fromHex("00"))
            return answer(QByteArray::fromHex("1c00") + char(transmitting ? 0x01 : 0x00));
        if (body.size() == 2 && body.at(0) == 0x00 && quint8(body.at(1)) <= 0x01) {
            transmitting = body.at(1) == 0x01;
            return ok(true);
        }
        return ok(false);
    case 0x21: { // 00 the RIT/XIT offset, 01 RIT, 02 XIT
        if (body.isEmpty() || quint8(body.at(0)) > 0x02)
            return ok(false);
        const quint8 sub = quint8(body.at(0));
        const QByteArray data = body.mid(1);
        if (data.isEmpty()) {
            if (sub == 0x00) // the magnitude in two BCD bytes, least significant first, then the sign
                return answer(QByteArray::fromHex("2100") + bcdLittleEndian(quint64(std::abs(ritXitOffset)), 2)
                              + char(ritXitOffset < 0 ? 0x01 : 0x00));
            return answer(QByteArray::fromHex("21") + char(sub) + char((sub == 0x01 ? ritOn : xitOn) ? 0x01 : 0x00));
        }
        if (sub == 0x00) {
            const std::optional<quint64> magnitude = data.size() == 3 ? bcdValue(data.left(2), true) : std::nullopt;
            const bool sign = data.size() == 3 && quint8(data.at(2)) <= 0x01;
            if (magnitude && sign)
                ritXitOffset = int(*magnitude) * (data.at(2) == 0x01 ? -1 : 1);
            return ok(magnitude && sign);
        }
        if (data.size() != 1 || quint8(data.at(0)) > 0x01)
            return ok(false);
        (sub == 0x01 ? ritOn : xitOn) = data.at(0) == 0x01;
        return ok(true);
    }
    default:
        return ok(false);
    }
}
