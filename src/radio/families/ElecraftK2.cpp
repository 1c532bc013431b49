// The Elecraft K2 ("K2"), a family of its own: same command style as the K3, another set.
#include "radio/families/ElecraftK2.h"
#include "radio/families/ReportOnChange.h"
#include "radio/TextReplyFields.h"

#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/RadioTypes.h"

#include <QLoggingCategory>
#include <QStringList>
#include <utility>

namespace {

using TextReplyFields::freq11;
using TextReplyFields::printable;
using TextReplyFields::readDigits;
using TextReplyFields::readSigned;

} // namespace

QList<RadioModel> ElecraftK2::rows()
{
    RadioModel k2;
    k2.name = QStringLiteral("K2");
    k2.maker = QStringLiteral("Elecraft");
    k2.place = 10;
    k2.family = familyName();
    k2.line.baudRate = 4800;
    k2.line.dataBits = 8;
    k2.line.parity = 0;
    k2.line.stopBits = 1;
    k2.pollInterval = 0.5;
    // Between them these two replies carry all the state kept here: FB gives VFO B, and IF gives
    // VFO A, mode, offset, RIT, XIT and split.
    k2.pollCommands = {"FB;", "IF;"};
    k2.framing = FrameRule::semicolon();
    k2.ops = {RadioOp::RitXitClear, RadioOp::RitXitUp,  RadioOp::RitXitDown, RadioOp::RitXitReverse,
              RadioOp::VfoBToA,     RadioOp::VfoReverse, RadioOp::VfoAUp,    RadioOp::VfoADown,
              RadioOp::VfoBUp,      RadioOp::VfoBDown,   RadioOp::ToggleSpotTone, RadioOp::ChangeModeToCW,
              RadioOp::ChangeModeToSSB};
    return {k2};
}

quint64 ElecraftK2::mapModeCode(char digit)
{
    switch (digit) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 3;
    case '7': return 4;
    default: return 9;
    }
}

ElecraftK2::ElecraftK2(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(model, slot, parent)
{
    // Mode 0 is a value mapModeCode never gives, so it stands for a mode not yet read from the
    // radio.
    setRadioMode(0);
    // Heard after the base has cut this read's replies.
    connect(transport(), &ByteTransport::bytesReceived, this, [this] { p_endOfRead(); });
}

void ElecraftK2::handleReply(const QByteArray& reply)
{
    QByteArray piece = reply;
    if (piece.endsWith(';'))
        piece.chop(1);
    // Replies are only collected here; p_endOfRead works through them once the whole read has been
    // cut, so that a warning can show what else arrived with an odd reply.
    m_pieces.append(piece);
}

void ElecraftK2::p_endOfRead()
{
    const QList<QByteArray> pieces = std::exchange(m_pieces, {});
    if (pieces.isEmpty())
        return;
    QString within; // the read's replies as the diagnostic shows them, made once
    for (const QByteArray& piece : pieces) {
        const QByteArrayView p(piece);
        const bool known = p.startsWith("FA") || p.startsWith("FB") || p.startsWith("IF");
        // Lengths are counted without the semicolon: 13 for FA and FB (two letters, eleven
        // digits), 37 for IF. A known reply of another length is dropped without a warning, and
        // p_examine relies on this check for every index it uses.
        if (p.size() < 2 || p.startsWith('?') || (known && p.size() != (p.startsWith("IF") ? 37 : 13)))
            continue;
        if (known) {
            p_examine(piece);
            continue;
        }
        if (within.isNull()) {
            // A long read of garbage names its first replies only, so one read gives lines of
            // bounded length.
            QStringList shown;
            for (qsizetype i = 0; i < qMin<qsizetype>(pieces.size(), 8); ++i)
                shown << printable(pieces[i]);
            if (pieces.size() > 8)
                shown << QStringLiteral("… %1 more").arg(pieces.size() - 8);
            within = QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        warnOncePerConnection(QString::asprintf("Unhandled K2 message: %s  within response: %s", qUtf8Printable(printable(p)),
                  qUtf8Printable(within)));
    }
    // Reported once after the loop, so an FB and an IF from one read count together. With VFO A at
    // 14025000, RIT on and an offset of -200, receive is 14024800; the sum is signed so that a
    // negative offset subtracts.
    ReportOnChange::mainReceive(*this, quint64(qint64(m_vfoA) + (m_ritOn ? m_offset : 0)));
    ReportOnChange::transmit(*this, quint64(qint64(m_splitOn ? m_vfoB : m_vfoA) + (m_xitOn ? m_offset : 0)));
}

void ElecraftK2::p_examine(const QByteArray& piece)
{
    const QByteArrayView p(piece);
    quint64 hz = 0;
    // A frequency field that is not all digits drops the reply: no report of 0 Hz.
    if (!readDigits(p.sliced(2, 11), &hz)) {
        warnOncePerConnection(QString::asprintf("Unhandled K2 message: %s  within response: (%s)", qUtf8Printable(printable(p)),
                  qUtf8Printable(printable(p))));
        return;
    }
    if (p.startsWith("FA")) {
        m_vfoA = hz;
    } else if (p.startsWith("FB")) {
        m_vfoB = hz;
    } else {
        qint64 offset = 0;
        if (!readSigned(p.sliced(18, 5), &offset)) {
            warnOncePerConnection(QString::asprintf("Unhandled K2 message: %s  within response: (%s)", qUtf8Printable(printable(p)),
                      qUtf8Printable(printable(p))));
            return;
        }
        // Nothing of an IF reply is stored until both its frequency and its offset have parsed, so
        // a damaged one leaves the earlier state whole.
        m_vfoA = hz;
        ReportOnChange::mode(*this, mapModeCode(p[29]));
        m_offset = offset;
        m_ritOn = p[23] == '1';
        m_xitOn = p[24] == '1';
        m_splitOn = p[32] == '1';
    }
}

void ElecraftK2::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    if (rx == 0 || tx == 0)
        return;
    // The offsets are taken back out because the radio adds them itself: to receive on 14025500
    // with RIT on at +500, VFO A has to stand at 14025000.
    const qint64 r = m_ritOn ? m_offset : 0;
    const qint64 x = m_xitOn ? m_offset : 0;
    QString command;
    if (qint64(rx) - r == qint64(tx) - x)
        command = QStringLiteral("FR0;FA%1;").arg(freq11(quint64(qint64(rx) - r)));
    else
        command = QStringLiteral("FT1;FB%1;").arg(freq11(quint64(qint64(tx) - x)));
    const bool upper = UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband"));
    if (qsoModeName == QLatin1String("CW")) {
        // An MD command is added only when the last mode read differs. Radio mode 4 is the K2's
        // digit 7 and 3 its digit 3, as mapModeCode has it.
        if (upper && radioMode() != 4)
            command += QStringLiteral("MD7;");
        else if (!upper && radioMode() != 3)
            command += QStringLiteral("MD3;");
    } else if (qsoModeName == QLatin1String("SSB")) {
        // The sideband follows the requested tx and not transmitFrequency(), which still holds the
        // last reported value: 13999999 calls for MD1, 14000000 for MD2.
        if (tx > 13999999 && radioMode() != 2)
            command += QStringLiteral("MD2;");
        else if (tx <= 13999999 && radioMode() != 1)
            command += QStringLiteral("MD1;");
    }
    sendCommand(command);
}

void ElecraftK2::ritXitClear()
{
    sendCommand(QStringLiteral("RC;RT1;XT0;"));
}

void ElecraftK2::ritXitUp()
{
    // The offset counts only while RIT or XIT is on, so RIT is switched on first when both are
    // off.
    if (!m_ritOn && !m_xitOn)
        sendCommand(QStringLiteral("RT1;"));
    sendCommand(QStringLiteral("RU;"));
}

void ElecraftK2::ritXitDown()
{
    if (!m_ritOn && !m_xitOn)
        sendCommand(QStringLiteral("RT1;"));
    sendCommand(QStringLiteral("RD;"));
}

void ElecraftK2::ritXitReverse()
{
    sendCommand(m_ritOn ? QStringLiteral("RT0;XT1;") : QStringLiteral("RT1;XT0;"));
}

void ElecraftK2::vfoBToA()
{
    sendCommand(QStringLiteral("FA%1;").arg(freq11(m_vfoB)));
}

void ElecraftK2::vfoReverse()
{
    // Both commands are built from the last values read. Sending the first does not touch m_vfoA,
    // which moves only when an FA or IF reply is handled, so the old A still goes to B.
    sendCommand(QStringLiteral("FA%1;").arg(freq11(m_vfoB)));
    sendCommand(QStringLiteral("FB%1;").arg(freq11(m_vfoA)));
}

QString ElecraftK2::p_step(bool up) const
{
    // The sideband modes (1 and 2) use step code 3 and the others 2, so stepping up in USB sends
    // "UP3;".
    const int step = radioMode() == 1 || radioMode() == 2 ? 3 : 2;
    return QStringLiteral("%1%2;").arg(up ? QStringLiteral("UP") : QStringLiteral("DN")).arg(step);
}

void ElecraftK2::vfoAUp()
{
    sendCommand(p_step(true));
}

void ElecraftK2::vfoADown()
{
    sendCommand(p_step(false));
}

void ElecraftK2::vfoBUp()
{
    // The step commands name no VFO, so the step for B goes between two SW09 commands. The three
    // must stay together and in this order.
    sendCommand(QStringLiteral("SW09;"));
    sendCommand(p_step(true));
    sendCommand(QStringLiteral("SW09;"));
}

void ElecraftK2::vfoBDown()
{
    sendCommand(QStringLiteral("SW09;"));
    sendCommand(p_step(false));
    sendCommand(QStringLiteral("SW09;"));
}

void ElecraftK2::toggleSpotTone()
{
    sendCommand(QStringLiteral("SW27;"));
}

void ElecraftK2::changeModeToCW()
{
    sendCommand(UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband")) ? QStringLiteral("MD7;")
                                                                                           : QStringLiteral("MD3;"));
}

void ElecraftK2::changeModeToSSB()
{
    sendCommand(transmitFrequency() < 14000000 ? QStringLiteral("MD1;") : QStringLiteral("MD2;"));
}

QL_REGISTER_RADIO_FAMILY(ElecraftK2)
{
    RadioTypes::Family family;
    family.name = ElecraftK2::familyName();
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new ElecraftK2(model, slot);
    };
    family.rows = ElecraftK2::rows();
    return family;
}
