/*
 * Plays the radio's side of a CI-V line. pump() collects bytes from the pseudo-terminal, cuts them
 * into frames, echoes each one and hands those sent to this radio to answer(), which reads or
 * changes the public state fields and replies. Echoes, replies and the frequency, mode and scope
 * reports leave through write(), which may hold bytes back until the next pump(). Both the timer
 * and waitForFrames() call pump(), so the radio answers only while the event loop runs or a test
 * waits on it.
 */
#include "support/ScriptedIcomRadio.h"

#include "support/EventWait.h"

namespace {

// Packs two decimal digits into each byte; digits that do not fit are dropped. 14074000 in five
// bytes gives 00 40 07 14 00.
QByteArray bcd(quint64 value, int bytes) // least significant pair first
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i) {
        const quint8 pair = quint8(value % 100);
        out.append(char(((pair / 10) << 4) | (pair % 10)));
        value /= 100;
    }
    return out;
}

// Starts at the last, most significant pair and shifts by 100 each step: 00 40 07 14 00 grows
// through 14, 1407 and 140740 to 14074000.
quint64 fromBcd(const QByteArray& bytes) // least significant pair first
{
    quint64 v = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        const quint8 b = quint8(bytes[i]);
        v = v * 100 + (b >> 4) * 10 + (b & 0x0f);
    }
    return v;
}

} // namespace

ScriptedIcomRadio::ScriptedIcomRadio(quint8 address, quint8 controller)
    : m_peer(std::make_unique<PtyPeer>()), m_address(address), m_controller(controller)
{
    m_poll.setInterval(1);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { pump(); });
    m_poll.start();
}

ScriptedIcomRadio::~ScriptedIcomRadio() = default;

QByteArray ScriptedIcomRadio::bcdFrequency(quint64 hz)
{
    return bcd(hz, 5);
}

int ScriptedIcomRadio::framesOf(quint8 command) const
{
    int n = 0;
    // Byte 4 is the command, after the two FE bytes, the receiver's address and the sender's.
    for (const QByteArray& f : m_frames)
        n += f.size() > 4 && quint8(f[4]) == command;
    return n;
}

void ScriptedIcomRadio::write(const QByteArray& bytes)
{
    // Behind a held tail everything waits its turn, so the line keeps the radio's order.
    if (!m_tail.isEmpty()) {
        m_tail += bytes;
        return;
    }
    // A single byte cannot be halved, so it leaves whole.
    if (!splitReplies || bytes.size() < 2) {
        m_peer->send(bytes);
        return;
    }
    // An 11-byte frame leaves as 5 bytes now and 6 later. In pump() the echo is written first, so
    // it is the echo that gets cut, and the reply to it then joins the tail whole.
    const qsizetype half = bytes.size() / 2;
    m_peer->send(bytes.left(half));
    m_tail += bytes.mid(half);
}

void ScriptedIcomRadio::reply(const QByteArray& body)
{
    QByteArray frame("\xfe\xfe", 2);
    frame.append(char(m_controller)).append(char(m_address)).append(body).append(char(0xfd));
    write(frame);
}

void ScriptedIcomRadio::pump()
{
    // Sent before anything new is read, so the held bytes stay ahead of whatever this pass
    // produces.
    if (!m_tail.isEmpty()) {
        m_peer->send(m_tail);
        m_tail.clear();
    }
    if (!m_peer->ok())
        return;
    m_buffer += m_peer->readAvailable();
    for (;;) {
        const qsizetype start = m_buffer.indexOf("\xfe\xfe");
        if (start < 0) {
            m_buffer.clear();
            return;
        }
        const qsizetype end = m_buffer.indexOf(char(0xfd), start);
        if (end < 0) {
            // The frame's end has not arrived: keep it from its preamble on and try again on the
            // next call.
            m_buffer.remove(0, start);
            return;
        }
        const QByteArray frame = m_buffer.mid(start, end - start + 1);
        m_buffer.remove(0, end + 1);
        // The bus carries the controller's frame back to it.
        write(frame);
        // Six bytes is the shortest frame: FE FE, two addresses, a command and FD. A frame for
        // another address has been echoed by now, but is neither recorded nor answered.
        if (frame.size() < 6 || quint8(frame[2]) != m_address)
            continue;
        m_frames.append(frame);
        answer(frame);
    }
}

void ScriptedIcomRadio::answer(const QByteArray& frame)
{
    const quint8 cmd = quint8(frame[4]);
    // The 6 counts the five bytes ahead of the data and the closing FD: FE FE 94 E0 14 09 FD
    // leaves just 09.
    const QByteArray data = frame.mid(5, frame.size() - 6); // subcommand and data
    const quint8 sub = data.isEmpty() ? 0xff : quint8(data[0]);
    // Lets a script entry name a whole command (0x14) or one subcommand (0x1409). For a command
    // without subcommands the second byte is its first data byte, or FF when it has none.
    const quint16 key2 = quint16((cmd << 8) | sub);
    // Tested before refuse, so a command in both sets gets no reply at all.
    if (ignore.contains(cmd) || ignore.contains(key2))
        return;
    if (refuse.contains(cmd) || refuse.contains(key2)) {
        reply(QByteArray(1, char(0xfa)));
        return;
    }
    const auto ok = [&] { reply(QByteArray(1, char(0xfb))); };
    const auto ng = [&] { reply(QByteArray(1, char(0xfa))); };
    // The command and subcommand that a reply repeats. In the commands with a subcommand, an empty
    // rest means a read, and anything in it is the value to set.
    const QByteArray head = frame.mid(4, data.isEmpty() ? 1 : 2);
    const QByteArray rest = data.mid(1);
    switch (cmd) {
    case 0x03:
        if (!data.isEmpty())
            return ng();
        return reply(QByteArray(1, char(0x03)) + bcd(frequency, 5));
    case 0x04:
        if (!data.isEmpty())
            return ng();
        return reply(QByteArray(1, char(0x04)).append(char(mode)).append(char(filter)));
    case 0x05:
        if (data.size() != 5)
            return ng();
        frequency = fromBcd(data);
        return ok();
    case 0x06:
        if (data.isEmpty())
            return ng();
        mode = quint8(data[0]);
        // The filter is optional; without it the previous one stays.
        if (data.size() > 1)
            filter = quint8(data[1]);
        return ok();
    case 0x07: // select VFO A/B, main/sub
        if (data.isEmpty())
            return ng();
        // Acknowledged without a change of state: one frequency and one mode serve whichever VFO
        // is selected.
        return ok();
    case 0x26: // the mode of the selected (00) or other (01) VFO, with data mode and filter
        // Also refuses a frame with no data, for which sub is FF.
        if (sub > 0x01)
            return ng();
        if (rest.isEmpty())
            return reply(head + QByteArray(1, char(mode)).append(char(0x00)).append(char(filter)));
        // Only the mode is taken from a set; the bytes after it are not stored.
        mode = quint8(rest[0]);
        return ok();
    case 0x0f:
        if (data.isEmpty())
            return reply(QByteArray(1, char(0x0f)).append(char(split)));
        split = sub == 0x01 ? 0x01 : 0x00;
        return ok();
    case 0x14:
        if (sub != 0x09)
            return ng();
        // The field already holds the digits as they go on the wire, so 0x0128 is sent as 01 28
        // with no conversion.
        if (rest.isEmpty())
            return reply(head + QByteArray(1, char(cwPitchLevel >> 8)).append(char(cwPitchLevel & 0xff)));
        cwPitchLevel = quint16(rest.size() >= 2 ? (quint8(rest[0]) << 8) | quint8(rest[1]) : cwPitchLevel);
        return ok();
    case 0x19:
        if (sub != 0x00)
            return ng();
        return reply(head + QByteArray(1, char(m_address)));
    case 0x1a:
        if (sub == 0x01) { // band-stack register: band, register; the reply adds the contents
            // Wants exactly a band and register 01, and a band the test has filled in.
            if (rest.size() != 2 || quint8(rest[1]) != 0x01 || !bandStackNewest.contains(quint8(rest[0])))
                return ng();
            return reply(head + rest + bcd(bandStackNewest.value(quint8(rest[0])), 5));
        }
        if (sub != 0x03)
            return ng();
        if (rest.isEmpty())
            return reply(head + QByteArray(1, char(ifWidth)));
        ifWidth = quint8(rest[0]);
        return ok();
    case 0x1c:
        if (sub != 0x00)
            return ng();
        if (rest.isEmpty())
            return reply(head + QByteArray(1, char(transmitting)));
        transmitting = quint8(rest[0]);
        return ok();
    case 0x21:
        if (sub == 0x00) {
            // Magnitude in two BCD bytes, then a sign byte: -250 goes out as 50 02 01.
            if (rest.isEmpty())
                return reply(head + bcd(quint64(std::abs(ritOffset)), 2).append(char(ritOffset < 0 ? 1 : 0)));
            // A set shorter than three bytes is acknowledged but changes nothing.
            if (rest.size() >= 3)
                ritOffset = qint32(fromBcd(rest.left(2))) * (rest[2] ? -1 : 1);
            return ok();
        }
        if (sub == 0x01 || sub == 0x02) {
            quint8& flag = sub == 0x01 ? ritOn : xitOn;
            if (rest.isEmpty())
                return reply(head + QByteArray(1, char(flag)));
            flag = quint8(rest[0]);
            return ok();
        }
        return ng();
    default:
        return ng();
    }
}

void ScriptedIcomRadio::sendTransceiveFrequency(quint64 hz)
{
    // Updated first, so that a later read of the frequency agrees with the report.
    frequency = hz;
    // The length is given because the literal holds a zero byte, at which a plain C string would
    // end.
    QByteArray frame("\xfe\xfe\x00", 3);
    frame.append(char(m_address)).append(char(0x00)).append(bcd(hz, 5)).append(char(0xfd));
    write(frame);
}

void ScriptedIcomRadio::sendTransceiveMode(quint8 civMode, quint8 civFilter)
{
    mode = civMode;
    filter = civFilter;
    QByteArray frame("\xfe\xfe\x00", 3);
    frame.append(char(m_address)).append(char(0x01)).append(char(civMode)).append(char(civFilter)).append(char(0xfd));
    write(frame);
}

void ScriptedIcomRadio::sendScopeSweep(int amplitudeBytes)
{
    // Main receiver, packet 1 of 1, fixed mode, the edges of 20 m, in range, then amplitudes.
    QByteArray body("\x27\x00\x00\x01\x01\x01", 6);
    body += bcd(14000000, 5) + bcd(14350000, 5);
    body.append(char(0x00));
    // The ramp wraps after 9F, so no amplitude can be mistaken for the FD that ends the frame.
    for (int i = 0; i < amplitudeBytes; ++i)
        body.append(char(i % 0xa0));
    reply(body);
}

bool ScriptedIcomRadio::waitForFrames(int n, int limitMs)
{
    return testsupport::waitUntil(
        [&] {
            // Pumps by itself instead of relying on the timer. The count covers the frames since
            // construction, not since this call.
            pump();
            return m_frames.size() >= n;
        },
        limitMs);
}

void ScriptedIcomRadio::hangUp()
{
    // With the master closed, a later pump() stops at its ok() check.
    m_poll.stop();
    m_peer->closeMaster();
}
