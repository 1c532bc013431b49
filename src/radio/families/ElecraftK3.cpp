// The Elecraft K3 family: "K3", "K3 + P3", "K3 Remote", "KX3" and "KX2", one protocol whose
// differences by model are the rows' fields.
#include "radio/families/ElecraftK3.h"
#include "radio/families/ReportOnChange.h"
#include "radio/TextReplyFields.h"

#include "model/Bands.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/RadioController.h"
#include "radio/RadioTypes.h"

#include <QLoggingCategory>
#include <QMetaObject>

namespace {

using TextReplyFields::freq11;
using TextReplyFields::printable;
using TextReplyFields::readDigits;
using TextReplyFields::readSigned;

const char* const kProcess = "processResponse";

// Gives a poll list in which the short poll outnumbers the long ones: what changes quickly is
// asked for often, the settings rarely.
QList<QByteArray> repeated(const QByteArray& poll, int times)
{
    QList<QByteArray> out;
    for (int i = 0; i < times; ++i)
        out.append(poll);
    return out;
}

} // namespace

// ---- rows ----

const QList<ElecraftRadio::Row>& ElecraftRadio::table()
{
    // Built once and kept for the life of the program, because rowFor returns references into it.
    static const QList<Row> rows = [] {
        Row k3;
        k3.name = QStringLiteral("K3");
        k3.place = 20;
        k3.pollInterval = 0.1;
        // Each of these polls asks for FB and IF together, the pair p_endOfRead waits for before
        // it reports frequencies. The tails differ, which spreads the slower readings over three
        // polls.
        k3.polls = {"TQ;FB;IF;TB;PC;", "TQ;FB;IF;TB;IC;", "TQ;FB;IF;TB;SB;DV;"};
        k3.bands = {160, 80, 40, 30, 20, 17, 15, 12, 10, 6, 4, 2, 222, 70, 902, 1200, 2300, 3300, 5650};
        k3.diversity = true;
        k3.muteBySquelch = true;
        k3.mainAntennaCommand = QStringLiteral("SWT25;");
        k3.splitCommand = QStringLiteral("SWH13;FT;");
        k3.spotCommand = QStringLiteral("SWT42;TQ;");

        Row p3 = k3;
        p3.name = QStringLiteral("K3 + P3");
        p3.place = 30;
        p3.polls = repeated("TQ;FB;IF;TB;", 6) +
                   QList<QByteArray>{"TQ;FB;IF;TB;PC;", "TQ;FB;IF;TB;IC;", "TQ;FB;IF;TB;SB;DV;#FXT;"};
        p3.panadapter = true;

        Row remote = k3;
        remote.name = QStringLiteral("K3 Remote");
        remote.place = 40;
        remote.baudRate = 9600;

        Row kx3;
        kx3.name = QStringLiteral("KX3");
        kx3.place = 70;
        kx3.pollInterval = 0.2;
        // Twelve entries: eleven short ones and one for power, status and sub receiver. The last
        // asks for neither FB nor IF, so it brings no frequency update of its own.
        kx3.polls = repeated("TQ;FB;IF;TB;", 11) + QList<QByteArray>{"PC;IC;SB;"};
        kx3.bands = {160, 80, 40, 30, 20, 17, 15, 12, 10, 6};
        kx3.splitCommand = QStringLiteral("SWH25;");
        kx3.spotCommand = QStringLiteral("SWT28;");
        kx3.messages = VoiceMessages::PanelKeys;
        kx3.subTuning = SubTuning::SameBandWhileOn;

        Row kx2 = kx3;
        kx2.name = QStringLiteral("KX2");
        kx2.place = 80;
        kx2.bands = {80, 40, 30, 20, 17, 15, 12, 10};
        return QList<Row>{k3, p3, remote, kx3, kx2};
    }();
    return rows;
}

const ElecraftRadio::Row& ElecraftRadio::rowFor(const QString& typeName)
{
    for (const Row& r : table())
        if (r.name == typeName)
            return r;
    return table().first();
}

// Turns each table row into the model that is registered. The optional operations added at the end
// test the same row fields as the methods behind them, so what is offered here is what the method
// will carry out; keep the two in step when adding one.
QList<RadioModel> ElecraftRadio::rows()
{
    QList<RadioModel> out;
    for (const Row& row : table()) {
        RadioModel m;
        m.name = row.name;
        m.maker = QStringLiteral("Elecraft");
        m.place = row.place;
        m.family = familyName();
        m.line.baudRate = row.baudRate;
        m.line.dataBits = 8;
        m.line.parity = 0;
        m.line.stopBits = 1;
        // The radio reads DTR and RTS as keying lines: both stay off.
        m.line.rts = false;
        m.line.dtr = false;
        m.line.flowControl = false;
        m.framing = FrameRule::semicolon();
        m.pollInterval = row.pollInterval;
        m.pollCommands = row.polls;
        m.bands = row.bands;
        m.flags.hasSubReceiver = true;
        m.flags.hasTextDecode = true;
        m.flags.hasDVR = false;
        m.flags.hasTRDetection = false;
        m.flags.hasDiversity = row.diversity;
        m.ops = {RadioOp::ChangeSubReceiverFrequency,
                 RadioOp::ChangeModeToCW,
                 RadioOp::ChangeModeToSSB,
                 RadioOp::ChangeModeToFSK,
                 RadioOp::ChangeModeToPSK,
                 RadioOp::ChangeModeToData,
                 RadioOp::ChangeModeToFM,
                 RadioOp::ChangeBand,
                 RadioOp::HasBand,
                 RadioOp::TransmitMode,
                 RadioOp::ReceiveMode,
                 RadioOp::RitXitClear,
                 RadioOp::RitXitUp,
                 RadioOp::RitXitDown,
                 RadioOp::RitXitReverse,
                 RadioOp::ToggleRIT,
                 RadioOp::ToggleXIT,
                 RadioOp::TurnRitOff,
                 RadioOp::VfoBToA,
                 RadioOp::VfoAToB,
                 RadioOp::ToggleSplit,
                 RadioOp::VfoAUp,
                 RadioOp::VfoBUp,
                 RadioOp::VfoADown,
                 RadioOp::VfoBDown,
                 RadioOp::VfoReverse,
                 RadioOp::ToggleSpotTone,
                 RadioOp::PlayDVRMessage,
                 RadioOp::SubRxOn,
                 RadioOp::SubRxOff,
                 RadioOp::ToggleSubReceiver,
                 RadioOp::StopTransmitting,
                 RadioOp::ChangeSetPower,
                 RadioOp::SendDataMessage,
                 RadioOp::IsPlayingDVRMessage};
        if (row.diversity)
            m.ops += {RadioOp::DiversityOn, RadioOp::DiversityOff, RadioOp::ToggleDiversity};
        if (row.muteBySquelch)
            m.ops += {RadioOp::MuteAudio};
        if (!row.mainAntennaCommand.isEmpty())
            m.ops += {RadioOp::ToggleMainRXAntenna};
        if (row.messages == VoiceMessages::Banks)
            m.ops += {RadioOp::RecordDVRMessage};
        if (row.panadapter)
            m.ops += {RadioOp::ChangeP3TrackingMode, RadioOp::ChangeSpanMode};
        out.append(m);
    }
    return out;
}

// Gives the number the BN command takes, or -1 for a band without one here, such as 60. Both
// callers test for a negative result before building a command.
int ElecraftRadio::bandCode(int band)
{
    switch (band) {
    case 160: return 0;
    case 80: return 1;
    case 40: return 3;
    case 30: return 4;
    case 20: return 5;
    case 17: return 6;
    case 15: return 7;
    case 12: return 8;
    case 10: return 9;
    case 6: return 10;
    case 4: return 16;
    case 2: return 17;
    case 222: return 18;
    case 70: return 19;
    case 902: return 20;
    case 1200: return 21;
    case 2300: return 22;
    case 3300: return 23;
    case 5650: return 24;
    default: return -1;
    }
}

QString ElecraftRadio::keyableText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // A semicolon inside the text would end the KY command early, so it is dropped along with
        // control and non-ASCII characters: "cq; test" becomes "CQ TEST".
        if (u < 0x20 || u > 0x7e || u == ';')
            continue;
        out.append(c.toUpper());
    }
    return out;
}

// ---- life ----

ElecraftRadio::ElecraftRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(model, slot, parent), m_row(rowFor(model.name))
{
    setRadioMode(0);
    setHasDVR(false);
    setHasTextDecode(true);
    setHasSubReceiver(true);
    // Only rows with a panadapter are given ChangeSpanMode, so the operation list answers this
    // without a second look at the row.
    setHasPanadapter(respondsTo(RadioOp::ChangeSpanMode));
    transport()->setTickHandler([this] { return p_tick(); });
    // Heard after the base has cut this read's replies: the end of one batch.
    connect(transport(), &ByteTransport::bytesReceived, this, [this] { p_endOfRead(); });
    connect(transport(), &ByteTransport::removedFromSystem, this, [this] { m_queue.clear(); });
    connect(transport(), &ByteTransport::closed, this, [this] { m_queue.clear(); });
}

ElecraftRadio::~ElecraftRadio()
{
    // The handler holds a bare pointer to this object; replacing it keeps a later tick from
    // calling into a destroyed radio.
    transport()->setTickHandler({});
}

void ElecraftRadio::transportDidOpen()
{
    setMainReceiveFrequency(0);
    setSubReceiveFrequency(0);
    setTransmitFrequency(0);
    setIsTransmitting(false);
    m_playingVoice = m_playingData = m_recording = false;
    setRadioMode(0);
    // Clearing both marks keeps half a pair from the last connection from being completed by the
    // first reply of this one.
    m_ifSeen = m_fbSeen = false;
    setHasDVR(false);
    // Has to come before the opening commands are queued, or they would be thrown away with the
    // old ones.
    m_queue.clear();
    // Sent by the first poll tick, which the serial base runs as soon as the port is open.
    p_enqueue(QStringLiteral("AI0;AI;K31;K3;OM;"));
}

void ElecraftRadio::disable()
{
    m_queue.clear();
    TextRadioBase::disable();
}

// Decides what a tick sends, at most one write. The order matters: a closed port empties the
// queue, a transmission allows only the TQ question, and only then does the oldest queued command
// go. The result is false only when the port is open, the radio is receiving and nothing waits.
bool ElecraftRadio::p_tick()
{
    if (!transport()->isOpen()) {
        m_queue.clear();
        return true;
    }
    if (isTransmitting()) {
        sendCommand(QStringLiteral("TQ;"));
        return true;
    }
    if (!m_queue.isEmpty()) {
        sendCommand(m_queue.takeFirst());
        return true;
    }
    return false;
}

// One entry is one write: "FT0;FT;RC;RO;" goes out whole in a single tick, while two calls are
// spread over two ticks, in the order of the calls.
void ElecraftRadio::p_enqueue(const QString& command)
{
    m_queue.append(command);
}

// For what cannot wait: the return to receive and the text to be keyed. Both are needed during a
// transmission, when p_tick leaves the queue alone.
void ElecraftRadio::p_writeNow(const QString& command)
{
    sendCommand(command);
}

// ---- receiving ----

void ElecraftRadio::handleReply(const QByteArray& reply)
{
    QByteArrayView piece(reply);
    if (piece.endsWith(';'))
        piece.chop(1);
    if (!piece.isEmpty())
        p_processResponse(piece);
}

void ElecraftRadio::p_endOfRead()
{
    // The marks outlast a read, so FB and IF may come in different reads. Waiting for both keeps a
    // new VFO A from being combined with an older VFO B, which in split would report a transmit
    // frequency that no longer holds.
    if (m_ifSeen && m_fbSeen) {
        m_ifSeen = m_fbSeen = false;
        p_frequencyUpdate();
    }
}

void ElecraftRadio::p_processResponse(QByteArrayView r)
{
    // Tests the prefix and the smallest length in one step; the length covers the highest index
    // the branch reads, such as r[34] for IF with its 35. A reply tested this way that is too
    // short matches no branch and ends at garbled() at the bottom.
    const auto is = [&](const char* name, qsizetype minimum) {
        return r.startsWith(name) && r.size() >= minimum;
    };
    const auto garbled = [&] {
        warnOncePerConnection(QString::asprintf("%s Unexpected or garbled response: %s", kProcess, qUtf8Printable(printable(r))));
    };
    if (r.startsWith('?')) {
        qCInfo(lcRadioBase, "%s Busy response", kProcess);
        return;
    }
    if (is("TQ", 3)) {
        p_handleTransmitFlag(r[2] == '1');
        return;
    }
    if (is("FA", 13))
        return; // VFO A comes from "IF"
    if (is("FB", 13)) {
        quint64 hz = 0;
        if (!readDigits(r.sliced(2, 11), &hz))
            return garbled();
        m_vfoB = hz;
        m_fbSeen = true;
        return;
    }
    // The offset and both switches are taken from IF instead, which carries all three in one
    // reply.
    if (r.startsWith("RO") || r.startsWith("RT") || r.startsWith("XT"))
        return;
    if (is("FT", 3)) {
        m_splitOn = r[2] == '1';
        return;
    }
    if (r.startsWith("MD"))
        return;
    if (is("IF", 35)) {
        quint64 hz = 0;
        qint64 offset = 0;
        if (!readDigits(r.sliced(2, 11), &hz) || !readSigned(r.sliced(18, 5), &offset))
            return garbled();
        m_vfoA = hz;
        m_offset = offset;
        m_ritOn = r[23] == '1';
        m_xitOn = r[24] == '1';
        p_handleModeChange(r[29], r[34]);
        m_splitOn = r[32] == '1';
        m_ifSeen = true;
        return;
    }
    if (is("IC", 4)) {
        // The status bytes are tested as unsigned bits: 0x90 contains 16, so it means diversity is
        // on. The bank bit in the byte before it is what p_bankSwitchAndKey goes by.
        const bool diversity = (uchar(r[3]) & 16) != 0;
        if (diversity != diversityIsOn()) {
            setDiversityIsOn(diversity);
            p_refreshSubLabel();
        }
        m_bank2 = (uchar(r[2]) & 8) != 0;
        return;
    }
    if (is("PC", 5)) {
        quint64 watts = 0;
        if (!readDigits(r.sliced(2, 3), &watts))
            return garbled();
        setTransmitPower(QVariant(qlonglong(watts)));
        return;
    }
    if (is("SB", 3)) {
        const bool on = r[2] == '1';
        if (on != subReceiverIsOn()) {
            setSubReceiverIsOn(on);
            p_refreshSubLabel();
        }
        return;
    }
    if (is("TB", 5)) {
        p_handleTextBuffer(r);
        return;
    }
    if (r.startsWith("AI") || r.startsWith("K3") || r.startsWith("KY") || r.startsWith("BN") ||
        r.startsWith("#CTF"))
        return;
    if (r.startsWith("#FXA") || r.startsWith("#SPN"))
        return; // accepted without effect; short ones are dropped too
    if (r.startsWith("#FXT")) {
        // Kept for changeSpanMode, which moves the centre only when this is 1. A reply without a
        // digit leaves the old value.
        if (r.size() >= 5 && r[4] >= '0' && r[4] <= '9')
            m_p3Tracking = r[4] - '0';
        return;
    }
    if (r.startsWith("DT"))
        return;
    if (r.startsWith("OM")) {
        // The letter may stand anywhere in the reply; the prefix itself holds no D that could
        // upset the test.
        const bool dvr = r.contains('D');
        if (dvr != hasDVR()) {
            setHasDVR(dvr);
            p_hubRereadsFlags();
        }
        return;
    }
    garbled();
}

void ElecraftRadio::p_handleTransmitFlag(bool transmitting)
{
    if (transmitting) {
        setIsTransmitting(true);
        return;
    }
    // A TQ of 0 counts only after a 1. A 0 that arrives between asking for a voice message and the
    // radio starting to transmit therefore does not end the message.
    if (!isTransmitting())
        return;
    setIsTransmitting(false);
    if (m_playingVoice) {
        m_playingVoice = false;
        p_post(RadioController::kDidEndDVRPlay);
    }
}

// Splits a TB reply into one digit for text still waiting, two for the number of decoded
// characters, and the characters themselves: "TB005HELLO" gives 0, 5 and "HELLO". The caller has
// checked for five bytes, which all the slices rely on.
void ElecraftRadio::p_handleTextBuffer(QByteArrayView r)
{
    quint64 waiting = 0, decoded = 0;
    if (!readDigits(r.sliced(2, 1), &waiting) || !readDigits(r.sliced(3, 2), &decoded)) {
        warnOncePerConnection(QString::asprintf("%s Unexpected or garbled response: %s", kProcess, qUtf8Printable(printable(r))));
        return;
    }
    if (waiting == 0 && m_playingData) {
        // One end per text sent: the mark goes with the notification.
        m_playingData = false;
        p_post(RadioController::kDidEndDataPlay);
    }
    if (decoded != 0) {
        // Copied into a QString because r only views the reply and the lambda runs later. With
        // this radio as the context object, the queued call is dropped if the radio is destroyed
        // first.
        const QString text = QString::fromLatin1(r.sliced(5));
        QMetaObject::invokeMethod(
            this,
            [this, text] {
                if (radioDelegate())
                    radioDelegate()->didReceivedDecodedText(text);
            },
            Qt::QueuedConnection);
    }
}

// Turns the mode digit of an IF reply into a radio mode; the second character matters only for '6'
// and '9'. '6' with '2' gives 10, the state changeModeToFSK asks for; '6' with '3' gives 11, the
// one for PSK; '6' with '0' stays 5.
void ElecraftRadio::p_handleModeChange(char m, char d)
{
    quint64 mode = 0;
    switch (m) {
    case '1': mode = 1; break;
    case '2': mode = 2; break;
    case '3': mode = 3; break;
    case '4': mode = 8; break;
    case '5': mode = 7; break;
    case '6': mode = 5; break;
    case '7': mode = 4; break;
    case '9': mode = 6; break;
    default: mode = 0; break;
    }
    if (m == '6' || m == '9') {
        if (d == '2')
            mode = 10;
        else if (d == '3')
            mode = 11;
    }
    ReportOnChange::mode(*this, mode);
}

// The main frequency has to be reported before the sub receiver's, which in diversity is read back
// from mainReceiveFrequency(). With VFO A on 14025000, split and RIT off and XIT on at +200,
// transmit is 14025200 and receive 14025000.
void ElecraftRadio::p_frequencyUpdate()
{
    const quint64 tx = quint64(qint64(m_splitOn ? m_vfoB : m_vfoA) + (m_xitOn ? m_offset : 0));
    ReportOnChange::transmit(*this, tx, true);
    const quint64 rx = quint64(qint64(m_vfoA) + (m_ritOn ? m_offset : 0));
    ReportOnChange::mainReceive(*this, rx);
    const quint64 sub = diversityIsOn() ? mainReceiveFrequency() : m_vfoB;
    if (ReportOnChange::subReceive(*this, sub)) {
        if (UserDefaults::standard().boolean(p_trackSubKey()))
            p_enqueue(QStringLiteral("#CTF+%1;#CTF;").arg(freq11(sub)));
    }
}

void ElecraftRadio::p_refreshSubLabel()
{
    const QString label = diversityIsOn()     ? QStringLiteral("DIV")
                          : subReceiverIsOn() ? QStringLiteral("SUB")
                                              : QString();
    if (label == subreceiverStateLabel())
        return;
    setSubreceiverStateLabel(label);
    p_hubRereadsFlags();
}

void ElecraftRadio::p_post(const QString& name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

// A flag the hub shows (the recorder, the sub-receiver label) changed after the radio was
// enabled: the hub reads this radio's flags again.
void ElecraftRadio::p_hubRereadsFlags()
{
    // A radio already replaced in its slot must not refresh the menu of its successor, hence the
    // comparison with this. The cast gives null for a delegate that is not the hub, and then
    // nothing happens.
    if (auto* hub = dynamic_cast<RadioController*>(radioDelegate()); hub && hub->radio(int(whichRadio())) == this)
        hub->enableRadioMenuItems(int(whichRadio()));
}

bool ElecraftRadio::p_engineQueueIsEmpty() const
{
    // Without a hub or its message engine the queue counts as empty, so sendDataMessage closes its
    // text itself.
    if (auto* hub = dynamic_cast<RadioController*>(radioDelegate()); hub && hub->links().messages)
        return hub->links().messages->queueIsEmpty();
    return true;
}

QString ElecraftRadio::p_trackSubKey() const
{
    return whichRadio() == 0 ? QStringLiteral("Radio1P3TrackingModeTrackSub")
                             : QStringLiteral("Radio2P3TrackingModeTrackSub");
}

// ---- tuning ----

bool ElecraftRadio::isSupportedFrequency(quint64 hz) const
{
    return RadioBands::bandForFrequency(hz) != 0;
}

void ElecraftRadio::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    if (!isSupportedFrequency(rx) || !isSupportedFrequency(tx))
        return;
    // Has to be read before the new transmit frequency is stored below, or no band change would
    // ever show.
    const int oldBand = RadioBands::bandForFrequency(transmitFrequency());
    const int newBand = RadioBands::bandForFrequency(tx);
    const bool bandChanged = oldBand != newBand;
    if (bandChanged && hasBand(newBand) && bandCode(newBand) >= 0)
        p_enqueue(QStringLiteral("BN%1;BN;").arg(bandCode(newBand), 2, 10, QLatin1Char('0')));
    // Stored ahead of the radio's answer because changeModeToSSB picks the sideband from
    // transmitFrequency(). If it came after changeRadioMode, a jump from 7 to 14 MHz would ask for
    // the lower sideband.
    setTransmitFrequency(tx);
    changeRadioMode(qsoModeName, bandChanged);
    // Larger minus smaller, since an unsigned difference would wrap. Equal frequencies switch
    // split off and clear the offset. 14025000 and 14035000 are 10000 apart and take split with
    // both VFOs; 14025000 and 14027000 are 2000 apart and fit the four-digit offset field.
    const quint64 apart = rx > tx ? rx - tx : tx - rx;
    if (apart == 0) {
        p_enqueue(QStringLiteral("FT0;FT;RC;RO;"));
        p_enqueue(QStringLiteral("FA%1;FA;").arg(freq11(rx)));
    } else if (apart > 9998) {
        p_enqueue(QStringLiteral("FT1;FT;RC;RO;"));
        p_enqueue(QStringLiteral("FA%1;FA;").arg(freq11(rx)));
        p_enqueue(QStringLiteral("FB%1;FB;").arg(freq11(tx)));
    } else {
        p_tuneNearSplit(rx, tx);
    }
}

// Receive and transmit less than 10 kHz apart, without split, through the radio's one offset:
// with RIT alone on, VFO A takes the transmit frequency and RIT carries the receive offset;
// in every other state VFO A takes the receive frequency and XIT carries the transmit offset
// (RIT off, XIT on). Either way the radio's own report (receive = VFO A + RIT offset, transmit
// = VFO A + XIT offset) reads back the two frequencies asked for.
void ElecraftRadio::p_tuneNearSplit(quint64 rx, quint64 tx)
{
    const bool useRit = m_ritOn && !m_xitOn;
    const quint64 vfo = useRit ? tx : rx;
    // For receive 14025000 and transmit 14026000, VFO A normally gets 14025000 and the offset is
    // +1000. With RIT alone on, VFO A gets 14026000 and the offset is -1000.
    const qint64 offset = useRit ? qint64(rx) - qint64(tx) : qint64(tx) - qint64(rx);
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    const QString field = sign + QStringLiteral("%1").arg(qAbs(offset), 4, 10, QLatin1Char('0'));
    // Nothing needs switching when RIT alone or XIT alone is on already; with both on or both off,
    // RT0 and XT1 go first.
    const QString switches = useRit || (m_xitOn && !m_ritOn) ? QString() : QStringLiteral("RT0;XT1;");
    p_enqueue(QStringLiteral("FT0;FT;%1RO%2;RO;").arg(switches, field));
    p_enqueue(QStringLiteral("FA%1;FA;").arg(freq11(vfo)));
}

void ElecraftRadio::changeRadioMode(const QString& name, bool didChangeBand)
{
    if (name.isEmpty())
        return;
    static const QStringList known{"CW", "SSB", "FSK", "PSK", "NS", "Data", "FM"};
    if (!known.contains(name))
        return;
    const int qsoMode = RadioModes::qsoModeFromName(name);
    // A band change sends the mode even when it is the same one, because the sideband may differ:
    // SSB is lower below 14 MHz and upper from there.
    if (qsoMode == RadioModes::qsoModeFromRadioMode(radioMode()) && !didChangeBand)
        return;
    if (name == QLatin1String("CW") || name == QLatin1String("NS"))
        changeModeToCW();
    else if (name == QLatin1String("SSB"))
        changeModeToSSB();
    else if (name == QLatin1String("FSK"))
        changeModeToFSK();
    else if (name == QLatin1String("PSK"))
        changeModeToPSK();
    else if (name == QLatin1String("Data"))
        changeModeToData();
    else if (name == QLatin1String("FM"))
        changeModeToFM();
}

void ElecraftRadio::changeSubReceiverFrequency(quint64 hz, const QString&)
{
    // In split VFO B is the transmit frequency, so tuning it for the sub receiver would move the
    // transmitter.
    if (!isSupportedFrequency(hz) || m_splitOn)
        return;
    // Rows of the first kind refuse only in diversity, where the sub receiver is reported on the
    // main frequency. The others need the sub receiver on and VFO B kept on the band of VFO A.
    if (m_row.subTuning == SubTuning::UnlessDiversity) {
        if (diversityIsOn())
            return;
    } else {
        if (!subReceiverIsOn())
            return;
        const int band = RadioBands::bandForFrequency(hz);
        const int bandA = RadioBands::bandForFrequency(m_vfoA);
        if (band != bandA) {
            StatusLog::shared().informUser(QStringLiteral("Refusing to move VFOB to %1 while VFOA is on %2")
                                               .arg(Bands::bandNameForBand(quint64(band)),
                                                    Bands::bandNameForBand(quint64(bandA))),
                                           false);
            return;
        }
    }
    // Taken over before the radio confirms it, so the new frequency is reported at once; the next
    // FB reply replaces it with what the radio really has.
    m_vfoB = hz;
    p_frequencyUpdate();
    p_enqueue(QStringLiteral("FB%1;FB;").arg(freq11(hz)));
}

// ---- modes and bands ----

void ElecraftRadio::changeModeToCW()
{
    // The plain MD and the MD$ form carry the same digit, so both receivers change mode together.
    p_enqueue(UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband"))
                  ? QStringLiteral("MD7;MD$7;MD;")
                  : QStringLiteral("MD3;MD$3;MD;"));
}

void ElecraftRadio::changeModeToSSB()
{
    p_enqueue(transmitFrequency() < 14000000 ? QStringLiteral("MD1;MD$1;MD;") : QStringLiteral("MD2;MD$2;MD;"));
}

void ElecraftRadio::changeModeToFSK()
{
    p_enqueue(QStringLiteral("MD6;DT2;MD;DT;"));
}

void ElecraftRadio::changeModeToPSK()
{
    p_enqueue(QStringLiteral("MD6;DT3;MD;DT;"));
}

void ElecraftRadio::changeModeToData()
{
    p_enqueue(QStringLiteral("MD6;DT0;MD;DT;"));
}

void ElecraftRadio::changeModeToFM()
{
    p_enqueue(QStringLiteral("MD4;MD$4;MD;"));
}

void ElecraftRadio::changeBand(int band)
{
    if (RadioBands::bandForFrequency(mainReceiveFrequency()) == band || !transport()->isOpen() ||
        !hasBand(band) || bandCode(band) < 0)
        return;
    const QString code = QStringLiteral("%1").arg(bandCode(band), 2, 10, QLatin1Char('0'));
    // QString::arg fills both %1 places, so band 40 gives "BN03;BN$03;DE030;FA;FB;".
    p_enqueue(QStringLiteral("BN%1;BN$%1;DE030;FA;FB;").arg(code));
}

// ---- transmit, offsets, VFOs ----

void ElecraftRadio::transmitMode()
{
    p_enqueue(QStringLiteral("TX;TQ;"));
}

void ElecraftRadio::receiveMode()
{
    // Written at once; in the queue it would wait for the end of the very transmission it is meant
    // to stop.
    p_writeNow(QStringLiteral("RX;TQ;"));
}

void ElecraftRadio::stopTransmitting()
{
    if (!transport()->isOpen())
        return;
    // Recording is stopped with SWT37, the same key command recordDVRMessage sends first to start
    // it.
    if (m_recording) {
        p_enqueue(QStringLiteral("SWT37;TQ;"));
        m_recording = false;
    }
    if (isTransmitting())
        p_writeNow(QStringLiteral("RX;TQ;"));
}

void ElecraftRadio::ritXitClear()
{
    p_enqueue(QStringLiteral("RC;RO;"));
}

void ElecraftRadio::ritXitUp()
{
    // Stepping the offset moves the receiver only with RIT on, so RIT is switched on ahead of the
    // step.
    if (!m_ritOn)
        p_enqueue(QStringLiteral("RT1;RT;"));
    p_enqueue(QStringLiteral("RU;RO;"));
}

void ElecraftRadio::ritXitDown()
{
    if (!m_ritOn)
        p_enqueue(QStringLiteral("RT1;RT;"));
    p_enqueue(QStringLiteral("RD;RO;"));
}

void ElecraftRadio::toggleRIT()
{
    p_enqueue(m_ritOn ? QStringLiteral("RT0;RT;") : QStringLiteral("RT1;RT;"));
}

void ElecraftRadio::toggleXIT()
{
    p_enqueue(m_xitOn ? QStringLiteral("XT0;XT;") : QStringLiteral("XT1;XT;"));
}

void ElecraftRadio::ritXitReverse()
{
    // Each switch is toggled on its own: RIT on with XIT off swaps over, while both off become
    // both on.
    toggleRIT();
    toggleXIT();
}

void ElecraftRadio::turnRitOff()
{
    ritXitClear();
    p_enqueue(QStringLiteral("RT0;RT;"));
}

void ElecraftRadio::vfoBToA()
{
    p_enqueue(QStringLiteral("FA%1;FA;").arg(freq11(m_vfoB)));
}

void ElecraftRadio::vfoAToB()
{
    p_enqueue(QStringLiteral("FB%1;FB;").arg(freq11(m_vfoA)));
}

void ElecraftRadio::vfoReverse()
{
    // Both frequencies are written into the command text now, so the second command still holds
    // the old VFO A when the queue sends it after the first.
    p_enqueue(QStringLiteral("FA%1;FA;").arg(freq11(m_vfoB)));
    p_enqueue(QStringLiteral("FB%1;FB;").arg(freq11(m_vfoA)));
}

void ElecraftRadio::toggleSplit()
{
    p_enqueue(m_row.splitCommand);
}

namespace {
QString stepCommand(const char* base, quint64 radioMode, const char* read)
{
    // The sideband modes take step code 3, the others 2. In USB a step up of VFO B becomes
    // "UPB3;FB;", in CW "UPB2;FB;".
    const int step = radioMode == 1 || radioMode == 2 ? 3 : 2;
    return QStringLiteral("%1%2;%3;").arg(QLatin1String(base)).arg(step).arg(QLatin1String(read));
}
} // namespace

void ElecraftRadio::vfoAUp()
{
    p_enqueue(stepCommand("UP", radioMode(), "FA"));
}

void ElecraftRadio::vfoADown()
{
    p_enqueue(stepCommand("DN", radioMode(), "FA"));
}

void ElecraftRadio::vfoBUp()
{
    p_enqueue(stepCommand("UPB", radioMode(), "FB"));
}

void ElecraftRadio::vfoBDown()
{
    p_enqueue(stepCommand("DNB", radioMode(), "FB"));
}

void ElecraftRadio::toggleSpotTone()
{
    p_enqueue(m_row.spotCommand);
}

// ---- receivers ----

void ElecraftRadio::subRxOn()
{
    p_enqueue(QStringLiteral("SB1;SB;"));
}

void ElecraftRadio::subRxOff()
{
    p_enqueue(QStringLiteral("SB0;SB;"));
}

void ElecraftRadio::toggleSubReceiver()
{
    if (subReceiverIsOn())
        subRxOff();
    else
        subRxOn();
}

void ElecraftRadio::diversityOn()
{
    if (m_row.diversity)
        p_enqueue(QStringLiteral("DV1;DV;"));
}

void ElecraftRadio::diversityOff()
{
    if (m_row.diversity)
        p_enqueue(QStringLiteral("DV0;DV;"));
}

void ElecraftRadio::toggleDiversity()
{
    if (m_row.diversity)
        p_enqueue(QStringLiteral("DVS;DV;"));
}

void ElecraftRadio::toggleMainRXAntenna()
{
    if (!m_row.mainAntennaCommand.isEmpty())
        p_enqueue(m_row.mainAntennaCommand);
}

void ElecraftRadio::muteAudio(bool mute)
{
    if (m_row.muteBySquelch)
        p_enqueue(mute ? QStringLiteral("SQ029;SQ;") : QStringLiteral("SQ000;SQ;"));
}

void ElecraftRadio::changeSetPower(const QVariant& watts)
{
    if (!watts.isValid() || watts.isNull())
        return;
    bool ok = false;
    const qlonglong w = watts.toLongLong(&ok);
    // The PC field has three digits, so a number outside 0 to 999 is refused; 5 is sent as
    // "PC005;PC;".
    if (!ok || w < 0 || w > 999)
        return;
    p_enqueue(QStringLiteral("PC%1;PC;").arg(w, 3, 10, QLatin1Char('0')));
}

// ---- text ----

void ElecraftRadio::sendDataMessage(const QString& text)
{
    // Marks that an end is owed: the TB reply that shows no text waiting clears this and posts the
    // notification.
    m_playingData = true;
    // One KY command per character, written past the queue because the queue stands still while
    // the radio transmits.
    for (QChar c : keyableText(text))
        p_writeNow(QStringLiteral("KY %1;").arg(c));
    // The closing character, ASCII EOT, follows only when the message engine has nothing more to
    // send, so that texts in a row are not cut apart.
    if (p_engineQueueIsEmpty())
        p_writeNow(QStringLiteral("KY %1;").arg(QChar(4)));
}

void ElecraftRadio::sendDataCharacter(QChar c)
{
    const QString keyable = keyableText(QString(c));
    if (!keyable.isEmpty())
        p_writeNow(QStringLiteral("KY %1;").arg(keyable));
}

// ---- voice messages ----

// Queues the bank switch a K3 message needs and gives its message key; 0 outside 1 to 8.
int ElecraftRadio::p_bankSwitchAndKey(int n, int* key)
{
    if (n < 1 || n > 8)
        return 0;
    // Messages 1 to 4 and 5 to 8 share the same four keys in two banks: message 6 needs the second
    // bank and keys[1], which is 31. The bank command is queued only when the bank last read from
    // an IC reply is the other one.
    const bool inBank2 = n >= 5;
    if (inBank2 != m_bank2)
        p_enqueue(QStringLiteral("SWH37;TQ;"));
    static const int keys[] = {21, 31, 35, 39};
    *key = keys[(n - 1) % 4];
    return n;
}

bool ElecraftRadio::playDVRMessage(int n)
{
    if (m_row.messages == VoiceMessages::PanelKeys) {
        // The KX3 and KX2 play their two messages by front-panel keys; other numbers are not
        // theirs, and the answer no lets the hub end them at once.
        if (n == 1)
            p_enqueue(QStringLiteral("SWT11;SWT19;TQ;"));
        else if (n == 2)
            p_enqueue(QStringLiteral("SWT11;SWT27;TQ;"));
        else
            return false;
        // From here on, the next change from transmitting to receiving posts the end of the
        // message.
        m_playingVoice = true;
        return true;
    }
    int key = 0;
    if (!p_bankSwitchAndKey(n, &key))
        return false;
    p_enqueue(QStringLiteral("SWT%1;TQ;").arg(key));
    m_playingVoice = true;
    return true;
}

void ElecraftRadio::recordDVRMessage(int n)
{
    if (m_row.messages != VoiceMessages::Banks)
        return;
    int key = 0;
    if (!p_bankSwitchAndKey(n, &key))
        return;
    p_enqueue(QStringLiteral("SWT37;SWT%1;TQ;").arg(key));
    m_recording = true;
}

// ---- P3 ----

void ElecraftRadio::changeP3TrackingMode(int mode)
{
    if (!hasPanadapter())
        return;
    // Cleared for every mode first, so only mode 2 leaves it on. p_frequencyUpdate reads this
    // setting to keep the P3 centred on the sub receiver as it moves.
    UserDefaults::standard().setBool(p_trackSubKey(), false);
    if (mode == 0) {
        p_enqueue(QStringLiteral("#FXT1;#FXT;"));
    } else if (mode == 1) {
        p_enqueue(QStringLiteral("#FXT0;#FXT;"));
        p_enqueue(QStringLiteral("#CTF+%1;#CTF;").arg(freq11(mainReceiveFrequency())));
    } else if (mode == 2) {
        p_enqueue(QStringLiteral("#FXT0;#FXT;"));
        p_enqueue(QStringLiteral("#CTF+%1;#CTF;").arg(freq11(subReceiveFrequency())));
        UserDefaults::standard().setBool(p_trackSubKey(), true);
    }
}

void ElecraftRadio::changeSpanMode(int preset)
{
    if (!hasPanadapter())
        return;
    const quint64 f = mainReceiveFrequency();
    quint64 span = 5000;
    quint64 centre = f;
    // Cuts the band into windows of width s from its edge and gives the middle of the one that
    // holds f. With the edge at 14000000, s 50000 and f 14060000, the whole windows below f number
    // 1, so the centre is 14000000 + 25000 + 50000 = 14075000. Below the edge, f itself is used.
    const auto bandWindow = [&](quint64 s) {
        const quint64 edge = RadioBands::bandEdgeForBand(RadioBands::bandForFrequency(f));
        return f >= edge ? edge + s / 2 + ((f - edge) / s) * s : f;
    };
    switch (preset) {
    case 1:
        span = 50000;
        centre = bandWindow(span);
        break;
    case 2:
        span = 200000;
        centre = bandWindow(span);
        break;
    case 3:
        span = 10000;
        // Puts f near the left end: the centre is f + 4500, so the window runs from f - 500 to f +
        // 9500.
        centre = f + quint64(0.45 * double(span));
        break;
    default:
        break;
    }
    // The span goes out in hundreds of hertz, padded to six digits: 50000 becomes 000500.
    p_enqueue(QStringLiteral("#SPN%1;#SPN;").arg(span / 100, 6, 10, QLatin1Char('0')));
    if (m_p3Tracking == 1)
        p_enqueue(QStringLiteral("#CTF+%1;#CTF;").arg(freq11(centre)));
}

// ---- registration ----

QL_REGISTER_RADIO_FAMILY(ElecraftK3)
{
    RadioTypes::Family family;
    family.name = ElecraftRadio::familyName();
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new ElecraftRadio(model, slot);
    };
    family.rows = ElecraftRadio::rows();
    return family;
}
