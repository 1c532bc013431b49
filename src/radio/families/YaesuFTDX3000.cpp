// The FTdx-3000 pair: the Yaesu text protocol with the radio's automatic reports.
#include "radio/families/YaesuFTDX3000.h"
#include "radio/families/ReportOnChange.h"
#include "radio/families/YaesuText.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/RadioTypes.h"
#include "radio/TextReplyFields.h"

#include <QLoggingCategory>
#include <cstdio>

namespace {

using TextReplyFields::readDigits;
using TextReplyFields::readSigned;

// Pairs of band and the code the radio's band command takes. p_typeRow lists the bands from here
// and changeBand looks the code up here, so an entry added here becomes both offered and
// selectable.
const QList<std::pair<int, int>>& bandCodes()
{
    static const QList<std::pair<int, int>> b{{160, 0}, {80, 1}, {40, 3}, {30, 4}, {20, 5},
                                              {17, 6},  {15, 7}, {12, 8}, {10, 9}, {6, 10}};
    return b;
}

// Pads with zeros to the eight digits the FA and FB commands carry: 7030000 becomes "07030000".
QString eight(quint64 hz)
{
    return QStringLiteral("%1").arg(hz, 8, 10, QLatin1Char('0'));
}

// Takes a magnitude, not a signed offset: the direction lies in the choice of RU or RD, so callers
// negate a negative difference first.
QString four(qint64 n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

// The step tables: the clarifier's and VFO A's.
struct StepRule {
    qint64 minimumMs;        // steps closer than this to the last are dropped (inclusive)
    qint64 thresholdMs;      // the 149th step before must be closer than this to count as fast
    qint64 largestMultiplier;
    qint64 stepFactor;       // fast steps per multiplier increase
};
// A step 8 ms after the last is dropped and one after 9 ms is taken. Steps count as fast when 149
// intervals fit in under 2200 ms, about 14.8 ms each. The multiplier reaches its limit of 3 at the
// 200th fast step, since 200 / 100 + 1 = 3.
constexpr StepRule kRit{8, 2200, 3, 100};
// The limit of 6 is reached at the 500th fast step.
constexpr StepRule kVfo{7, 2100, 6, 100};

} // namespace

const QList<YaesuFTDX3000::Row>& YaesuFTDX3000::table()
{
    static const QList<Row> rows{{QStringLiteral("FTdx-3000"), 190, true},
                                 {QStringLiteral("FTdx-3000 NO DVR"), 200, false}};
    return rows;
}

// The returned reference points into the static table and stays valid. The fallback is the first
// row, so the order of the table matters.
const YaesuFTDX3000::Row& YaesuFTDX3000::rowFor(const QString& typeName)
{
    for (const Row& r : table())
        if (r.name == typeName)
            return r;
    return table().first();
}

QList<RadioModel> YaesuFTDX3000::rows()
{
    QList<RadioModel> out;
    for (const Row& row : table())
        out << p_typeRow(row.name, row.place, row.recorder);
    return out;
}

RadioModel YaesuFTDX3000::p_typeRow(const QString& name, int place, bool withRecorder)
{
    RadioModel m;
    m.name = name;
    m.maker = QStringLiteral("Yaesu");
    m.place = place;
    m.family = familyName();
    m.line.baudRate = 38400;
    m.line.dataBits = 8;
    m.line.parity = 0;
    m.line.stopBits = 2;
    m.pollInterval = 0.2;
    // The mode and the two dial steps are not polled. They are asked for when the port opens and
    // otherwise depend on the radio's own reports.
    m.pollCommands = {"IF;", "FB;", "FT;", "FR;", "XT;", "RT;", "PC;"};
    m.framing = FrameRule::semicolon();
    m.flags.hasDVR = withRecorder;
    using O = RadioOp;
    m.ops = {O::ChangeModeToCW, O::ChangeModeToSSB, O::ChangeModeToFSK, O::ChangeSubReceiverFrequency,
             O::HasBand,        O::ChangeBand,      O::RitXitUp,        O::RitXitDown,
             O::RitXitClear,    O::RitXitReverse,   O::VfoAUp,          O::VfoADown,
             O::VfoBUp,         O::VfoBDown,        O::VfoBToA,         O::VfoReverse,
             O::VfoAToB,        O::StopTransmitting, O::ChangeSetPower, O::SubModeDidChange};
    if (withRecorder)
        m.ops << O::PlayDVRMessage << O::RecordDVRMessage;
    for (const auto& [band, code] : bandCodes())
        m.bands.append(band);
    return m;
}

// Turns the digit of an MD0 answer into the program's mode number, with 9 for a code outside '1'
// to '9'. For example '3' picks index 2 and gives 4, and '7' picks index 6 and gives 3.
quint64 YaesuFTDX3000::mapModeCode(char code)
{
    if (code < '1' || code > '9')
        return 9;
    static const quint64 modes[] = {1, 2, 4, 9, 9, 5, 3, 5, 5};
    return modes[code - '1'];
}

// The counters are static, so all objects of the same variant share one set. A Step value is used
// as the index, so the order of that enum must match the four places.
std::array<qint64, 4>& YaesuFTDX3000::fastStepCounters(bool withRecorder)
{
    static std::array<qint64, 4> recorder{};
    static std::array<qint64, 4> plain{};
    return withRecorder ? recorder : plain;
}

YaesuFTDX3000::YaesuFTDX3000(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(model, slot, parent), m_withRecorder(rowFor(model.name).recorder)
{
    setMainReceiveFrequency(0);
    setSubReceiveFrequency(0);
    setTransmitFrequency(0);
    // Filling both rings with the construction time means that, for the first 149 steps of a ring,
    // the span in stepCommand is measured from construction instead of from an earlier step.
    const qint64 now = Clock::shared().now().toMSecsSinceEpoch();
    m_ritChanged.fill(now);
    m_vfoChanged.fill(now);
    // The report hangs on the read, not on the single answer, so it runs once per read however
    // many answers the read held.
    connect(transport(), &ByteTransport::bytesReceived, this, [this](const QByteArray& bytes) { p_endOfRead(bytes); });
}

void YaesuFTDX3000::transportDidOpen()
{
    // AI1 turns on the automatic reports; the other three are queries for the mode and the CW and
    // SSB dial steps.
    p_send(QStringLiteral("AI1;MD0;EX151;EX155;"));
}

void YaesuFTDX3000::p_send(const QString& text)
{
    if (m_writeTap) {
        m_writeTap(text.toLatin1());
        return;
    }
    sendCommand(text);
}

// ---- receiving ----

void YaesuFTDX3000::handleReply(const QByteArray& reply)
{
    // Only ended answers are decoded: the unfinished rest waits in the framer for its ";".
    QByteArrayView part(reply);
    // The lengths tested in p_decode do not count the terminator.
    if (part.endsWith(';'))
        part.chop(1);
    p_decode(part);
}

void YaesuFTDX3000::p_endOfRead(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        if (m_withRecorder)
            qCWarning(lcRadioBase, "zero-length data in YaesuFTDX3000 serialPort:didReceiveData:");
        else
            qCWarning(lcRadioBase, "%s got zero-length data", "serialPortDidReceiveData");
        return;
    }
    p_report();
}

void YaesuFTDX3000::p_decode(QByteArrayView p)
{
    const qsizetype n = p.size();
    // The exact length is part of the match, so an answer of another size falls through, and the
    // fixed indexes used in the branches stay within the data.
    const auto is = [&](const char* word, qsizetype length) { return n == length && p.startsWith(word); };
    quint64 number = 0;
    if (is("FB", 10)) {
        if (readDigits(p.sliced(2, 8), &number))
            m_vfoB = number;
    } else if (is("IF", 26)) {
        qint64 offset = 0;
        // Both fields must parse before either is stored, so frequency and offset come from the
        // same answer.
        if (readDigits(p.sliced(5, 8), &number) && readSigned(p.sliced(13, 5), &offset)) {
            m_vfoA = number;
            m_offset = offset;
        }
    } else if (is("FR", 3)) {
        if (p[2] >= '0' && p[2] <= '9')
            m_rxVfo = p[2] - '0' < 2 ? 1 : 2;
    } else if (is("FT", 3)) {
        m_txVfo = yaesuFlagOn(p[2]) ? 2 : 1;
    } else if (is("MD0", 4)) {
        ReportOnChange::mode(*this, mapModeCode(p[3]));
    } else if (is("RT", 3)) {
        m_ritOn = yaesuFlagOn(p[2]);
        // The clarifier offset travels in the IF answer, so it is read again as soon as the
        // clarifier's state is told.
        p_send(QStringLiteral("IF;"));
    } else if (is("XT", 3)) {
        m_xitOn = yaesuFlagOn(p[2]);
        p_send(QStringLiteral("IF;"));
    } else if (is("PC", 5)) {
        if (readDigits(p.sliced(2, 3), &number))
            setTransmitPower(QVariant(qint64(number)));
    } else if (m_withRecorder && is("RI4", 4)) {
        if (p[3] == '0') {
            m_isPlaying = false;
            NotificationCenter::defaultCenter().post(QStringLiteral("RadioDidEndDVRPlay"), this);
        }
    } else if (m_withRecorder && is("TX", 3)) {
        if (p[2] == '0') {
            // Once a message has been started with break-in, the end of transmission switches
            // break-in off and then asks for its state; the BI branch below handles the answer.
            if (m_isBreakin) {
                p_send(QStringLiteral("BI0;"));
                p_send(QStringLiteral("BI;"));
            }
            if (m_isRecording)
                p_send(QStringLiteral("LM0;"));
        }
    } else if (m_withRecorder && is("PB0", 4)) {
        p_send(p[3] != '0' ? QStringLiteral("PB00;") : QStringLiteral("BI0;"));
        m_isPlaying = false;
    } else if (m_withRecorder && is("BI", 3)) {
        if (yaesuFlagOn(p[2]))
            p_send(QStringLiteral("BI0;"));
        else
            m_isPlaying = false;
    } else if (m_withRecorder && is("LM0", 4)) {
        // A nonzero state asks again, so the exchange repeats until the radio answers zero and the
        // flag is cleared.
        if (p[3] == '0')
            m_isRecording = false;
        else
            p_send(QStringLiteral("LM0;"));
    } else if (is("RS", 3)) {
        if (!yaesuFlagOn(p[2]))
            p_send(QStringLiteral("EX151;EX155;"));
    } else if (is("EX151", 6) || is("EX155", 6)) {
        // The last menu digit tells the two apart: EX151 holds the CW step and EX155 the SSB step.
        // An unknown value keeps the former step.
        int& step = p[4] == '1' ? m_cwStep : m_ssbStep;
        switch (p[5]) {
        case '2': step = 10; break;
        case '1': step = 5; break;
        case '0': step = 1; break;
        default: break;
        }
    }
    // Anything else is passed over without a word.
}

// Works out the receive and transmit frequencies from the fields p_decode has filled. A VFO at
// zero counts as not yet read, and an unknown selection or unread VFO leaves the previous
// frequency standing.
void YaesuFTDX3000::p_report()
{
    quint64 main = mainReceiveFrequency();
    // The offset applies to VFO A only: 14025000 with an offset of -200 and RIT on gives 14024800.
    // The sum is signed and held at zero, because a negative value would wrap to a huge unsigned
    // frequency.
    if (m_rxVfo == 1 && m_vfoA != 0)
        main = quint64(qMax<qint64>(0, qint64(m_vfoA) + (m_ritOn ? m_offset : 0)));
    else if (m_rxVfo == 2 && m_vfoB != 0)
        main = m_vfoB;
    setMainReceiveFrequency(main);
    quint64 tx = transmitFrequency();
    if (m_txVfo == 2 && m_vfoB != 0)
        tx = m_vfoB;
    else if (m_txVfo == 1 && m_vfoA != 0)
        tx = quint64(qMax<qint64>(0, qint64(m_vfoA) + (m_xitOn ? m_offset : 0)));
    setTransmitFrequency(tx);
    // Told against what was last told: the properties move as the radio is read.
    ReportOnChange::mainReceive(*this, main, m_lastMain);
    ReportOnChange::transmit(*this, tx, m_lastTransmit);
}

// ---- commands ----

void YaesuFTDX3000::changeReceiveFrequency(quint64 r, quint64 t, const QString& m)
{
    if (r == 0 || t == 0)
        return;
    // Frequencies are sent only while the radio is known to receive on VFO A; m_rxVfo is 0 until
    // the first FR answer. The mode command below goes out regardless.
    if (m_rxVfo == 1) {
        const qint64 d = qint64(r) - qint64(t);
        if (d == 0) {
            p_send(QStringLiteral("FR0;FT2;FA%1;").arg(eight(r)));
        } else if (qAbs(d) >= 10000) {
            // The clarifier command has four digits, so a difference of 10000 Hz or more needs
            // both VFOs: A receives and B transmits.
            p_send(QStringLiteral("FR0;FT3;"));
            p_send(QStringLiteral("FA%1;").arg(eight(r)));
            p_send(QStringLiteral("FB%1;").arg(eight(t)));
        } else {
            // A small split stays on VFO A, which is set to the transmit frequency while the
            // clarifier moves reception. Receiving on 14024500 and transmitting on 14025000 gives
            // d = -500, so FA14025000 and then RD0500.
            p_send(QStringLiteral("FR0;FT2;"));
            p_send(QStringLiteral("FA%1;").arg(eight(t)));
            p_send(d < 0 ? QStringLiteral("RT1;RD%1;").arg(four(-d)) : QStringLiteral("RT1;RU%1;").arg(four(d)));
        }
    }
    // The sideband follows the requested t, not transmitFrequency(), which still holds the old
    // value until the radio answers. Exactly 14 MHz takes MD02, and other mode names send nothing.
    if (m == QLatin1String("CW"))
        changeModeToCW();
    else if (m == QLatin1String("SSB"))
        p_send(t < 14000000 ? QStringLiteral("MD01;") : QStringLiteral("MD02;"));
}

void YaesuFTDX3000::changeModeToCW()
{
    p_send(UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband")) ? QStringLiteral("MD03;")
                                                                                      : QStringLiteral("MD07;"));
}

void YaesuFTDX3000::changeModeToSSB()
{
    p_send(transmitFrequency() < 14000000 ? QStringLiteral("MD01;") : QStringLiteral("MD02;"));
}

void YaesuFTDX3000::changeModeToFSK()
{
    p_send(QStringLiteral("MD06;"));
}

void YaesuFTDX3000::subModeDidChange(int subMode)
{
    if (subMode == 0)
        p_send(QStringLiteral("_0;"));
    else if (subMode == 1)
        p_send(QStringLiteral("_1;"));
}

void YaesuFTDX3000::ritXitClear()
{
    p_send(QStringLiteral("RC;"));
}

void YaesuFTDX3000::ritXitReverse()
{
    // Each flag is toggled on its own from the last reported state, so RIT on with XIT off changes
    // places. The flags themselves move only when the radio answers.
    p_send(m_ritOn ? QStringLiteral("RT0;") : QStringLiteral("RT1;"));
    p_send(m_xitOn ? QStringLiteral("XT0;") : QStringLiteral("XT1;"));
}

void YaesuFTDX3000::vfoAToB()
{
    p_send(QStringLiteral("FB%1;").arg(eight(m_vfoA)));
}

void YaesuFTDX3000::vfoBToA()
{
    p_send(QStringLiteral("FA%1;").arg(eight(m_vfoB)));
}

void YaesuFTDX3000::vfoBUp()
{
    p_send(QStringLiteral("FB%1;").arg(eight(m_vfoB + 40)));
}

void YaesuFTDX3000::vfoBDown()
{
    // The frequency is unsigned, so the guard keeps the subtraction from wrapping.
    if (m_vfoB > 40)
        p_send(QStringLiteral("FB%1;").arg(eight(m_vfoB - 40)));
}

void YaesuFTDX3000::vfoReverse()
{
    p_send(QStringLiteral("SV;"));
}

void YaesuFTDX3000::changeBand(int band)
{
    for (const auto& [b, code] : bandCodes())
        if (b == band) {
            // Band select (BS); BD would step the band down instead.
            p_send(QStringLiteral("BS%1;").arg(code, 2, 10, QLatin1Char('0')));
            return;
        }
}

void YaesuFTDX3000::changeSetPower(const QVariant& watts)
{
    if (!watts.isValid() || watts.isNull())
        return;
    bool ok = false;
    const qint64 w = watts.toLongLong(&ok);
    // The command has three digits, which sets the range: 5 is sent as PC005, and 1000 is refused.
    if (!ok || w < 0 || w > 999)
        return;
    p_send(QStringLiteral("PC%1;").arg(w, 3, 10, QLatin1Char('0')));
}

void YaesuFTDX3000::stopTransmitting()
{
    if (!m_withRecorder) {
        p_send(QStringLiteral("TX0;"));
        return;
    }
    p_send(QStringLiteral("TX0;MX0;"));
    // The flags are cleared at once, without waiting for the radio to confirm, so a new message
    // can be started straight away.
    if (m_isPlaying) {
        p_send(QStringLiteral("PB00;"));
        m_isPlaying = false;
    }
    if (m_isRecording) {
        p_send(QStringLiteral("LM00;"));
        m_isRecording = false;
    }
}

bool YaesuFTDX3000::playDVRMessage(int n)
{
    if (!m_withRecorder || m_isRecording || m_isPlaying || n < 1 || n > 5)
        return false;
    // Break-in goes on before the message starts. The flag set next makes p_decode switch it off
    // again when transmission ends.
    p_send(QStringLiteral("BI1;"));
    m_isBreakin = true;
    p_send(QStringLiteral("PB0%1;").arg(n));
    m_isPlaying = true;
    return true;
}

void YaesuFTDX3000::recordDVRMessage(int n)
{
    if (!m_withRecorder || m_isRecording || m_isPlaying)
        return;
    if (n >= 1 && n <= 5) {
        p_send(QStringLiteral("LM0%1;").arg(n));
        m_isRecording = true;
    }
    // The query goes out even for a number outside 1 to 5. Its answer starts the exchange in
    // p_decode that clears m_isRecording once the radio reports zero.
    p_send(QStringLiteral("LM0;"));
}

// ---- accelerated steps ----

QString YaesuFTDX3000::stepCommand(Step step, const QDateTime& now)
{
    const bool rit = step == RitUp || step == RitDown;
    const StepRule& rule = rit ? kRit : kVfo;
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // A dropped step leaves the ring, counter and time untouched. The time of the last step is
    // shared, so a VFO step right after a clarifier step can be dropped too.
    if (m_hasChanged && nowMs - m_lastChanged <= rule.minimumMs)
        return {};
    std::array<qint64, kRing>& ring = rit ? m_ritChanged : m_vfoChanged;
    int& index = rit ? m_ritIndex : m_vfoIndex;
    // After writing, the index moves on to the oldest entry of the 150, which is the step 149
    // before this one once the ring has filled. Up and down share a ring but count separately.
    ring[size_t(index)] = nowMs;
    index = (index + 1) % kRing;
    const qint64 spanMs = nowMs - ring[size_t(index)];
    const bool cw = radioMode() == 3 || radioMode() == 4;
    qint64& counter = fastStepCounters(m_withRecorder)[size_t(step)];
    qint64 multiplier = 1;
    if (spanMs < rule.thresholdMs) {
        ++counter;
        // Integer division makes the multiplier rise in stages: 99 fast steps give 1, 100 give 2.
        // One slow step puts this direction's counter back to zero.
        multiplier = qMin(counter / rule.stepFactor + 1, rule.largestMultiplier);
    } else {
        counter = 0;
    }
    m_lastChanged = nowMs;
    m_hasChanged = true;
    char text[16];
    if (rit) {
        const qint64 hz = multiplier * (cw ? 5 : 10);
        std::snprintf(text, sizeof text, "%s%04lld;", step == RitUp ? "RU" : "RD", static_cast<long long>(hz));
        return QString::fromLatin1(text);
    }
    // In SSB with a dial step of 10, one slow step is 1 * 1 * 8 = 8 dial steps, or 80 Hz; with a
    // dial step of 1 it is 80, again 80 Hz. A multiplier of 2 would then make 160, which is cut to
    // 99.
    const int dial = cw ? m_cwStep : m_ssbStep;
    // Dial steps, so that the distance does not depend on the dial-step menu; two digits at
    // most, as the command has room for.
    const qint64 steps = qMin<qint64>(99, multiplier * (10 / qMax(1, dial)) * (cw ? 4 : 8));
    std::snprintf(text, sizeof text, "%s%02lld;", step == VfoUp ? "EU0" : "ED0", static_cast<long long>(steps));
    return QString::fromLatin1(text);
}

void YaesuFTDX3000::p_step(Step step)
{
    // With neither clarifier on, RIT is switched on first so that the shift takes effect. m_ritOn
    // changes only with the RT answer, so quick steps before it send RT1 again.
    if ((step == RitUp || step == RitDown) && !m_ritOn && !m_xitOn)
        p_send(QStringLiteral("RT1;"));
    const QString command = stepCommand(step, Clock::shared().now());
    if (!command.isEmpty())
        p_send(command);
}

void YaesuFTDX3000::ritXitUp()
{
    p_step(RitUp);
}

void YaesuFTDX3000::ritXitDown()
{
    p_step(RitDown);
}

void YaesuFTDX3000::vfoAUp()
{
    p_step(VfoUp);
}

void YaesuFTDX3000::vfoADown()
{
    p_step(VfoDown);
}

QL_REGISTER_RADIO_FAMILY(YaesuFTDX3000)
{
    RadioTypes::Family family;
    family.name = YaesuFTDX3000::familyName();
    // The radio is created without a parent, so its lifetime is up to whoever calls the factory.
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new YaesuFTDX3000(model, slot);
    };
    family.rows = YaesuFTDX3000::rows();
    return family;
}
