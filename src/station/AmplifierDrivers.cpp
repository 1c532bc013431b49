/*
 * Turns a type name into an amplifier driver and holds three serial dialogues: semicolon replies,
 * text lines and frames ended by NUL or CR. Bytes reach handleReceivedData in arbitrary chunks,
 * are gathered in the driver's own buffer and cut into pieces that update the inherited powerState
 * and operateState. The delegate then hears of changes, while the reported flags note that the
 * amplifier itself has spoken, even if nothing changed. Toggles and frequency changes travel the
 * other way as short commands. An unfinished piece waits for the next delivery, so the buffers are
 * bounded against endless noise.
 */
#include "station/AmplifierDrivers.h"

#include <algorithm>
#include <optional>

#include <QMap>

#include "platform/Clock.h"
#include "station/AmplifierKPA1500.h"

// ---- the type table ----

namespace {
using Maker = std::unique_ptr<Amplifier> (*)(const QString&, const QString&, int, AmplifierDelegate*);

template <class T>
std::unique_ptr<Amplifier> makeDriver(const QString& type, const QString& portKey, int which, AmplifierDelegate* d)
{
    return std::make_unique<T>(type, portKey, which, d);
}

// Built on the first call, so it does not depend on the initialisation order of other static
// objects. The names are also part of stored settings keys, such as "KPA1500 TCP 1 TCPIP", so
// renaming an entry would leave saved settings behind. The three Phantom names share one class and
// differ only in the type name handed to it.
const QMap<QString, Maker>& typeTable()
{
    static const QMap<QString, Maker> table{
        {QStringLiteral("Phantom"), &makeDriver<PhantomAmplifier>},
        {QStringLiteral("Phantom One"), &makeDriver<PhantomAmplifier>},
        {QStringLiteral("Phantom Two"), &makeDriver<PhantomAmplifier>},
        {QStringLiteral("ACOM 2000A"), &makeDriver<AmplifierACOM2000A>},
        {QStringLiteral("KPA500"), &makeDriver<AmplifierKPA500>},
        {QStringLiteral("KPA1500 Serial"), &makeDriver<AmplifierKPA1500Serial>},
        {QStringLiteral("Alpha 87A"), &makeDriver<AmplifierAlpha87>},
        {QStringLiteral("KPA1500 TCP"), &makeDriver<AmplifierKPA1500TCP>},
    };
    return table;
}

// Appends the bytes to an unfinished reply, dropping a reply that has grown past the bound.
template <class Buffer>
void keepBounded(Buffer& buffer, const char* function)
{
    if (buffer.size() <= Amplifier::kMaxUnterminated)
        return;
    qCWarning(lcAmplifier, "%s: dropped %lld bytes without a terminator", function, qint64(buffer.size()));
    buffer.clear();
}
} // namespace

QStringList AmplifierTypes::typeNames()
{
    QStringList names = typeTable().keys();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool AmplifierTypes::isKnown(const QString& typeName)
{
    return typeTable().contains(typeName);
}

std::unique_ptr<Amplifier> AmplifierTypes::make(const QString& typeName, const QString& portKey, int which,
                                                AmplifierDelegate* delegate)
{
    const auto it = typeTable().constFind(typeName);
    if (it == typeTable().constEnd())
        return nullptr;
    return (*it)(typeName, portKey, which, delegate);
}

// ---- KPA500 ----

AmplifierKPA500::AmplifierKPA500(const QString& typeName, const QString& portKey, int which,
                                 AmplifierDelegate* delegate)
    : AmplifierBaseSerial(typeName, portKey, which, delegate)
{
    portSpeed = 38400;
    portParity = 0;
    portStopBits = 1;
    pollInterval = 1.0;
    pollCommands = {QByteArrayLiteral("^ON;"), QByteArrayLiteral("^OS;")};
    connectionProperties = lineSettingsText();
}

// Both branches change powerState at once, so a second press before the next reply already asks
// for the opposite. A later "^ON0" or "^ON1" still overrides the assumption. Switching off clears
// operateState as well, so toggleOperateMode would then ask for operate, not standby.
void AmplifierKPA500::togglePoweredOn()
{
    // The amplifier's answer to the next poll tells the controller.
    if (powerState != 1) {
        send(QStringLiteral("P;"));
        powerState = 1;
    } else {
        powerState = 0;
        operateState = 0;
        send(QStringLiteral("^ON0;"));
    }
}

void AmplifierKPA500::toggleOperateMode()
{
    send(operateState == 1 ? QStringLiteral("^OS0;") : QStringLiteral("^OS1;"));
}

void AmplifierKPA500::handleReceivedData(const QByteArray& data)
{
    if (data.isEmpty()) {
        qCInfo(lcAmplifier, "%s: zero-length data", "AmplifierKPA500");
        return;
    }
    // The states are compared before and after the whole delivery, so the delegate gets at most
    // one call for each. From powerState 1, "^ON0;^ON1;" in one delivery ends where it began and
    // reports nothing.
    const quint64 powerBefore = powerState;
    const qint64 operateBefore = operateState;
    m_responseFragment.append(data);
    // Every piece between ";" is handled, the unfinished last one too; it stays for the next
    // delivery.
    const QByteArrayView text(m_responseFragment);
    // With "^ON1;^O" the first round handles "^ON1" and moves start to 5; the second looks at "^O"
    // and stops. The bytes from 5 on stay, and a following "S1;" completes "^OS1". A reply handled
    // once unfinished and again when ended gives the same result, as it sets a state outright.
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = text.indexOf(';', start);
        const QByteArrayView piece = end < 0 ? text.sliced(start) : text.sliced(start, end - start);
        if (!piece.isEmpty())
            p_handlePiece(piece);
        if (end < 0)
            break;
        start = end + 1;
    }
    m_responseFragment.remove(0, start);
    keepBounded(m_responseFragment, "AmplifierKPA500");
    if (powerState != powerBefore && amplifierDelegate)
        amplifierDelegate->powerOnStateDidChange(whichAmplifier);
    if (operateState != operateBefore && amplifierDelegate)
        amplifierDelegate->operateModeDidChange(whichAmplifier);
}

void AmplifierKPA500::p_handlePiece(QByteArrayView piece)
{
    if (piece == "^OS0") {
        operateState = 0;
        operateReported = true;
    } else if (piece == "^OS1") {
        operateState = 1;
        operateReported = true;
    } else if (piece == "^ON0") {
        powerState = 0;
        powerReported = true;
    } else if (piece == "^ON1") {
        powerState = 1;
        powerReported = true;
    } else if (piece.size() >= 4) {
        // Shorter pieces are passed over silently, because a reply cut by the delivery, such as
        // "^ON", is normal here.
        qCInfo(lcAmplifier, "%s: Unhandled response = %s", "AmplifierKPA500", piece.toByteArray().constData());
    }
}

// ---- Alpha 87A ----

namespace {
// A band runs from low up to but not including high, in segments of equal width, all in Hz.
// isNearSegmentBoundary finds a row by number minus one, so the rows must stay in number order
// without gaps.
struct AlphaBand {
    qint64 number;
    quint64 low, high, width;
};
constexpr AlphaBand kAlphaBands[] = {
    {1, 1'800'000, 2'000'000, 40'000},     {2, 3'500'000, 4'000'000, 100'000},
    {3, 7'000'000, 7'500'000, 100'000},    {4, 10'000'000, 10'500'000, 100'000},
    {5, 14'000'000, 14'500'000, 100'000},  {6, 18'000'000, 18'500'000, 100'000},
    {7, 21'000'000, 21'500'000, 100'000},  {8, 24'500'000, 25'000'000, 100'000},
    {9, 28'000'000, 30'000'000, 400'000},
};
} // namespace

// For 14,200,000 Hz the row is band 5, and (14,200,000 - 14,000,000) / 100,000 + 1 gives segment
// 3. Without a match both numbers keep their default of 0.
Alpha87BandInfo::Alpha87BandInfo(quint64 hz)
{
    for (const AlphaBand& b : kAlphaBands) {
        if (hz >= b.low && hz < b.high) {
            bandNumber = b.number;
            segmentNumber = qint64((hz - b.low) / b.width) + 1;
            return;
        }
    }
}

bool Alpha87BandInfo::isNearSegmentBoundary(quint64 hz) const
{
    if (bandNumber == 0 || segmentNumber == 0)
        return true;
    const AlphaBand& b = kAlphaBands[bandNumber - 1];
    // The given frequency is measured against the edges of the stored segment, even if it lies
    // elsewhere. Segment 3 of band 5 runs from 14,200,000 to 14,300,000 Hz: 14,203,000 is near,
    // while 14,205,000 is exactly 5 kHz away and is not.
    const quint64 lower = b.low + b.width * quint64(segmentNumber - 1);
    const quint64 upper = lower + b.width;
    const auto distance = [](quint64 a, quint64 c) { return a > c ? a - c : c - a; };
    return distance(hz, lower) < 5000 || distance(hz, upper) < 5000;
}

AmplifierAlpha87::AmplifierAlpha87(const QString& typeName, const QString& portKey, int which,
                                   AmplifierDelegate* delegate)
    : AmplifierBaseSerial(typeName, portKey, which, delegate)
{
    portSpeed = 4800;
    portParity = 0;
    portStopBits = 1;
    pollInterval = 5.0;
    pollCommands = {QByteArrayLiteral("STAT\r\n")};
    connectionProperties = lineSettingsText();
}

void AmplifierAlpha87::togglePoweredOn()
{
    if (powerState != 1) {
        send(QStringLiteral("AC ON\r\n"));
        send(QStringLiteral("METER TUNE\r\n"));
    } else {
        send(QStringLiteral("AC OFF\r\n"));
    }
}

void AmplifierAlpha87::toggleOperateMode()
{
    send(operateState == 1 ? QStringLiteral("OPER OFF\r\n") : QStringLiteral("OPER ON\r\n"));
    // Makes the next handled line call operateModeDidChange even if the state is unchanged, so the
    // controller also hears when the amplifier did not follow.
    m_didToggleOperateState = true;
}

void AmplifierAlpha87::handleTransmitFrequencyDidChange(quint64 hz)
{
    if (!m_port || !m_port->isOpen() || powerState != 1 || operateState != 1)
        return;
    const Alpha87BandInfo info(hz);
    // m_band follows the amplifier's BAND replies, not this command, so the command is repeated on
    // each frequency change until the amplifier confirms the band. The segment is not sent.
    if (info.bandNumber != 0 && info.bandNumber != m_band)
        send(QStringLiteral("BAND %1\r\n").arg(info.bandNumber));
}

void AmplifierAlpha87::saveToSegment(qint64 segment)
{
    const QString command = QStringLiteral("ENT\r\nSEG %1\r\n").arg(segment);
    send(command);
    qCInfo(lcAmplifier, "%s: comand = '%s'", "saveToSegment", qUtf8Printable(command));
}

int AmplifierAlpha87::bandNumberForAlphaBandNumber(qint64 alphaBand)
{
    static const int bands[] = {160, 80, 40, 30, 20, 17, 15, 12, 10};
    return alphaBand >= 1 && alphaBand <= 9 ? bands[alphaBand - 1] : 0;
}

void AmplifierAlpha87::portDidOpen()
{
    if (amplifierDelegate)
        amplifierDelegate->amplifierPortDidOpen(whichAmplifier);
    startPolling();
}

void AmplifierAlpha87::handleReceivedData(const QByteArray& data)
{
    if (data.isEmpty()) {
        qCInfo(lcAmplifier, "%s: zero-length data", "AmplifierAlpha87");
        return;
    }
    for (char c : data) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            const QString line = m_partialResponse;
            m_partialResponse.clear();
            p_handleLine(line);
            continue;
        }
        m_partialResponse += QChar::fromLatin1(c);
    }
    keepBounded(m_partialResponse, "AmplifierAlpha87");
}

void AmplifierAlpha87::p_handleLine(const QString& line)
{
    const qint64 operateBefore = operateState;
    const quint64 powerBefore = powerState;
    if (line.contains(QLatin1String("FAULT")))
        send(QStringLiteral("OPER OFF\r\n"));
    const QLatin1String stateTag("STATE = ");
    if (line.contains(stateTag)) {
        // OFF anywhere in the line means off; other states count as powered on. AUTOTUNE joins the
        // poll only when powered, so each state line also decides what later polls ask.
        if (line.contains(QLatin1String("OFF"))) {
            pollCommands = {QByteArrayLiteral("STAT\r\n")};
            powerState = 0;
            operateState = 0;
        } else {
            pollCommands = {QByteArrayLiteral("STAT\r\nAUTOTUNE\r\n")};
            powerState = 1;
        }
        operateState = line.contains(QLatin1String("OPER")) ? 1 : 0;
        powerReported = true;
        operateReported = true;
    }
    // The digit right after a tag, or nothing.
    const auto valueAfter = [&line](QLatin1String tag) -> std::optional<qint64> {
        const qsizetype at = line.indexOf(tag);
        if (at < 0 || at + tag.size() >= line.size())
            return std::nullopt;
        const QChar c = line.at(at + tag.size());
        // One digit is enough: bands run from 1 to 9, and no row of kAlphaBands has more than five
        // segments. "BAND = 5" gives 5, a tag followed by a non-digit gives 0, and a tag at the
        // very end gives nothing, which keeps the old value.
        return c.isDigit() ? qint64(c.digitValue()) : 0;
    };
    const QLatin1String bandTag("BAND = ");
    if (line.contains(bandTag)) {
        if (const auto band = valueAfter(bandTag))
            m_band = *band;
        else
            qCInfo(lcAmplifier, "%s: badly-formed BAND response: %s", "AmplifierAlpha87", qUtf8Printable(line));
        if (const auto segment = valueAfter(QLatin1String("SEGMENT = ")))
            m_segment = *segment;
        else
            qCInfo(lcAmplifier, "%s: badly formed SEGMENT response: %s", "AmplifierAlpha87", qUtf8Printable(line));
    }
    if (powerState != powerBefore && amplifierDelegate)
        amplifierDelegate->powerOnStateDidChange(whichAmplifier);
    if ((operateState != operateBefore || m_didToggleOperateState) && amplifierDelegate) {
        m_didToggleOperateState = false;
        amplifierDelegate->operateModeDidChange(whichAmplifier);
    }
}

// ---- ACOM 2000A ----

namespace {
struct AcomBand {
    quint64 low, high, width;
    int firstSegment;
};
constexpr AcomBand kAcomBands[] = {
    {1'800'000, 2'000'000, 25'000, 2},       {3'500'000, 4'000'000, 50'000, 43},
    {7'000'000, 7'300'000, 100'000, 93},     {10'000'000, 10'200'000, 100'000, 123},
    {14'000'000, 14'400'000, 100'000, 163},  {18'000'000, 18'300'000, 150'000, 193},
    {21'000'000, 21'450'000, 150'000, 213},  {24'500'000, 25'000'000, 250'000, 230},
    {28'000'000, 29'800'000, 300'000, 243},
};
// Finding silence takes two checks: one clears m_isAlive, and the next, if no 'L' came between,
// reports power off. The loss therefore shows between four and eight seconds after the last sign
// of life.
constexpr double kAliveCheckSeconds = 4.0;
} // namespace

AmplifierACOM2000A::AmplifierACOM2000A(const QString& typeName, const QString& portKey, int which,
                                       AmplifierDelegate* delegate)
    : AmplifierBaseSerial(typeName, portKey, which, delegate)
{
    portSpeed = 1200;
    portParity = 0;
    portStopBits = 1;
    connectionProperties = lineSettingsText();
    operateState = 1;
    m_aliveTimer = Clock::shared().createTimer();
    m_aliveTimer->setCallback([this] { p_aliveCheck(); });
}

AmplifierACOM2000A::~AmplifierACOM2000A()
{
    m_aliveTimer->stop();
}

quint8 AmplifierACOM2000A::segmentForFrequency(quint64 hz)
{
    // Both edges belong to the band. For 14,200,000 Hz the row starts at 163 and (14,200,000 -
    // 14,000,000) / 100,000 adds 2, giving 165. The highest result is 249, at 29,800,000 Hz, so it
    // fits eight bits.
    for (const AcomBand& b : kAcomBands)
        if (hz >= b.low && hz <= b.high)
            return quint8(b.firstSegment + int((hz - b.low) / b.width));
    return 0;
}

int AmplifierACOM2000A::bandForSegment(int segment)
{
    if (segment < 2)
        return 0;
    // Each pair holds an exclusive upper limit, tested in rising order: 165 is not below 163 but
    // is below 193, so it is 20 metres.
    static const std::pair<int, int> upTo[] = {{43, 160}, {93, 80}, {123, 40}, {163, 30},
                                               {193, 20}, {213, 17}, {230, 15}, {243, 12}};
    for (const auto& [below, band] : upTo)
        if (segment < below)
            return band;
    return 10;
}

QByteArray AmplifierACOM2000A::segmentFrame(quint8 segment)
{
    QByteArray frame("\x41\x71\x57\x32", 4);
    // The segment goes out as two bytes, one for each half, added to 0x30: 165 is 0xA5 and becomes
    // 0x3A and 0x35.
    frame.append(char(0x30 + (segment >> 4)));
    frame.append(char(0x30 + (segment & 0x0f)));
    frame.append('\0');
    return frame;
}

void AmplifierACOM2000A::disable()
{
    // Stopped first, so that a late check cannot report on a closed port. powerState is then
    // cleared directly, without powerOnStateDidChange, while a change of the operate state is
    // announced.
    m_aliveTimer->stop();
    powerState = 0;
    p_operateReport(0, false);
    AmplifierBaseSerial::disable();
}

void AmplifierACOM2000A::handleTransmitFrequencyDidChange(quint64 hz)
{
    const quint8 segment = segmentForFrequency(hz);
    if (segment == 0 || segment == m_currentSegment)
        return;
    // Remembered in standby too; p_operateReport sends it when the amplifier goes to operate.
    m_currentSegment = segment;
    if (operateState == 1)
        putBytes(segmentFrame(m_currentSegment));
}

void AmplifierACOM2000A::portDidOpen()
{
    // The amplifier reports on its own: no polls, so no watchdog either.
    if (amplifierDelegate)
        amplifierDelegate->amplifierPortDidOpen(whichAmplifier);
    p_operateReport(1, false); // assumed until the amplifier says otherwise
}

void AmplifierACOM2000A::handleReceivedData(const QByteArray& data)
{
    for (char raw : data) {
        const char c = char(quint8(raw) & 0x7f);
        if (c == '\0' || c == '\r' || quint8(c) >= 0x30)
            m_receiveBuffer.append(c);
    }
    if (m_receiveBuffer.isEmpty())
        return;
    const char last = m_receiveBuffer.back();
    // Nothing is handled until the last kept byte ends a frame, so complete frames before an
    // unfinished one wait with it.
    if (last != '\0' && last != '\r') {
        keepBounded(m_receiveBuffer, "AmplifierACOM2000A");
        return;
    }
    QByteArray buffer;
    buffer.swap(m_receiveBuffer);
    QByteArray piece;
    for (char c : buffer) {
        if (c == '\0' || c == '\r') {
            p_handlePiece(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
}

void AmplifierACOM2000A::p_handlePiece(const QByteArray& piece)
{
    if (piece.size() < 3)
        return;
    switch (piece.at(2)) {
    case '0': case '1': case '4': case 'E': case 'H': case 'I':
    case 'M': case 'Q': case 'R': case 'U': case 'V': case 'W':
        break;
    case '2':
        p_powerReport(1);
        break;
    case '3':
        // Operate is cleared before power, so the delegate finds the amplifier in standby when it
        // hears of the power-off.
        p_operateReport(0);
        p_powerReport(0);
        break;
    case 'L':
        m_isAlive = true;
        if (powerState == 0) {
            p_powerReport(1);
            m_aliveTimer->start(kAliveCheckSeconds, false);
        }
        break;
    case 'O':
        p_operateReport(1);
        break;
    case 'S':
        p_operateReport(0);
        break;
    default:
        qCInfo(lcAmplifier, "ACOM 2000A unhandled message %s %s", qUtf8Printable(QString::fromLatin1(piece)),
               piece.toHex(' ').constData());
    }
}

void AmplifierACOM2000A::p_powerReport(quint64 state)
{
    // Set before the comparison, since a first report that matches the assumed state still counts
    // as told.
    powerReported = true;
    const quint64 before = powerState;
    powerState = state;
    if (before != state && amplifierDelegate)
        amplifierDelegate->powerOnStateDidChange(whichAmplifier);
}

void AmplifierACOM2000A::p_operateReport(qint64 state, bool fromAmplifier)
{
    // portDidOpen and disable pass false: their values are assumptions and must not count as the
    // amplifier's own word.
    if (fromAmplifier)
        operateReported = true;
    if (operateState == state)
        return;
    operateState = state;
    if (state == 1 && m_currentSegment != 0)
        putBytes(segmentFrame(m_currentSegment));
    if (amplifierDelegate)
        amplifierDelegate->operateModeDidChange(whichAmplifier);
}

void AmplifierACOM2000A::p_aliveCheck()
{
    if (!m_isAlive) {
        p_powerReport(0);
        return;
    }
    m_isAlive = false;
    m_aliveTimer->start(kAliveCheckSeconds, false);
}
