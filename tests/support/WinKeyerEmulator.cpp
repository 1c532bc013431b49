/*
 * Plays a keyer on the far side of a pseudo-terminal, in one of two modes that differ in commands
 * and answers. pump() adds what arrived to the pending bytes, p_frameLength() says where each host
 * command ends, and p_frame() acts on it and sends any answer. The timer and the waiting methods
 * all call pump(). Text counts as keyed as soon as it is read, but the busy state lasts until the
 * test calls finishKeying().
 */
#include "support/WinKeyerEmulator.h"

WinKeyerEmulator::WinKeyerEmulator(Mode mode) : m_peer(std::make_unique<radiotest::PtyPeer>()), m_mode(mode)
{
    m_poll.setInterval(1);
    QObject::connect(&m_poll, &QTimer::timeout, this, [this] { pump(); });
    m_poll.start();
}

WinKeyerEmulator::~WinKeyerEmulator() = default;

QList<QByteArray> WinKeyerEmulator::framesOf(quint8 command) const
{
    QList<QByteArray> out;
    // Compares the first byte only, so 0x00 returns every admin command whatever its sub-command.
    for (const QByteArray& f : m_frames)
        if (!f.isEmpty() && quint8(f.at(0)) == command)
            out.append(f);
    return out;
}

void WinKeyerEmulator::hangUp()
{
    m_poll.stop();
    m_peer->closeMaster();
}

bool WinKeyerEmulator::waitForBytes(qsizetype n, int limitMs)
{
    return radiotest::waitUntil(
        [&] {
            pump();
            // Counts all bytes since the start, including those of a command still incomplete.
            return m_received.size() >= n;
        },
        limitMs);
}

bool WinKeyerEmulator::waitForKeyed(const QByteArray& text, int limitMs)
{
    return radiotest::waitUntil(
        [&] {
            pump();
            // Looks through all text keyed so far, so text from an earlier step satisfies it at
            // once.
            return m_keyed.contains(text);
        },
        limitMs);
}

void WinKeyerEmulator::finishKeying()
{
    // Takes in waiting text first; read afterwards, it would set the busy state again.
    pump();
    m_busy = false;
    sendByte(0xC0);
}

bool WinKeyerEmulator::waitForFrame(const QByteArray& frame, int limitMs)
{
    return radiotest::waitUntil(
        [&] {
            pump();
            // The whole command must match, parameters included.
            return m_frames.contains(frame);
        },
        limitMs);
}

// The length of the host command starting the pending bytes; 0 when it is not complete.
qsizetype WinKeyerEmulator::p_frameLength(const QByteArray& pending) const
{
    // Needs at least one pending byte, which pump() checks before calling.
    const quint8 c = quint8(pending.at(0));
    if (m_mode == Mode::Mini && c >= 0x80) { // the Mini's own commands: blend on carries a level pair
        const qsizetype n = c == 0x87 ? 3 : 1;
        return pending.size() >= n ? n : 0;
    }
    qsizetype n = 1;
    switch (c) {
    case 0x00: // admin: the sub-command, and the echo test's byte
        // A lone 00 does not yet tell its length, so it waits for the sub-command.
        if (pending.size() < 2)
            return 0;
        n = quint8(pending.at(1)) == 0x04 ? 3 : 2;
        break;
    case 0x04: // PTT lead and tail
        n = 3;
        break;
    case 0x05: // speed-pot setup
        n = 4;
        break;
    case 0x0F: // load defaults
        n = 16;
        break;
    case 0x01: case 0x02: case 0x03: case 0x09: case 0x0B: case 0x0D: case 0x0E:
    case 0x10: case 0x11: case 0x12: case 0x17:
        n = 2;
        break;
    default: // 07 pot request, 0A clear buffer, characters
        n = 1;
        break;
    }
    // With 04 01 pending, n is 3 but only two bytes are there, so the result is 0 and nothing is
    // consumed.
    return pending.size() >= n ? n : 0;
}

void WinKeyerEmulator::pump()
{
    if (!m_peer->ok())
        return;
    const QByteArray in = m_peer->readAvailable();
    if (in.isEmpty())
        return;
    m_received += in;
    m_pending += in;
    while (!m_pending.isEmpty()) {
        const qsizetype n = p_frameLength(m_pending);
        // The incomplete command stays in m_pending and is finished by a later read.
        if (n == 0)
            break;
        const QByteArray frame = m_pending.left(n);
        m_pending.remove(0, n);
        m_frames.append(frame);
        p_frame(frame);
    }
}

void WinKeyerEmulator::p_switchCommand(const QByteArray& frame)
{
    m_switchCommands.append(frame);
    const quint8 c = quint8(frame.at(0));
    if (c == 0x86) {
        m_blendLevel.reset();
    } else if (c == 0x87) {
        // Joins the low halves of the two bytes: 87 0A 05 gives A5.
        m_blendLevel = ((quint8(frame.at(1)) & 0x0F) << 4) | (quint8(frame.at(2)) & 0x0F);
    } else if (c >= 0x90 && c <= 0x96 && (c & 0x03) != 0x03) {
        // Bit 2 picks the radio and the low two bits the receive setting, so 96 gives radio 1 and
        // receive 2. A low pair of 3 (93) is recorded but changes neither.
        m_transmitRadio = (c & 0x04) ? 1 : 0;
        m_receive = c & 0x03;
    }
}

void WinKeyerEmulator::p_frame(const QByteArray& frame)
{
    const quint8 c = quint8(frame.at(0));
    if (m_mode == Mode::Mini && c >= 0x80) {
        p_switchCommand(frame);
        return;
    }
    if (c == 0x07) {
        if (potValue)
            sendByte(0x80 | (*potValue & 0x1F));
        return;
    }
    if (c == 0x00) {
        switch (quint8(frame.at(1))) {
        case 0xF0:
            if (m_mode == Mode::Mini) {
                QByteArray answer;
                // Each character follows its own marker byte, so a name "AB" is sent as AA 41 AA
                // 42.
                for (const char ch : miniDeviceName)
                    answer += QByteArray("\xAA", 1) + ch;
                for (const char ch : miniCodeVersion)
                    answer += QByteArray("\xBB", 1) + ch;
                send(answer);
            }
            break;
        case 0x04: {
            // Each echo test uses up one scripted entry; once the queue is empty the tests are
            // answered correctly.
            const Echo how = echoScript.isEmpty() ? Echo::Answer : echoScript.dequeue();
            if (how == Echo::Answer)
                send(frame.mid(2, 1));
            else if (how == Echo::Wrong)
                sendByte(0x54);
            break;
        }
        case 0x09:
            if (!silentMajor)
                sendByte(major);
            break;
        case 0x17:
            if (!silentMinor)
                sendByte(minor);
            break;
        case 0x18:
            if (!silentChipType)
                sendByte(chipType);
            break;
        case 0x02:
            if (!silentHostOpen) {
                // A silent host open also leaves the host mode as it was, so text after it brings
                // neither status nor echo.
                m_hostMode = true;
                if (m_mode == Mode::WinKeyer)
                    sendByte(major); // host open answers with the version
            }
            break;
        case 0x03:
            m_hostMode = false;
            break;
        default:
            break;
        }
        return;
    }
    // Other control codes, and high bytes outside Mini mode, are recorded as commands but key
    // nothing.
    if (c < 0x20 || c > 0x7F)
        return;
    m_keyed += frame;
    // Sent once, ahead of the first character's echo; further characters find m_busy set.
    if (m_mode == Mode::Mini && m_hostMode && !m_busy) {
        m_busy = true;
        sendByte(0xC4); // status: busy
    }
    if (echoKeyed && m_hostMode)
        send(frame);
}
