// The Elecraft K4: "K4 Serial" (family ElecraftK4Serial) and "K4 TCP" (family ElecraftK4Tcp),
// one text dialect close to the K3's. The network driver's panadapter side is in
// ElecraftK4Panadapter.cpp.
#include "radio/families/ElecraftK4.h"
#include "radio/families/ReportOnChange.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/RadioController.h"
#include "radio/RadioTypes.h"
#include "radio/TextReplyFields.h"
#include "radio/families/ElecraftK3.h"

#include <QLoggingCategory>
#include <QMetaObject>

using TextReplyFields::freq11;
using TextReplyFields::printable;
using TextReplyFields::readDigits;
using TextReplyFields::readSigned;

namespace {
// The preference is read on every call, so a changed setting takes effect at the next switch to
// CW.
bool preferUpper()
{
    return UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband"));
}

// A plain prefix test, so the order of the tests in both processReply methods matters: "RO$" also
// starts with "RO", and the longer name has to come first.
bool starts(QByteArrayView r, const char* name)
{
    return r.startsWith(QByteArrayView(name));
}

// A digit at a position, -1 when it is not one.
int digitAt(QByteArrayView r, qsizetype at)
{
    return (at < r.size() && r[at] >= '0' && r[at] <= '9') ? r[at] - '0' : -1;
}

// Anything but a "1" counts as off, and so does a reply too short to hold the flag.
bool flagAt(QByteArrayView r, qsizetype at)
{
    return at < r.size() && r[at] == '1';
}

// Digits of a field; false when the field is short or holds anything else.
bool digits(QByteArrayView r, qsizetype at, qsizetype width, quint64* out)
{
    // The length test has to come first, because sliced() may not be asked for a range outside the
    // view.
    return at + width <= r.size() && readDigits(r.sliced(at, width), out);
}

QByteArrayView withoutTerminator(QByteArrayView r)
{
    return r.endsWith(';') ? r.chopped(1) : r;
}

// Puts a zero-padded number into a one-argument pattern. The minus sign counts as part of the
// width, which is a minimum and not a limit: with width 2, 0 gives "00", -3 gives "-3" and -12
// gives "-12".
QString fmt(const char* pattern, qint64 value, int width)
{
    const QString number = QStringLiteral("%1").arg(qAbs(value), width - (value < 0 ? 1 : 0), 10, QLatin1Char('0'));
    return QString::fromLatin1(pattern).arg(value < 0 ? QStringLiteral("-") + number : number);
}

// The offset as the RO command takes it, a sign and four digits: 500 gives "+0500", -1200 gives
// "-1200" and 0 gives "+0000". Four is only a minimum width, so callers must keep the value within
// four digits. The tuning methods do so by going to split above 9998.
QString signed5(qint64 value)
{
    return (value < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
           QStringLiteral("%1").arg(qAbs(value), 4, 10, QLatin1Char('0'));
}

// The part of the row that both drivers share. Each row() adds its own bands and polling, and the
// network one also sets its transport and more operations.
RadioModel k4Row(const char* name, int place, const QString& family)
{
    RadioModel m;
    m.name = QString::fromLatin1(name);
    m.maker = QStringLiteral("Elecraft");
    m.place = place;
    m.family = family;
    m.line.baudRate = 38400;
    m.line.dataBits = 8;
    m.line.parity = 0;
    m.line.stopBits = 1;
    m.line.rts = false;
    m.line.dtr = false;
    m.line.flowControl = false;
    m.framing = FrameRule::semicolon();
    m.flags.hasDVR = true;
    m.flags.hasSubReceiver = true;
    m.flags.hasDiversity = true;
    m.flags.hasTextDecode = true;
    m.ops = {RadioOp::ChangeSubReceiverFrequency, RadioOp::ChangeModeToCW,   RadioOp::ChangeModeToSSB,
             RadioOp::ChangeModeToFSK,            RadioOp::ChangeModeToPSK,  RadioOp::ChangeModeToData,
             RadioOp::ChangeModeToFM,             RadioOp::ChangeBand,       RadioOp::HasBand,
             RadioOp::StopTransmitting,           RadioOp::PlayDVRMessage,   RadioOp::RecordDVRMessage,
             RadioOp::SaveDVRRecording,           RadioOp::CancelDVRRecording, RadioOp::SendDataMessage,
             RadioOp::SendDataString,             RadioOp::IsPlayingDVRMessage};
    return m;
}
} // namespace

// ---- the dialect ----

int K4Dialect::bandCode(int band, bool with60m)
{
    // The result goes into the BN command, and -1 means the band can't be selected. Both row()
    // methods build their band lists from this test, so a band added here also shows up in the
    // rows. 60 m has a number only when the caller asks for it, which the network driver does.
    switch (band) {
    case 160: return 0;
    case 80: return 1;
    case 60: return with60m ? 2 : -1;
    case 40: return 3;
    case 30: return 4;
    case 20: return 5;
    case 17: return 6;
    case 15: return 7;
    case 12: return 8;
    case 10: return 9;
    case 6: return 10;
    case 4: return 11;
    case 2: return 12;
    case 222: return 13;
    case 70: return 14;
    case 902: return 15;
    case 1200: return 16;
    case 2300: return 17;
    case 3300: return 18;
    case 5650: return 19;
    default: return -1;
    }
}

// Combines the mode digit (MD) and the data digit (DT) into the program's mode number. The data
// digit counts only for modes 6 and 9: 6 with 2 gives 10, 6 with 3 gives 11, and 6 with 0 gives 5.
// A data digit of 1 gives 10 on the network and 5 on the serial line.
int K4Dialect::radioModeFor(int m, int d, bool network)
{
    switch (m) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 8;
    case 5: return 7;
    case 6:
    case 9:
        if (d == 2 || (network && d == 1))
            return 10;
        return d == 3 ? 11 : 5;
    case 7: return 4;
    // Each driver has its own mark for an unknown mode, and its update method tests for that one:
    // p_update skips negative values, p_modeUpdate skips 0.
    default: return network ? 0 : -1;
    }
}

QStringList K4Dialect::keyerCommands(const QString& text)
{
    // The K3's keyable text: a ";" would end the command and run the rest as commands.
    const QString keyable = ElecraftRadio::keyableText(text);
    QStringList out;
    // Longer text is spread over several KY commands: 120 characters become pieces of 58, 58 and
    // 4.
    constexpr int kPiece = 58;
    for (qsizetype at = 0; at < keyable.size(); at += kPiece)
        out << QStringLiteral("KY %1;").arg(keyable.mid(at, kPiece));
    // Character 4 goes once, at the very end of the text. Empty text still yields one command
    // holding just that character. Otherwise it is inserted before the last command's ";", since
    // after it the character would belong to the next command.
    if (out.isEmpty())
        out << QStringLiteral("KY %1;").arg(QChar(4));
    else
        out.last().insert(out.last().size() - 1, QChar(4));
    return out;
}

// ---- serial ----

RadioModel ElecraftK4Serial::row()
{
    RadioModel m = k4Row("K4 Serial", 50, familyName());
    m.pollInterval = 0.1;
    // Only the text buffer is polled. The other values are asked for once in transportDidOpen, and
    // after that the driver relies on the radio to report changes.
    m.pollCommands = {QByteArray("TB;")};
    // Without 60 m, which has no band number on this driver.
    for (int band : RadioBands::allBands())
        if (K4Dialect::bandCode(band, false) >= 0)
            m.bands << band;
    return m;
}

ElecraftK4Serial::ElecraftK4Serial(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(model, slot, parent)
{
    setRadioMode(0);
    setHasPanadapter(false);
    // Reporting is tied to a received block and not to a single reply, so p_update can combine the
    // VFO, offset and split values that came in together.
    connect(transport(), &ByteTransport::bytesReceived, this, [this] { p_endOfRead(); });
}

void ElecraftK4Serial::transportDidOpen()
{
    // A message that was playing when an earlier connection ended must not leave this one marked
    // as playing.
    m_playingVoice = false;
    // AI2 turns on the radio's own reports. The queries after it fetch the starting values, so the
    // fields are filled without waiting for someone to turn a knob.
    sendCommand(QStringLiteral("AI2;AID100;FA;FB;RO;RT;XT;FT;SB;DV;MD;DT$;"));
}

void ElecraftK4Serial::handleReply(const QByteArray& reply)
{
    // The length tests in processReply count characters without the ";": "FT1" is 3 long and
    // "RO+0500" is 7.
    const QByteArrayView r = withoutTerminator(reply);
    if (!r.isEmpty())
        processReply(r);
}

void ElecraftK4Serial::p_endOfRead()
{
    p_update();
}

// Only stores values; p_update turns them into frequencies and a mode afterwards. The "$" forms
// belong to the second receiver. They are matched first and dropped, or they would run into the
// branch for the main receiver. A malformed field leaves the last good value in place.
void ElecraftK4Serial::processReply(QByteArrayView r)
{
    const qsizetype n = r.size();
    quint64 v = 0;
    qint64 s = 0;
    if (starts(r, "FA")) {
        // Two letters and eleven digits make 13 characters.
        if (n >= 13 && digits(r, 2, 11, &v))
            m_vfoA = v;
    } else if (starts(r, "FB")) {
        if (n >= 13 && digits(r, 2, 11, &v))
            m_vfoB = v;
        else if (n < 13)
            warnOncePerConnection(QString::asprintf("Truncated K4 'FB' packet: %s", qUtf8Printable(printable(r))));
    } else if (starts(r, "RO$")) {
    } else if (starts(r, "RO")) {
        // "RO-0250" stores -250. The offset is kept even while RIT and XIT are both off, and
        // p_update decides whether it counts.
        if (n == 7 && readSigned(r.sliced(2, 5), &s))
            m_offset = s;
    } else if (starts(r, "RT$")) {
    } else if (starts(r, "RT")) {
        if (n == 3)
            m_ritOn = flagAt(r, 2);
    } else if (starts(r, "XT$")) {
    } else if (starts(r, "XT")) {
        if (n == 3)
            m_xitOn = flagAt(r, 2);
    } else if (starts(r, "FT") && n == 3) {
        m_splitOn = flagAt(r, 2);
    } else if (starts(r, "DV") && n == 3) {
        setDiversityIsOn(flagAt(r, 2));
    } else if (starts(r, "SB") && n == 3) {
        setSubReceiverIsOn(flagAt(r, 2));
    } else if (starts(r, "MD$")) {
    } else if (starts(r, "MD")) {
        if (n == 3 && digitAt(r, 2) >= 0)
            m_modeDigit = digitAt(r, 2);
    } else if (starts(r, "DT$")) {
    } else if (starts(r, "DT")) {
        if (n == 3 && digitAt(r, 2) >= 0)
            m_dataDigit = digitAt(r, 2);
    } else if (starts(r, "TB")) {
        // The reply is "TB", one digit for text still waiting to be sent, two digits for the count
        // of decoded characters, then the characters themselves: "TB003ABC" has nothing waiting
        // and delivers "ABC". This branch comes before the test for "?", so a question mark in
        // decoded text isn't taken for an error reply.
        if (n < 5)
            return;
        quint64 waiting = 0, decoded = 0;
        if (!digits(r, 2, 1, &waiting) || !digits(r, 3, 2, &decoded))
            return;
        if (waiting == 0 && m_playingData) {
            // One end per text: the radio keeps answering "TB0…" to every poll after the text
            // is out, so the mark goes with the notification.
            m_playingData = false;
            p_post(RadioController::kDidEndDataPlay);
        }
        if (decoded != 0 && radioDelegate()) {
            const QString text = QString::fromLatin1(r.sliced(5));
            radioDelegate()->didReceivedDecodedText(text);
        }
    } else if (r.contains('?')) {
        warnOncePerConnection(QString::asprintf("K4 Serial error response: %s", qUtf8Printable(printable(r))));
    } else if (starts(r, "DA0")) {
        // Posts the end only while a message is marked as playing, so a "DA0" that follows
        // stopTransmitting doesn't announce it a second time.
        if (m_playingVoice) {
            m_playingVoice = false;
            p_post(RadioController::kDidEndDVRPlay);
        }
    }
}

// Works out what the radio really transmits and receives on from the VFOs, the one shared offset
// and the RIT, XIT and split flags.
void ElecraftK4Serial::p_update()
{
    // A negative offset cast to quint64 wraps around, and the addition wraps back: 14025000 with
    // -500 gives 14024500.
    ReportOnChange::transmit(*this, (m_splitOn ? m_vfoB : m_vfoA) + quint64(m_xitOn ? m_offset : 0));
    const quint64 main = m_vfoA + quint64(m_ritOn ? m_offset : 0);
    ReportOnChange::mainReceive(*this, main);
    // In diversity both receivers listen on the same frequency, so VFO B is not what the sub
    // receiver hears.
    ReportOnChange::subReceive(*this, diversityIsOn() ? main : m_vfoB);
    const int mode = K4Dialect::radioModeFor(m_modeDigit, m_dataDigit, false);
    // An unknown mode digit leaves the mode as last reported.
    if (mode >= 0)
        ReportOnChange::mode(*this, quint64(mode));
}

void ElecraftK4Serial::p_post(const QString& name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

// Picks one of four ways to set the pair by the difference rx - tx: equal frequencies use VFO A
// alone, more than 9998 Hz uses split, and anything between is carried by the offset, through XIT
// if only that is on and otherwise through RIT. Nothing is sent unless both frequencies lie in
// bands of this radio.
void ElecraftK4Serial::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    if (!hasBand(RadioBands::bandForFrequency(rx)) || !hasBand(RadioBands::bandForFrequency(tx)))
        return;
    const qint64 d = qint64(rx) - qint64(tx);
    if (d == 0) {
        // Clears split and offset, since a leftover offset with RIT or XIT on would pull the two
        // frequencies apart again.
        sendCommand(QStringLiteral("FT0;RC;"));
        sendCommand(QStringLiteral("FA%1;").arg(freq11(rx)));
    } else if (qAbs(d) > 9998) {
        // In split each VFO holds its full frequency, so the offsets of both receivers are cleared
        // first. Receiving on 14210000 and sending on 14200000 is 10000 apart and ends up here.
        sendCommand(QStringLiteral("FT1;RC;RC$;"));
        sendCommand(QStringLiteral("FA%1;").arg(freq11(rx)));
        sendCommand(QStringLiteral("FB%1;").arg(freq11(tx)));
    } else if (m_xitOn && !m_ritOn) {
        // The XIT carries the transmit offset: VFO A is the receive frequency.
        sendCommand(QStringLiteral("FT0;RO%1;").arg(signed5(-d)));
        // With rx 14025000 and tx 14026000 the offset is +1000 and VFO A is 14025000, so XIT puts
        // the transmitter on 14026000.
        sendCommand(QStringLiteral("FA%1;").arg(freq11(rx)));
    } else {
        // The RIT carries the receive offset: VFO A is the transmit frequency.
        sendCommand(QStringLiteral("FT0;RO%1;").arg(signed5(d)));
        // The same pair here gives an offset of -1000 with VFO A on 14026000, and RIT brings the
        // receiver down to 14025000.
        sendCommand(QStringLiteral("FA%1;").arg(freq11(tx)));
    }
    if (qsoModeName.isEmpty())
        return;
    const int wanted = RadioModes::qsoModeFromName(qsoModeName);
    // Compares the kinds of contact and not the radio's mode numbers, so a radio mode that already
    // belongs to the wanted kind is left alone.
    if (wanted == RadioModes::qsoModeFromRadioMode(radioMode()))
        return;
    switch (wanted) {
    case 0:
    case 4: changeModeToCW(); break;
    // The sideband follows the tx argument. changeModeToSSB would use transmitFrequency(), which
    // still holds the old frequency until the radio has answered the commands above. Going from
    // 14200000 to 7100000, that would pick MD2 where MD1 is wanted.
    case 1: sendCommand(tx < 14000000 ? QStringLiteral("MD1;MD$1;") : QStringLiteral("MD2;MD$2;")); break;
    case 2: changeModeToFSK(); break;
    case 3: changeModeToPSK(); break;
    case 5: changeModeToData(); break;
    case 6: changeModeToFM(); break;
    default: break;
    }
}

// Both receivers are switched, the second by the "$" form. radioModeFor reads 3 back as mode 3 and
// 7 as mode 4.
void ElecraftK4Serial::changeModeToCW()
{
    sendCommand(preferUpper() ? QStringLiteral("MD7;MD$7;") : QStringLiteral("MD3;MD$3;"));
}
void ElecraftK4Serial::changeModeToSSB()
{
    // The border itself belongs to the upper side: 14000000 gives MD2.
    sendCommand(transmitFrequency() < 14000000 ? QStringLiteral("MD1;MD$1;") : QStringLiteral("MD2;MD$2;"));
}
void ElecraftK4Serial::changeModeToFSK()
{
    // The data digit tells the three data modes apart when they are read back: radioModeFor turns
    // 6 with 2 into 10 here, 6 with 3 into 11 for PSK, and 6 with 0 into 5 for plain data.
    sendCommand(QStringLiteral("MD6;DT2;MD$6;DT$2;"));
}
void ElecraftK4Serial::changeModeToPSK()
{
    sendCommand(QStringLiteral("MD6;DT3;MD$6;DT$3;"));
}
void ElecraftK4Serial::changeModeToData()
{
    sendCommand(QStringLiteral("MD6;DT0;MD$6;DT$0;"));
}
void ElecraftK4Serial::changeModeToFM()
{
    sendCommand(QStringLiteral("MD4;MD$4;"));
}

void ElecraftK4Serial::changeBand(int band)
{
    const int code = K4Dialect::bandCode(band, false);
    // Asking for the band the main receiver is already on does nothing, so its present frequency
    // is kept.
    if (code < 0 || RadioBands::bandForFrequency(mainReceiveFrequency()) == band || !transport()->isOpen())
        return;
    // One arg() call fills both places marked %1: 40 m gives "BN03;BN$03;".
    sendCommand(QStringLiteral("BN%1;BN$%1;").arg(code, 2, 10, QLatin1Char('0')));
}

void ElecraftK4Serial::stopTransmitting()
{
    sendCommand(QStringLiteral("RX;"));
    // The end is announced at once, without waiting for the radio's "DA0". Clearing the mark first
    // keeps that later reply from posting it again.
    if (m_playingVoice) {
        m_playingVoice = false;
        p_post(RadioController::kDidEndDVRPlay);
    }
}

// Returns false for numbers outside 1 to 8 and sends nothing. The playing mark is set when the
// command is sent, and is cleared by "DA0", by stopTransmitting or by a new connection.
bool ElecraftK4Serial::playDVRMessage(int n)
{
    if (n < 1 || n > 8)
        return false;
    sendCommand(QStringLiteral("DAMP%1;").arg(n));
    m_playingVoice = true;
    return true;
}

void ElecraftK4Serial::recordDVRMessage(int n)
{
    if (n < 1 || n > 255)
        return;
    // Remembers the message number for saveDVRRecording, which takes no argument. 0 stands for no
    // recording, which is why numbers start at 1.
    m_recording = n;
    sendCommand(QStringLiteral("TX;DARM%1;").arg(n));
}

void ElecraftK4Serial::saveDVRRecording()
{
    // Without a recording under way there is no number to save to, and the radio is left alone.
    // Either saving or cancelling ends the recording, so a second call does nothing.
    if (m_recording == 0)
        return;
    sendCommand(QStringLiteral("RX;DAMS%1;").arg(m_recording));
    m_recording = 0;
}

void ElecraftK4Serial::cancelDVRRecording()
{
    if (m_recording == 0)
        return;
    sendCommand(QStringLiteral("DA0;RX;"));
    m_recording = 0;
}

void ElecraftK4Serial::sendDataMessage(const QString& text)
{
    // The mark makes the next "TB" reply with nothing waiting post kDidEndDataPlay. Text sent
    // through sendDataString alone leaves it unset and so brings no notification.
    m_playingData = true;
    sendDataString(text);
}

void ElecraftK4Serial::sendDataString(const QString& text)
{
    for (const QString& command : K4Dialect::keyerCommands(text))
        sendCommand(command);
}

void ElecraftK4Serial::changeSubReceiverFrequency(quint64 hz, const QString&)
{
    // VFO B isn't free in these states: in split it holds the transmit frequency, and in diversity
    // the sub receiver follows the main one.
    if (RadioBands::bandForFrequency(hz) == 0 || diversityIsOn() || m_splitOn)
        return;
    sendCommand(QStringLiteral("FB%1;").arg(freq11(hz)));
}

// ---- network ----

RadioModel ElecraftK4Tcp::row()
{
    RadioModel m = k4Row("K4 TCP", 60, familyName());
    m.transports = {QStringLiteral("tcp")};
    // Nothing is polled over the network. The radio reports by itself after "AI5;", and the
    // heartbeat checks that it is still there.
    m.pollCommands.clear();
    for (int band : RadioBands::allBands())
        if (K4Dialect::bandCode(band, true) >= 0)
            m.bands << band;
    // Added to the operations from k4Row, so a capability shared with the serial driver belongs
    // there and not here.
    m.ops += {RadioOp::TransmitMode,        RadioOp::ReceiveMode,           RadioOp::ToggleMainRXAntenna,
              RadioOp::ToggleSubRXAntenna,  RadioOp::ToggleSpotTone,        RadioOp::ToggleSubReceiver,
              RadioOp::ToggleDiversity,     RadioOp::ToggleCWSplitPileupMode, RadioOp::TransmitFocusDidChange,
              RadioOp::StepMainAttenuatorUp, RadioOp::StepMainAttenuatorDown, RadioOp::StepMainGainUp,
              RadioOp::StepMainGainDown,    RadioOp::StepBandwidthUp,       RadioOp::StepBandwidthDown,
              RadioOp::HasAttenuatorStepping, RadioOp::PassbandOffset,      RadioOp::PassbandWidth,
              RadioOp::TxOffset};
    return m;
}

ElecraftK4Tcp::ElecraftK4Tcp(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : RadioBaseTcp(model, slot, parent)
{
    setRadioMode(0);
    // Sub receiver and diversity stay off until the reply to "OM;" shows what the radio has.
    setHasSubReceiver(false);
    setHasDiversity(false);
    setHasTRDetection(false);
    setHasTextDecode(true);
    setHasDVR(true);
    // With no stored setting the panadapter is on, so the validity test is needed: toBool() on an
    // invalid value gives false.
    const QVariant pan = UserDefaults::standard().value(QStringLiteral("EnableK4Panadapter"));
    setHasPanadapter(pan.isValid() ? pan.toBool() : true);
    // Every band of the model gets a starting view for both VFOs, so an entry exists before the
    // radio has sent any view of its own.
    for (int vfo : {1, 2})
        for (int band : model.bands) {
            p_storeBandView(vfo, band, 0, 50000);
        }
    m_stream = K4PanadapterDataStream::create(this, int(slot.which));
    m_heartbeat = Clock::shared().createTimer();
    m_heartbeat->setCallback([this] { p_heartbeat(); });
    // Any byte from the radio shows it is alive.
    connect(transport(), &ByteTransport::bytesReceived, this, [this] { m_silentBeats = 0; });
    // On a failure only the heartbeat is stopped here. On a close, handled below, the radio is
    // disabled too.
    connect(transport(), &ByteTransport::failed, this, [this] { m_heartbeat->stop(); });
    connect(transport(), &ByteTransport::closed, this, [this] {
        // The radio closed the link: it is disabled, never reconnected by itself.
        m_heartbeat->stop();
        disable();
    });
}

ElecraftK4Tcp::~ElecraftK4Tcp()
{
    // The callback holds this object's pointer and must not run once destruction has begun.
    m_heartbeat->stop();
    // Each listener is removed under the type it was registered for, while the stream still
    // exists; the stream is destroyed only after this loop.
    for (auto it = m_listenerTokens.cbegin(); it != m_listenerTokens.cend(); ++it)
        m_stream->removeListener(it.value(), K4DbBinPacket::k4PanadapterType(it.key()));
    // The stream's thread ends before the subscriber lists it reads.
    m_stream.reset();
}

void ElecraftK4Tcp::disable()
{
    m_heartbeat->stop();
    RadioBaseTcp::disable();
}

void ElecraftK4Tcp::p_write(const QString& text)
{
    sendCommand(text);
}

void ElecraftK4Tcp::transportDidOpen()
{
    m_playingVoice = false;
    // Without this, beats missed on an earlier connection would count against the new one.
    m_silentBeats = 0;
    // After the hub has heard that the radio is enabled.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // This block runs later from the event loop, and the link may have closed in the
            // meantime.
            if (!transport()->isOpen())
                return;
            // Asked first because its reply sets whether there is a sub receiver and diversity.
            p_write(QStringLiteral("OM;"));
            p_write(QStringLiteral("K41;"));
            p_write(QStringLiteral("FA;FB;MD;MD$;"));
            p_write(QStringLiteral("BS;BW;BW$;RO;RO$;RT;RT$;"));
            p_write(QStringLiteral("XT;FT;DT;SB;DV;RA;RA$;RG;RG$;"));
            // The display queries go out only when the panadapter is in use.
            if (hasPanadapter())
                p_write(QStringLiteral(
                    "FI;FI$;IS;IS$;CW;#SPN;#SPN$;#SCL;#REF;#REF$;#HREF;#HREF$;#DPM;#HDPM;#AR;#FXT;#FXA;"));
            // Automatic reports are turned on after the queries for the starting values, and the
            // heartbeat starts last.
            p_write(QStringLiteral("AI5;"));
            m_heartbeat->start(kHeartbeatInterval, true);
        },
        Qt::QueuedConnection);
}

// Each beat raises the count and asks for "ID;", and any received byte sets the count back to 0.
// With a limit of 3, three unanswered beats would bring the count to 3 and the fourth would report
// the failure.
void ElecraftK4Tcp::p_heartbeat()
{
    if (!transport()->isOpen()) {
        m_heartbeat->stop();
        return;
    }
    if (m_silentBeats >= kSilentHeartbeats) {
        // Stopped before the error is raised, so the failure isn't reported again at the next
        // beat.
        m_heartbeat->stop();
        failWithError(QStringLiteral("The radio did not answer %1 heartbeats.").arg(kSilentHeartbeats));
        return;
    }
    ++m_silentBeats;
    p_write(QStringLiteral("ID;"));
}

void ElecraftK4Tcp::handleReply(const QByteArray& reply)
{
    setSubreceiverStateLabel(diversityIsOn()      ? QStringLiteral("DIV")
                             : subReceiverIsOn() ? QStringLiteral("SUB")
                                                 : QString());
    // The frequencies and modes are worked out again after each reply, so no branch of
    // processReply has to report them. The values must be stored first, which fixes the order of
    // these three calls.
    processReply(reply);
    p_frequencyUpdate();
    p_modeUpdate();
}

// Stores the reported value in its field and leaves most reporting to the update methods. Unlike
// on the serial line, the ";" is still part of the reply, so the lengths count it: "MD3;" is 4
// long. The "$" forms fill the fields of the second receiver and are tested before the plain
// names.
void ElecraftK4Tcp::processReply(QByteArrayView r)
{
    const qsizetype n = r.size();
    quint64 v = 0;
    qint64 s = 0;
    if (starts(r, "DA0")) {
        if (m_playingVoice) {
            m_playingVoice = false;
            p_post(RadioController::kDidEndDVRPlay);
        }
    } else if (starts(r, "FA")) {
        if (n >= 13 && digits(r, 2, 11, &v)) {
            m_vfoA = v;
            // Tells p_pileupStep that VFO A was reported and may have to be copied to VFO B. The
            // offset has a mark of its own below.
            m_vfoAChanged = true;
        }
    } else if (starts(r, "FB")) {
        if (n >= 13) {
            if (digits(r, 2, 11, &v))
                m_vfoB = v;
        } else {
            warnOncePerConnection(QString::asprintf("Truncated K4 'FB' packet: %s", qUtf8Printable(printable(r))));
        }
    } else if (starts(r, "RO$") && n >= 8) {
        if (readSigned(r.sliced(3, 5), &s))
            m_offsetB = s;
    } else if (starts(r, "RO") && n >= 7) {
        if (readSigned(r.sliced(2, 5), &s)) {
            m_offsetA = s;
            m_offsetAChanged = true;
        }
    } else if (starts(r, "RT$") && n >= 4) {
        m_ritB = flagAt(r, 3);
    } else if (starts(r, "RT") && n >= 3) {
        m_ritA = flagAt(r, 2);
    } else if (starts(r, "XT") && n >= 3) {
        m_xitA = flagAt(r, 2);
    } else if (starts(r, "FT") && n >= 3) {
        m_splitOn = flagAt(r, 2);
    } else if (starts(r, "DV") && n >= 3) {
        setDiversityIsOn(flagAt(r, 2));
    } else if (starts(r, "SB") && n >= 3) {
        setSubReceiverIsOn(flagAt(r, 2));
        updatePanadapterStatus();
    } else if (starts(r, "MD$") && n >= 4) {
        // Anything but a digit stores -1, which radioModeFor turns into 0, the unknown mode.
        m_modeDigitB = digitAt(r, 3);
    } else if (starts(r, "MD") && n >= 4) {
        m_modeDigitA = digitAt(r, 2);
    } else if (starts(r, "DT$") && n >= 4) {
        m_subModeB = digitAt(r, 3);
    } else if (starts(r, "DT") && n >= 3) {
        m_subModeA = digitAt(r, 2);
    } else if (starts(r, "BW$") && n >= 7) {
        // Widths travel in units of ten: "BW$0280;" gives 2800. The bandwidth steps divide by ten
        // again before sending.
        if (digits(r, 3, 4, &v))
            m_widthB = int(v * 10);
    } else if (starts(r, "BW") && n >= 6) {
        if (digits(r, 2, 4, &v))
            m_bandwidth = m_widthA = int(v * 10);
    } else if (starts(r, "RA$") && n >= 5) {
        // Only the two-digit level is kept, and the flag after it is skipped: "RA$061;" gives 6.
        if (digits(r, 3, 2, &v))
            m_attSub = int(v);
    } else if (starts(r, "RA") && n >= 4) {
        if (digits(r, 2, 2, &v))
            m_attMain = int(v);
    } else if (starts(r, "RG$-") && n >= 6) {
        // Cuts the number out with its sign and without the ";": for "RG$-12;" n is 7, so three
        // characters remain and give -12; for "RG$-5;" n is 6 and two remain, giving -5.
        if (readSigned(withoutTerminator(r.sliced(3)).first(qMin<qsizetype>(3, n - 4)), &s))
            m_gainSub = int(s);
    } else if (starts(r, "RG-") && n >= 5) {
        if (readSigned(withoutTerminator(r.sliced(2)).first(qMin<qsizetype>(3, n - 3)), &s))
            m_gainMain = int(s);
    } else if (starts(r, "IS$") && n >= 7) {
        if (digits(r, 3, 4, &v))
            m_shiftB = v * 10;
    } else if (starts(r, "IS") && n >= 6) {
        if (digits(r, 2, 4, &v))
            m_shiftA = v * 10;
    } else if (starts(r, "CW") && n >= 5) {
        if (digits(r, 2, 3, &v))
            m_cwPitch = v * 10;
    } else if (starts(r, "#FXT")) {
        // Only a digit that differs from the stored one is announced, so repeated reports of the
        // same setting cause no notifications.
        if (n >= 5 && digitAt(r, 4) >= 0 && digitAt(r, 4) != m_fixedTuneToggle) {
            m_fixedTuneToggle = digitAt(r, 4);
            p_trackingModeChanged();
        }
    } else if (starts(r, "#FXA")) {
        if (n >= 5 && digitAt(r, 4) >= 0 && digitAt(r, 4) != m_fixedTuneMode) {
            m_fixedTuneMode = digitAt(r, 4);
            p_trackingModeChanged();
        }
    } else if (starts(r, "TB$")) {
    } else if (starts(r, "TB") && n >= 5) {
        // Handled before the test for "?", because decoded text may contain that character.
        p_textBuffer(r);
    } else if (r.contains('?')) {
        warnOncePerConnection(QString::asprintf("K4 Tcp error response: %s", qUtf8Printable(printable(r))));
    } else if (starts(r, "OM") && n >= 12) {
        setHasSubReceiver(r[11] == '4');
        // Diversity needs both receivers, so it depends on the flag set one line above.
        setHasDiversity(hasSubReceiver() && (r[6] == 'S' || r[7] == 'H'));
    } else if (!p_parsePanadapter(r, n)) {
        // Anything else is not for this driver.
    }
    // Runs after every reply, because any of them may complete the conditions for the pileup step.
    p_pileupStep();
}

void ElecraftK4Tcp::p_textBuffer(QByteArrayView reply)
{
    QByteArray r = reply.toByteArray();
    r.replace(";", "");
    // The text counts as sent only when nothing is waiting and nothing was decoded. A reply that
    // still brings characters, such as "TB003ABC", delivers them and leaves the end to a later
    // "TB000".
    if (r == "TB000") {
        if (m_playingData) {
            m_playingData = false;
            p_post(RadioController::kDidEndDataPlay);
        }
        return;
    }
    quint64 decoded = 0;
    if (r.size() < 5 || !digits(r, 3, 2, &decoded))
        return;
    if (decoded != 0 && radioDelegate())
        radioDelegate()->didReceivedDecodedText(QString::fromLatin1(r.sliced(5)));
}

// Makes the sub receiver listen on the transmit frequency while XIT is on, by copying VFO A and
// its offset to VFO B and turning on the RIT there. With VFO A on 14025000 and an offset of +1000,
// the transmitter and the sub receiver both end up on 14026000.
void ElecraftK4Tcp::p_pileupStep()
{
    if (!(m_pileup && subReceiverIsOn() && !diversityIsOn() && m_xitA))
        return;
    // Goes by the state the radio has reported, so the command is repeated at each reply until the
    // radio confirms it.
    if (!m_ritB)
        p_write(QStringLiteral("RT$1;"));
    // Each report of VFO A is copied once. The mark stays set while the conditions above don't
    // hold, so a change made before then is still copied when they do.
    if (m_vfoAChanged) {
        p_write(QStringLiteral("FB%1;").arg(freq11(m_vfoA)));
        m_vfoAChanged = false;
    }
    if (m_offsetAChanged) {
        p_write(QStringLiteral("RO$%1;").arg(signed5(m_offsetA)));
        m_offsetAChanged = false;
    }
}

void ElecraftK4Tcp::p_trackingModeChanged()
{
    if (m_fixedTuneToggle == 0) {
        m_tracking = 0;
    } else {
        // The fixed-tune digit and the program's tracking number differ in order: 0, 1 and 2 give
        // 1, 2 and 3, but 3 gives 5 and 4 gives 4. Tracking number 0 is kept for fixed tuning
        // switched off.
        static const int byMode[] = {1, 2, 3, 5, 4};
        // A digit outside the table keeps the last tracking number, which is then posted again.
        if (m_fixedTuneMode >= 0 && m_fixedTuneMode <= 4)
            m_tracking = byMode[m_fixedTuneMode];
    }
    NotificationCenter::defaultCenter().post(trackingNotification(), this,
                                             {{QStringLiteral("K4TrackingMode"), m_tracking}});
}

void ElecraftK4Tcp::p_post(const QString& name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

// The focus belongs to the log and is reached through the hub. Without a hub, a log link or an
// open log the answer is 0, the value changeReceiveFrequency treats as focus on the main
// frequency.
int ElecraftK4Tcp::p_transmitFocus() const
{
    if (auto* hub = dynamic_cast<RadioController*>(radioDelegate()); hub && hub->links().log &&
                                                                      hub->links().log->hasLog())
        return hub->links().log->transmitFocus();
    return 0;
}

void ElecraftK4Tcp::p_frequencyUpdate()
{
    m_rxA = m_vfoA + quint64(m_ritA ? m_offsetA : 0);
    m_rxB = m_vfoB + quint64(m_ritB ? m_offsetB : 0);
    // The offset is added to VFO A only, since "+" binds tighter than "?:". In split the transmit
    // frequency is plain VFO B.
    m_txA = m_splitOn ? m_vfoB : m_vfoA + quint64(m_xitA ? m_offsetA : 0);
    const quint64 tx = m_txA;
    // A new band: the radio's transmit side follows the log's focus before the hub hears it.
    if (tx != transmitFrequency() &&
        RadioBands::bandForFrequency(transmitFrequency()) != RadioBands::bandForFrequency(tx))
        transmitFocusDidChange(p_transmitFocus());
    ReportOnChange::transmit(*this, tx);
    ReportOnChange::mainReceive(*this, m_rxA);
    ReportOnChange::subReceive(*this, m_rxB);
}

void ElecraftK4Tcp::p_modeUpdate()
{
    m_modeA = K4Dialect::radioModeFor(m_modeDigitA, m_subModeA, true);
    m_modeB = K4Dialect::radioModeFor(m_modeDigitB, m_subModeB, true);
    // Until the mode of the second receiver is known, it is taken to be that of the first.
    if (m_modeB == 0)
        m_modeB = m_modeA;
    if (m_modeA != 0)
        ReportOnChange::mode(*this, quint64(m_modeA));
}

// ---- operations ----

void ElecraftK4Tcp::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    const int rxBand = RadioBands::bandForFrequency(rx), txBand = RadioBands::bandForFrequency(tx);
    if (!hasBand(rxBand) || !hasBand(txBand))
        return;
    // Two different bands can't be set as a pair here, so the receiver follows the transmit
    // frequency: rx 14025000 with tx 7025000 becomes 7025000 for both, and the difference is 0.
    const quint64 r = rxBand == txBand ? rx : tx;
    // "TS1;" and "TS0;" enclose the whole tuning sequence. The band test returns before the first,
    // so the two stay paired; a return added between them would break that.
    p_write(QStringLiteral("TS1;"));
    const qint64 d = qint64(r) - qint64(tx);
    if (d == 0) {
        p_write(QStringLiteral("FA%1;").arg(freq11(tx)));
        // Split and offset are cleared only if the radio has reported them set, which saves
        // commands when tuning along a band.
        if (m_splitOn)
            p_write(QStringLiteral("FT0;"));
        if (m_offsetA != 0)
            p_write(QStringLiteral("RC;"));
    } else if (qAbs(d) <= 9998) {
        // The focus decides which side carries the offset, to match the RIT and XIT settings of
        // transmitFocusDidChange. For rx 14025000 and tx 14026000, focus 0 puts VFO A on 14026000
        // with -1000, and otherwise VFO A is on 14025000 with +1000.
        if (p_transmitFocus() == 0)
            p_write(QStringLiteral("FA%1;RO%2;").arg(freq11(tx), signed5(d)));
        else
            p_write(QStringLiteral("FA%1;RO%2;").arg(freq11(r), signed5(-d)));
        if (m_splitOn)
            p_write(QStringLiteral("FT0;"));
    } else {
        p_write(QStringLiteral("FT1;RC;"));
        p_write(QStringLiteral("FA%1;").arg(freq11(r)));
        p_write(QStringLiteral("FB%1;").arg(freq11(tx)));
        if (!m_splitOn)
            p_write(QStringLiteral("FT1;"));
        if (m_offsetA != 0)
            p_write(QStringLiteral("RC;"));
    }
    p_write(QStringLiteral("TS0;"));
    if (qsoModeName.isEmpty())
        return;
    // No test against the present mode is needed, because the mode methods leave out commands for
    // a receiver that is already set.
    switch (RadioModes::qsoModeFromName(qsoModeName)) {
    case 0:
    case 4: changeModeToCW(); break;
    case 1: changeModeToSSB(); break;
    case 2: changeModeToFSK(); break;
    case 3: changeModeToPSK(); break;
    case 5: changeModeToData(); break;
    case 6: changeModeToFM(); break;
    default: break;
    }
}

void ElecraftK4Tcp::changeModeToCW()
{
    const int m = preferUpper() ? 7 : 3;
    QString out;
    // The two receivers are checked separately, so only the one that differs gets a command, and
    // nothing is sent when both are right.
    if (m_modeDigitA != m)
        out += QStringLiteral("MD%1;").arg(m);
    if (m_modeDigitB != m)
        out += QStringLiteral("MD$%1;").arg(m);
    if (!out.isEmpty())
        p_write(out);
}

void ElecraftK4Tcp::changeModeToSSB()
{
    QString out;
    // Each receiver gets the sideband for its own VFO: 14200000 on A and 7100000 on B gives
    // "MD2;MD$1;".
    const int a = m_vfoA < 14000000 ? 1 : 2, b = m_vfoB < 14000000 ? 1 : 2;
    if (m_modeDigitA != a)
        out += QStringLiteral("MD%1;").arg(a);
    if (m_modeDigitB != b)
        out += QStringLiteral("MD$%1;").arg(b);
    if (!out.isEmpty())
        p_write(out);
}

// Sends just the parts that differ from the reported state, for both receivers. Changing to FSK
// with A at mode 6 and data 0, and B already at 6 and 2, sends only "DT2;DR0;". The text in dataA
// and dataB must set the same digit as dataDigit, or the command would go out again at every call.
void ElecraftK4Tcp::p_modeCommands(int modeDigit, int dataDigit, const char* dataA, const char* dataB)
{
    QString out;
    if (m_modeDigitA != modeDigit)
        out += QStringLiteral("MD%1;").arg(modeDigit);
    if (m_subModeA != dataDigit)
        out += QString::fromLatin1(dataA);
    if (m_modeDigitB != modeDigit)
        out += QStringLiteral("MD$%1;").arg(modeDigit);
    if (m_subModeB != dataDigit)
        out += QString::fromLatin1(dataB);
    if (!out.isEmpty())
        p_write(out);
}

void ElecraftK4Tcp::changeModeToFSK()
{
    p_modeCommands(6, 2, "DT2;DR0;", "DT$2;DR$0;");
}
void ElecraftK4Tcp::changeModeToPSK()
{
    p_modeCommands(6, 3, "DT3;DR1;", "DT$3;DR$1;");
}
void ElecraftK4Tcp::changeModeToData()
{
    p_modeCommands(6, 0, "DT0;", "DT$0;");
}
void ElecraftK4Tcp::changeModeToFM()
{
    QString out;
    if (m_modeDigitA != 4)
        out += QStringLiteral("MD4;");
    if (m_modeDigitB != 4)
        out += QStringLiteral("MD$4;");
    if (!out.isEmpty())
        p_write(out);
}

void ElecraftK4Tcp::changeBand(int band)
{
    const int code = K4Dialect::bandCode(band, true);
    // The transmit frequency decides whether the band is already right, where the serial driver
    // looks at the main receiver.
    if (code < 0 || RadioBands::bandForFrequency(transmitFrequency()) == band)
        return;
    p_write(QStringLiteral("BN%1;SW72;").arg(code, 2, 10, QLatin1Char('0')));
}

void ElecraftK4Tcp::transmitMode()
{
    p_write(QStringLiteral("TX;"));
}
void ElecraftK4Tcp::receiveMode()
{
    p_write(QStringLiteral("RX;"));
}

void ElecraftK4Tcp::stopTransmitting()
{
    p_write(QStringLiteral("RX;"));
    // Announces the end at once; with the mark cleared, a "DA0" that follows posts nothing more.
    if (m_playingVoice) {
        m_playingVoice = false;
        p_post(RadioController::kDidEndDVRPlay);
    }
}

bool ElecraftK4Tcp::playDVRMessage(int n)
{
    if (n < 1 || n > 8)
        return false;
    p_write(QStringLiteral("DAMP%1;").arg(n));
    m_playingVoice = true;
    return true;
}

void ElecraftK4Tcp::recordDVRMessage(int n)
{
    if (n < 1 || n > 255)
        return;
    // Kept for saveDVRRecording and cancelDVRRecording, which do nothing while it is 0.
    m_recording = n;
    p_write(QStringLiteral("TX;DARM%1;").arg(n));
}

void ElecraftK4Tcp::saveDVRRecording()
{
    if (m_recording == 0)
        return;
    p_write(QStringLiteral("RX;DAMS%1;").arg(m_recording));
    m_recording = 0;
}

void ElecraftK4Tcp::cancelDVRRecording()
{
    if (m_recording == 0)
        return;
    p_write(QStringLiteral("DA0;RX;"));
    m_recording = 0;
}

void ElecraftK4Tcp::sendDataMessage(const QString& text)
{
    // Set here and not in sendDataString, so that only whole messages bring the end notification
    // from p_textBuffer.
    m_playingData = true;
    sendDataString(text);
}

void ElecraftK4Tcp::sendDataString(const QString& text)
{
    for (const QString& command : K4Dialect::keyerCommands(text))
        p_write(command);
}

void ElecraftK4Tcp::changeSubReceiverFrequency(quint64 hz, const QString&)
{
    if (RadioBands::bandForFrequency(hz) == 0 || diversityIsOn() || m_splitOn)
        return;
    // The offset of the second receiver is taken off, so that with its RIT on it lands on the
    // wanted frequency: 14030000 with an offset of 500 sends 14029500. The arithmetic is signed
    // because the offset may be negative.
    p_write(QStringLiteral("FB%1;").arg(freq11(quint64(qint64(hz) - m_offsetB))));
}

void ElecraftK4Tcp::toggleMainRXAntenna()
{
    p_write(QStringLiteral("AR/;"));
}
void ElecraftK4Tcp::toggleSubRXAntenna()
{
    p_write(QStringLiteral("AR$/;"));
}
void ElecraftK4Tcp::toggleSpotTone()
{
    p_write(QStringLiteral("SP/;"));
}
void ElecraftK4Tcp::toggleSubReceiver()
{
    // The radio does the switching, and the driver's own flag changes only when the "SB" reply
    // comes back.
    p_write(QStringLiteral("SB/;"));
}
void ElecraftK4Tcp::toggleDiversity()
{
    p_write(QStringLiteral("DV\\;"));
}

void ElecraftK4Tcp::toggleCWSplitPileupMode()
{
    // Sends nothing itself: p_pileupStep acts on the flag at the next reply, if the other
    // conditions hold.
    m_pileup = !m_pileup;
    UserDefaults::standard().setBool(QStringLiteral("CWSplitPileupMode"), m_pileup);
}

void ElecraftK4Tcp::transmitFocusDidChange(int focus)
{
    // The RIT and XIT are switched by the log's focus only in this one configuration, and
    // otherwise stay as the operator set them.
    if (UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")) != 1)
        return;
    // With focus 1 the transmitter moves off VFO A by XIT, and with any other value the receiver
    // moves by RIT.
    p_write(focus == 1 ? QStringLiteral("RT0;XT1;RT$0;") : QStringLiteral("RT1;XT0;RT$1;"));
}

void ElecraftK4Tcp::p_stepAttenuator(bool sub, bool up)
{
    // A reference, so the stored level changes along with the command and quick repeated steps add
    // up without waiting for the radio's reply.
    int& att = sub ? m_attSub : m_attMain;
    const QString name = sub ? QStringLiteral("RA$") : QStringLiteral("RA");
    if (up) {
        // Steps of 3 up to 21: 6 gives 9 and sends "RA091;", 18 gives 21, and anything from 19 up
        // is held at 21. The last digit switches the attenuator on.
        att = att < 19 ? att + 3 : 21;
        p_write(QStringLiteral("%1%2%3;").arg(name).arg(att, 2, 10, QLatin1Char('0')).arg(1));
    } else if (att > 3) {
        att -= 3;
        p_write(QStringLiteral("%1%2%3;").arg(name).arg(att, 2, 10, QLatin1Char('0')).arg(1));
    } else if (att > 0) {
        // Off: the level written as two digits, so the radio reads "00" and the off flag.
        att = 0;
        p_write(name + QStringLiteral("000;"));
    }
}

void ElecraftK4Tcp::stepMainAttenuatorUp()
{
    p_stepAttenuator(false, true);
}
void ElecraftK4Tcp::stepMainAttenuatorDown()
{
    p_stepAttenuator(false, false);
}
void ElecraftK4Tcp::stepSubAttenuatorUp()
{
    p_stepAttenuator(true, true);
}
void ElecraftK4Tcp::stepSubAttenuatorDown()
{
    p_stepAttenuator(true, false);
}

// Treats the attenuator and the RF gain as one scale. Going down, the attenuator is used up first,
// to 21, and then the gain drops to -60. Going up, the gain returns to 0 before the attenuator is
// taken out. The stored gain isn't changed here; it follows from the radio's "RG" reply.
void ElecraftK4Tcp::p_stepGain(bool sub, bool up)
{
    const int gain = sub ? m_gainSub : m_gainMain;
    const int att = sub ? m_attSub : m_attMain;
    const QString name = sub ? QStringLiteral("RG$") : QStringLiteral("RG");
    if (up) {
        // Never goes above 0: -5 becomes -2, while -3 to -1 become 0.
        if (gain < 0)
            p_write(fmt((name + QStringLiteral("%1;")).toLatin1().constData(), gain < -3 ? gain + 3 : 0, 2));
        else if (att > 0)
            p_stepAttenuator(sub, false);
    } else {
        // Below full attenuation a step down goes to the attenuator. At the other end the gain is
        // held at -60: -56 gives -59, and -57 gives -60.
        if (att > 20)
            p_write(fmt((name + QStringLiteral("%1;")).toLatin1().constData(), gain > -57 ? gain - 3 : -60, 2));
        else
            p_stepAttenuator(sub, true);
    }
}

void ElecraftK4Tcp::stepMainGainUp()
{
    p_stepGain(false, true);
}
void ElecraftK4Tcp::stepMainGainDown()
{
    p_stepGain(false, false);
}
void ElecraftK4Tcp::stepSubGainUp()
{
    p_stepGain(true, true);
}
void ElecraftK4Tcp::stepSubGainDown()
{
    p_stepGain(true, false);
}

void ElecraftK4Tcp::stepBandwidthUp()
{
    // Steps by 50 up to 5000 and sends tens: 2800 becomes 2850 and goes out as "0285". Both
    // receivers get the width worked out from the main one. The stored width changes only with the
    // radio's "BW" reply.
    const int v = qMin(m_bandwidth + 50, 5000) / 10;
    p_write(QStringLiteral("BW%1;BW$%1;").arg(v, 4, 10, QLatin1Char('0')));
}

void ElecraftK4Tcp::stepBandwidthDown()
{
    // The lower limit of 50 goes out as "0005", so the width never reaches 0.
    const int v = qMax(m_bandwidth - 50, 50) / 10;
    p_write(QStringLiteral("BW%1;BW$%1;").arg(v, 4, 10, QLatin1Char('0')));
}

// ---- registration ----

QL_REGISTER_RADIO_FAMILY(ElecraftK4Serial)
{
    RadioTypes::Family family;
    // The same familyName() goes into the row's family field, so the row and its factory are tied
    // together by one string.
    family.name = ElecraftK4Serial::familyName();
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new ElecraftK4Serial(model, slot);
    };
    family.rows = {ElecraftK4Serial::row()};
    return family;
}

QL_REGISTER_RADIO_FAMILY(ElecraftK4Tcp)
{
    RadioTypes::Family family;
    family.name = ElecraftK4Tcp::familyName();
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new ElecraftK4Tcp(model, slot);
    };
    // The network driver is a family of its own, because its factory builds a different class from
    // the serial one.
    family.rows = {ElecraftK4Tcp::row()};
    return family;
}
