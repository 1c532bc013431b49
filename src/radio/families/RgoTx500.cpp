// The RGO One ("RGO One") and the TX-500 ("TX-500"), one driver with a row each.
#include "radio/families/RgoTx500.h"
#include "radio/families/ReportOnChange.h"
#include "radio/TextReplyFields.h"

#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/RadioTypes.h"

#include <QLoggingCategory>
#include <utility>

namespace {

using TextReplyFields::freq11;
using TextReplyFields::printable;
using TextReplyFields::readDigits;
using TextReplyFields::readSigned;

// The settings both radios share; the callers supply name, family, serial speed and place. The one
// poll string asks for both VFOs, the information reply and the split flag, which are all the
// reply kinds that p_examine understands.
RadioModel baseRow(const char* name, const QString& family, qint32 speed, int place)
{
    RadioModel r;
    r.name = QString::fromLatin1(name);
    r.maker = QStringLiteral("Other");
    r.place = place;
    r.family = family;
    r.line.baudRate = speed;
    r.line.dataBits = 8;
    r.line.parity = 0;
    r.line.stopBits = 1;
    r.pollInterval = 0.1;
    r.pollCommands = {"FA;FB;IF;FT;"};
    r.framing = FrameRule::semicolon();
    r.ops = {RadioOp::ChangeModeToCW, RadioOp::ChangeModeToSSB, RadioOp::VfoBToA,   RadioOp::VfoAUp,
             RadioOp::VfoADown,       RadioOp::VfoBUp,          RadioOp::VfoBDown,  RadioOp::VfoReverse,
             RadioOp::StopTransmitting};
    r.bands = {160, 80, 40, 30, 20, 17, 15, 12, 10};
    return r;
}

} // namespace

RadioModel RgoTx500Radio::rgoRow()
{
    return baseRow("RGO One", rgoFamilyName(), 38400, 20);
}

RadioModel RgoTx500Radio::tx500Row()
{
    RadioModel r = baseRow("TX-500", tx500FamilyName(), 9600, 10);
    r.bands.append(6);
    return r;
}

// Anything but these four digits becomes 9, so an unknown mode is still reported as a mode. The
// two CW digits sent by changeModeToCW come back here as 4 ("MD3;") and 3 ("MD7;").
quint64 RgoTx500Radio::mapModeCode(char digit)
{
    switch (digit) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 4;
    case '7': return 3;
    default: return 9;
    }
}

RgoTx500Radio::RgoTx500Radio(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(model, slot, parent)
{
    // mapModeCode never returns 0, so the first information reply that carries a mode always
    // counts as a change and reaches the delegate.
    setRadioMode(0);
    // Heard after the base has cut this read's replies.
    connect(transport(), &ByteTransport::bytesReceived, this, [this](const QByteArray& b) { p_endOfRead(b); });
}

// Replies are only queued here. p_endOfRead examines them together, so a frequency is worked out
// after every VFO, offset and split reply of the same read has been taken in.
void RgoTx500Radio::handleReply(const QByteArray& reply)
{
    QByteArray piece = reply;
    if (piece.endsWith(';'))
        piece.chop(1);
    m_pieces.append(piece);
}

void RgoTx500Radio::p_endOfRead(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    for (const QByteArray& piece : std::exchange(m_pieces, {}))
        p_examine(piece);
    // With VFO A at 14025000, RIT on and an offset of -200, the receive frequency is 14024800. The
    // sum is signed, and a result of zero or less is dropped before the cast could turn it into a
    // huge unsigned number.
    const qint64 rx = qint64(m_vfoA) + (m_ritOn ? m_offset : 0);
    if (m_vfoA != 0 && rx > 0)
        ReportOnChange::mainReceive(*this, quint64(rx));
    // In split the transmitter follows VFO B, otherwise VFO A. XIT uses the same offset value as
    // RIT but has its own flag.
    const quint64 base = m_splitOn ? m_vfoB : m_vfoA;
    const qint64 tx = qint64(base) + (m_xitOn ? m_offset : 0);
    if (base != 0 && tx > 0)
        ReportOnChange::transmit(*this, quint64(tx));
}

void RgoTx500Radio::p_examine(QByteArrayView p)
{
    quint64 hz = 0;
    // The closing semicolon is already cut, so two letters and eleven digits make 13 characters.
    if ((p.startsWith("FA") || p.startsWith("FB")) && p.size() == 13) {
        // A frequency of anything but digits drops the reply: no report of 0 Hz.
        if (readDigits(p.sliced(2, 11), &hz) && hz != 0) {
            (p[1] == 'A' ? m_vfoA : m_vfoB) = hz;
            return;
        }
    } else if (p.startsWith("IF") && p.size() >= 27) {
        // The signed offset fills positions 18 to 22, followed by the RIT and XIT flags. The mode
        // sits at position 29, so a reply of 27 to 29 characters still updates the offset and
        // flags but leaves the mode alone.
        qint64 offset = 0;
        if (readSigned(p.sliced(18, 5), &offset)) {
            m_offset = offset;
            m_ritOn = p[23] == '1';
            m_xitOn = p[24] == '1';
            if (p.size() >= 30) {
                ReportOnChange::mode(*this, mapModeCode(p[29]));
            }
            return;
        }
    } else if (p.startsWith("FT") && p.size() == 3) {
        m_splitOn = p[2] == '1';
        return;
    }
    // Reached by unknown replies and also by known ones whose digits could not be read; the stored
    // state then stays as it was.
    warnOncePerConnection(QString::asprintf(" Unexpected response = %s", qUtf8Printable(printable(p))));
}

// Takes a signed value so callers can pass the result of a subtraction; zero or less sends
// nothing.
void RgoTx500Radio::p_tuneA(qint64 hz)
{
    if (hz > 0)
        sendCommand(QStringLiteral("FA%1;").arg(freq11(quint64(hz))));
}

void RgoTx500Radio::p_tuneB(qint64 hz)
{
    if (hz > 0)
        sendCommand(QStringLiteral("FB%1;").arg(freq11(quint64(hz))));
}

// Undoes the offsets that p_endOfRead adds. For 14025000 on both sides with RIT on at +300 and XIT
// off, VFO A gets 14024700 and VFO B 14025000, so split goes on. Equal VFO values, or a transmit
// value of zero or less, turn split off. Mode names other than CW and SSB leave the mode
// unchanged.
void RgoTx500Radio::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    const qint64 a = qint64(rx) - (m_ritOn ? m_offset : 0);
    p_tuneA(a);
    const qint64 b = qint64(tx) - (m_xitOn ? m_offset : 0);
    if (b != a && b > 0)
        sendCommand(QStringLiteral("FB%1;FT1;").arg(freq11(quint64(b))));
    else
        sendCommand(QStringLiteral("FT0;"));
    if (qsoModeName == QLatin1String("CW"))
        changeModeToCW();
    else if (qsoModeName == QLatin1String("SSB"))
        changeModeToSSB();
}

void RgoTx500Radio::changeModeToCW()
{
    sendCommand(UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband")) ? QStringLiteral("MD3;")
                                                                                            : QStringLiteral("MD7;"));
}

void RgoTx500Radio::changeModeToSSB()
{
    sendCommand(transmitFrequency() < 14000000 ? QStringLiteral("MD1;") : QStringLiteral("MD2;"));
}

void RgoTx500Radio::vfoBToA()
{
    p_tuneA(qint64(m_vfoB));
}

void RgoTx500Radio::vfoAUp()
{
    // Without this check an unknown VFO A (0) would become 50, pass the test in p_tuneA and tune
    // the radio to 50 Hz.
    if (m_vfoA != 0)
        p_tuneA(qint64(m_vfoA) + 50);
}

void RgoTx500Radio::vfoADown()
{
    if (m_vfoA != 0)
        p_tuneA(qint64(m_vfoA) - 50);
}

void RgoTx500Radio::vfoBUp()
{
    if (m_vfoB != 0)
        p_tuneB(qint64(m_vfoB) + 50);
}

void RgoTx500Radio::vfoBDown()
{
    if (m_vfoB != 0)
        p_tuneB(qint64(m_vfoB) - 50);
}

void RgoTx500Radio::vfoReverse()
{
    // Both frequencies must be known, since a swap would otherwise write 0 to one VFO. The stored
    // values are not exchanged here; the replies to later polls update them.
    if (m_vfoA == 0 || m_vfoB == 0)
        return;
    sendCommand(QStringLiteral("FA%1;FB%2;").arg(freq11(m_vfoB), freq11(m_vfoA)));
}

void RgoTx500Radio::stopTransmitting()
{
    sendCommand(QStringLiteral("RX;"));
}

// The family name and the family named in its row come from the same function, which keeps the two
// equal.
QL_REGISTER_RADIO_FAMILY(RgoOne)
{
    RadioTypes::Family family;
    family.name = RgoTx500Radio::rgoFamilyName();
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new RgoTx500Radio(model, slot);
    };
    family.rows = {RgoTx500Radio::rgoRow()};
    return family;
}

QL_REGISTER_RADIO_FAMILY(Tx500)
{
    RadioTypes::Family family;
    family.name = RgoTx500Radio::tx500FamilyName();
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new RgoTx500Radio(model, slot);
    };
    family.rows = {RgoTx500Radio::tx500Row()};
    return family;
}
