// FlexRadio's SmartSDR CAT port: type "SmartSDR", family Flex.
#include "radio/families/Flex.h"
#include "radio/families/ReportOnChange.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "radio/RadioBands.h"
#include "radio/RadioTypes.h"
#include "radio/TextReplyFields.h"

#include <QLoggingCategory>

using TextReplyFields::freq11;
using TextReplyFields::printable;
using TextReplyFields::readDigits;

namespace {
// Reads the radio's state in an endless round and turns it into frequency and mode reports. p_poll
// sends a request and records it in m_outstanding; handleReply stores what arrives, and p_serve
// takes the oldest reply, has it parsed and reported, then starts the pause that leads back to
// p_poll. m_outstanding is the gate: no further poll leaves until it is -1 again. p_stop brings
// this cycle to rest on a timeout, a failure, a close and each enable or disable. The change
// commands go out beside the round and leave the stored state to later replies.
const char* const kPolls[] = {"IF;", "FA;", "FB;"};
// Replies kept while no read waits; a radio that talks unasked cannot grow them without end.
constexpr qsizetype kMaxWaitingReplies = 32;

bool flagAt(QByteArrayView r, qsizetype at)
{
    return at < r.size() && r[at] == '1';
}
} // namespace

RadioModel RadioFlex::row()
{
    RadioModel m;
    m.name = QStringLiteral("SmartSDR");
    m.maker = QStringLiteral("Flex");
    m.place = 10;
    m.family = familyName();
    m.transports = {QStringLiteral("tcp")};
    m.framing = FrameRule::semicolon();
    m.pollInterval = kPollPause;
    m.ops = {RadioOp::ChangeModeToCW, RadioOp::ChangeModeToSSB};
    return m;
}

RadioFlex::RadioFlex(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : RadioBaseTcp(model, slot, parent)
{
    setHasDiversity(false);
    setHasTRDetection(false);
    setHasTextDecode(false);
    tcp()->setWriteTimeout(kWriteTimeout);
    m_readTimer = Clock::shared().createTimer();
    m_readTimer->setCallback([this] {
        // The tag is read first because p_stop sets m_outstanding to -1, which would then appear
        // in the message.
        const int tag = m_outstanding;
        p_stop();
        failWithError(QStringLiteral("TCP read timeout for tag %1.").arg(tag));
    });
    m_pauseTimer = Clock::shared().createTimer();
    m_pauseTimer->setCallback([this] { p_poll(); });
    connect(transport(), &ByteTransport::failed, this, [this] { p_stop(); });
    connect(transport(), &ByteTransport::closed, this, [this] {
        p_stop();
        disable();
    });
}

RadioFlex::~RadioFlex()
{
    // The timers' callbacks hold this object, so both are stopped before it goes.
    p_stop();
}

bool RadioFlex::hasBand(int band) const
{
    return band != 0;
}

void RadioFlex::p_stop()
{
    m_readTimer->stop();
    m_pauseTimer->stop();
    // Old replies are dropped together with the outstanding mark, so none can be taken as the
    // answer to a request of the next connection. m_index is kept and the round goes on where it
    // was.
    m_outstanding = -1;
    m_replies.clear();
}

void RadioFlex::enable()
{
    // Must come before p_poll, which returns at once while a request is still marked as
    // outstanding.
    p_stop();
    RadioBaseTcp::enable();
    // The first request waits behind the connection.
    p_poll();
}

void RadioFlex::disable()
{
    p_stop();
    RadioBaseTcp::disable();
}

void RadioFlex::p_poll()
{
    if (m_outstanding >= 0)
        return;
    const int tag = m_index;
    // The index moves on before the send, so a request that could not be sent is not the next one
    // tried. The 3 must match the number of entries in kPolls.
    m_index = (m_index + 1) % 3;
    if (!sendCommand(QString::fromLatin1(kPolls[tag])))
        return;
    m_outstanding = tag;
    m_readTimer->start(kReadTimeout, false);
    // A reply may already be waiting, such as one the radio sent unasked; it is then taken at
    // once.
    p_serve();
}

void RadioFlex::handleReply(const QByteArray& reply)
{
    // When full, the oldest reply makes room for the newest.
    if (m_replies.size() >= kMaxWaitingReplies)
        m_replies.removeFirst();
    m_replies.append(reply);
    p_serve();
}

void RadioFlex::p_serve()
{
    if (m_outstanding < 0 || m_replies.isEmpty())
        return;
    const int tag = m_outstanding;
    // Replies are paired with requests by order of arrival alone. This does no harm to the
    // parsing, which goes by the reply's first two letters and ignores the tag.
    const QByteArray reply = m_replies.takeFirst();
    m_outstanding = -1;
    m_readTimer->stop();
    processResponse(reply, tag);
    handleFrequencyChanges();
    handleModeChange();
    m_pauseTimer->start(kPollPause, false);
}

void RadioFlex::processResponse(QByteArrayView r, int)
{
    quint64 v = 0;
    if (r.startsWith("IF")) {
        if (r.size() < 37) {
            warnOncePerConnection(QString::asprintf("Truncated 'IF' response: %s", qUtf8Printable(printable(r))));
            return;
        }
        // The offset fills six characters from index 17, padded with blanks: "  -120" gives -120.
        // Text that is no number keeps the last offset.
        QByteArrayView off = r.sliced(17, 6);
        while (!off.isEmpty() && off.front() == ' ')
            off = off.sliced(1);
        bool ok = false;
        const qint64 offset = off.toByteArray().toLongLong(&ok);
        if (ok)
            m_offset = offset;
        m_rit = flagAt(r, 23);
        m_xit = flagAt(r, 24);
        // Translates the radio's mode digit to the program's mode number: '4' becomes 8 and '9'
        // becomes 6. Other characters keep the last mode.
        switch (r[29]) {
        case '1': m_newMode = 1; break;
        case '2': m_newMode = 2; break;
        case '3': m_newMode = 3; break;
        case '4': m_newMode = 8; break;
        case '5': m_newMode = 7; break;
        case '6': m_newMode = 5; break;
        case '9': m_newMode = 6; break;
        default: break;
        }
        m_split = flagAt(r, 32);
    } else if (r.startsWith("FA")) {
        if (r.size() >= 13 && readDigits(r.sliced(2, 11), &v))
            m_vfoA = v;
    } else if (r.startsWith("FB")) {
        if (r.size() < 13)
            warnOncePerConnection(QString::asprintf("Truncated 'FB' response: %s", qUtf8Printable(printable(r))));
        else if (readDigits(r.sliced(2, 11), &v))
            m_vfoB = v;
    }
}

void RadioFlex::handleFrequencyChanges()
{
    // A negative offset wraps when made unsigned, and the addition wraps it back: 14025000 with
    // -120 gives 14024880.
    ReportOnChange::transmit(*this, (m_split ? m_vfoB : m_vfoA) + quint64(m_xit ? m_offset : 0));
    const quint64 main = m_vfoA + quint64(m_rit ? m_offset : 0);
    ReportOnChange::mainReceive(*this, main);
    // With diversity on, the sub receiver follows the main one, its offset included; otherwise it
    // is plain VFO B.
    ReportOnChange::subReceive(*this, diversityIsOn() ? main : m_vfoB);
}

void RadioFlex::handleModeChange()
{
    ReportOnChange::mode(*this, m_newMode);
}

void RadioFlex::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    if (RadioBands::bandForFrequency(rx) == 0 || RadioBands::bandForFrequency(tx) == 0)
        return;
    // Clears the old offset first, so that the RU or RD below counts from zero.
    sendCommand(QStringLiteral("RC;"));
    const qint64 d = qint64(rx) - qint64(tx);
    if (d == 0) {
        sendCommand(QStringLiteral("FT0;"));
        sendCommand(QStringLiteral("FA%1;").arg(freq11(rx)));
    } else if (qAbs(d) >= 99999) {
        sendCommand(QStringLiteral("FT1;"));
        sendCommand(QStringLiteral("FA%1;").arg(freq11(rx)));
        sendCommand(QStringLiteral("FB%1;").arg(freq11(tx)));
    } else {
        sendCommand(QStringLiteral("FT0;RT1;XT0;"));
        // Here the VFO holds the transmit frequency and RIT moves the receiver. For receive
        // 14025000 and transmit 14024000 this sends "RU01000;" and then VFO A at 14024000.
        sendCommand(QStringLiteral("%1%2;").arg(rx > tx ? QStringLiteral("RU") : QStringLiteral("RD"))
                        .arg(qAbs(d), 5, 10, QLatin1Char('0')));
        sendCommand(QStringLiteral("FA%1;").arg(freq11(tx)));
    }
    if (qsoModeName.isEmpty())
        return;
    const int wanted = RadioModes::qsoModeFromName(qsoModeName);
    // Compares QSO modes, not radio modes, so a radio already in a fitting mode is not switched.
    if (wanted == RadioModes::qsoModeFromRadioMode(radioMode()))
        return;
    switch (wanted) {
    case 0:
    case 4: sendCommand(QStringLiteral("MD3;")); break;
    // The sideband goes by the transmit frequency: 7150000 gives MD1 and 14200000 gives MD2.
    case 1: sendCommand(tx < 14000000 ? QStringLiteral("MD1;") : QStringLiteral("MD2;")); break;
    case 2:
    case 3:
    case 5: sendCommand(QStringLiteral("MD6;")); break;
    case 6: sendCommand(QStringLiteral("MD4;")); break;
    default: break;
    }
}

void RadioFlex::changeModeToCW()
{
    sendCommand(QStringLiteral("MD3;"));
}

void RadioFlex::changeModeToSSB()
{
    sendCommand(transmitFrequency() < 14000000 ? QStringLiteral("MD1;") : QStringLiteral("MD2;"));
}

QL_REGISTER_RADIO_FAMILY(Flex)
{
    RadioTypes::Family family;
    family.name = RadioFlex::familyName();
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new RadioFlex(model, slot);
    };
    family.rows = {RadioFlex::row()};
    return family;
}
