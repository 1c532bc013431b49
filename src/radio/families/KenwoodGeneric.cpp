// The Kenwood transceivers ("TS-480" … "TS-2000"): one driver, three ways of following the
// radio (polled, TS-950SDX, auto-information), the voice recorder, the receive filter and the
// injector of the TS-590S.
#include "radio/families/KenwoodGeneric.h"
#include "radio/TextReplyFields.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "radio/RadioBands.h"
#include "radio/RadioController.h"
#include "radio/RadioHubLinks.h"
#include "radio/RadioTypes.h"
#include "radio/families/ReportOnChange.h"

#include <algorithm>
#include <QLoggingCategory>
#include <utility>

namespace {

using TextReplyFields::freq11;
using TextReplyFields::printable;
using TextReplyFields::readDigits;
using TextReplyFields::readSigned;

const QString kReceivingNotification = QStringLiteral("RadioIsNowReceivingNotification");
// Posted on each plain RX reply and heard in the constructor, where it replays the requests held
// back during transmission. The handler does not look at the sender.
const QString kGotRXFrom590 = QStringLiteral("gotRXFrom590");
const QString kOperatingModeChanged = QStringLiteral("OperatingModeDidChangeNotification");

// The four acceleration counters of the process (main thread only).
qint64 g_ritUpCount = 0;
qint64 g_ritDownCount = 0;
qint64 g_vfoUpCount = 0;
qint64 g_vfoDownCount = 0;

// p_accelerate counts in microseconds while the clock gives whole milliseconds, and a gap equal to
// the minimum is still refused. So 8 ms here means steps at least 9 ms apart, and the 7500 µs
// below means at least 8 ms.
constexpr qint64 kMinimumRitChangeMs = 8;      // 0.008 s
constexpr qint64 kMinimumVfoChangeUs = 7500;   // 0.0075 s
// Both thresholds are compared with the time taken by the last 149 steps, not by one step: 2200 ms
// is an average of about 14.8 ms per step, 2100 ms about 14.1 ms.
constexpr qint64 kRitThresholdMs = 2200;
constexpr qint64 kVfoThresholdMs = 2100;
constexpr qint64 kRitStepMultiplier = 3;
constexpr qint64 kVfoStepMultiplier = 6;
// Counted fast steps per increase of the multiplier: with 100, counts 1 to 99 give 1, 100 to 199
// give 2, and so on up to the caps of 3 and 6 above.
constexpr qint64 kStepFactor = 100;
// The RIT steps are sent as they stand. The VFO steps are multiplied by 10 where a new FA or FB
// frequency is written, so 4 and 8 become 40 Hz and 80 Hz there.
constexpr int kCwRitStep = 5, kSsbRitStep = 10, kCwVfoStep = 4, kSsbVfoStep = 8;

// The band codes of the auto-information models.
const QList<std::pair<int, int>> kBandCodes{{160, 0}, {80, 1}, {40, 2}, {30, 3}, {20, 4},
                                            {17, 5},  {15, 6}, {12, 7}, {10, 8}, {6, 9}};
// The band tables of the older radios: where a band change takes them in CW and in SSB.
const QList<std::pair<int, qint64>> kHfCw{{160, 1800000}, {80, 3500000}, {40, 7000000},
                                          {20, 14000000}, {15, 21000000}, {10, 28000000}};
const QList<std::pair<int, qint64>> kHfSsb{{160, 1900000}, {80, 3700000}, {40, 7150000},
                                           {20, 14200000}, {15, 21250000}, {10, 28450000}};

// Returns a pointer into the table, or null for a band it lacks. A plain value could not tell the
// two apart, since 0 is the valid code of 160 m. The loop must bind by reference, or the returned
// address would belong to a dead copy.
template <typename T>
const T* lookup(const QList<std::pair<int, T>>& table, int band)
{
    for (const auto& [b, value] : table)
        if (b == band)
            return &value;
    return nullptr;
}

// Digits 1 to 9 all count as on; 0 and any character that is not a digit count as off.
bool flagOn(char c)
{
    return c >= '1' && c <= '9';
}

// Zero-fills to at least the given width but never cuts: 5 at width 3 gives 005, while 12345 at
// width 3 stays 12345. Callers pass values that are not negative and put any sign into the command
// letters.
QString padded(qint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// Read afresh on each call, so a changed preference applies from the next mode command without
// rebuilding the driver.
bool preferUpper()
{
    return UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband"));
}

} // namespace

// ---- model rows ----

const QList<KenwoodGeneric::Row>& KenwoodGeneric::table()
{
    // Built once, on first use, and constant from then on, so references to its rows stay valid as
    // long as the program runs.
    static const QList<Row> rows = [] {
        QList<Row> t;
        // Fills in what the rows have in common. Fields not set here keep the defaults of Row
        // until the blocks below override them.
        const auto polled = [](const char* name, int place, unsigned code, qint32 speed, int stopBits,
                               double poll) {
            Row r;
            r.name = QString::fromLatin1(name);
            r.place = place;
            r.modelCode = code;
            r.baudRate = speed;
            r.stopBits = stopBits;
            r.pollInterval = poll;
            return r;
        };
        // Replaces the interval of 0 that its callers pass to polled(). These radios announce
        // changes by themselves once AI2; is sent, so a single light request is all that is
        // polled.
        const auto autoInformation = [](Row r) {
            r.pollInterval = 5.0; // half the watchdog's period
            r.polls = {"ID;"};
            r.following = Following::AutoInformation;
            r.bandCodes = kBandCodes;
            r.filterControl = true;
            return r;
        };
        // Each entry must be spelled exactly as p_autoPiece inserts it into m_reported. An entry
        // that no reply marks there would be sent again after each read.
        const QList<QByteArray> commonAsks{"FA;", "FB;", "RT;", "XT;", "FS;", "PC;", "ID;"};

        t << polled("TS-480", 10, 18, 38400, 1, 0.1);
        {
            Row r = autoInformation(polled("TS-590S", 20, 19, 115200, 1, 0));
            // AI2; comes before the state requests, so changes are announced from the start. The
            // last entry asks for the injector, whose answer _IJY is handled in p_autoPiece.
            r.opening = QStringLiteral("ID;AI2;IF;FA;FB;FR;FT;RT;XT;XI;FS;PC;RX;VR;AN;_IJ;");
            r.bandCodePrefix = QStringLiteral("BD");
            // With this value the sub receiver is not offered at creation. The _IJY reply switches
            // it on.
            r.subReceiver = SubReceiver::SecondVfoWithInjector;
            r.vfoAStep = VfoAStep::Accelerated;
            r.rxAntenna = RxAntenna::Menu;
            r.readsAntennaReply = true;
            r.muteBySquelch = true;
            r.recorder = Recorder::KeyedWithMenu;
            // The FS reply has three characters here (FS1) and four on the newest models (FS01). A
            // reply of another length is ignored.
            r.fineReplyLength = 3;
            r.asks = QList<QByteArray>{"IF;", "FR;", "FT;", "XI;", "AN;"} + commonAsks;
            t << r;
        }
        {
            Row r = polled("TS-790", 30, 7, 4800, 2, 0.5);
            r.rtsCts = false;
            r.cwBands = {{2, 144000000}, {70, 432000000}};
            r.ssbBands = {{2, 144200000}, {70, 432100000}};
            t << r;
        }
        {
            Row r = polled("TS-850SAT", 40, 9, 4800, 2, 0.3);
            r.cwBands = kHfCw;
            r.ssbBands = kHfSsb;
            r.recorder = Recorder::None;
            t << r;
        }
        // The TS-870's line speed: the radio's own default of 9600 baud (the model table holds
        // none).
        t << polled("TS-870", 50, 15, 9600, 1, 0.5);
        const auto newest = [&](const char* name, int place, qint32 speed) {
            Row r = autoInformation(polled(name, place, 20, speed, 1, 0));
            // Asks for TB, OM0 and RF where the TS-590S is asked for FR, FT, XI and IF: one split
            // flag replaces the two VFO selections, and mode and offset have replies of their own.
            r.opening = QStringLiteral("ID;AI2;FA;FB;RT;XT;OM0;TB;RF;FS0;PC;RX;SL0;");
            r.modePrefix = QStringLiteral("OM0");
            r.tuning = Tuning::TransmitVfo;
            r.subReceiver = SubReceiver::VfoA;
            r.subPower = true;
            r.bandCodePrefix = QStringLiteral("BD0");
            r.filterByIndex = true;
            r.rxAntenna = RxAntenna::Direct;
            r.recorder = Recorder::Numbered;
            r.fineReplyLength = 4;
            r.asks = QList<QByteArray>{"RF;", "OM0;", "TB;"} + commonAsks;
            return r;
        };
        t << newest("TS-890S", 60, 57600);
        {
            // This radio is followed by polling alone, so AI0; is part of the rotation, and FC;
            // fetches the third VFO that serves as its sub receiver.
            Row r = polled("TS-950SDX", 70, 12, 4800, 2, 5.0);
            r.polls = {"AI0;", "FA;", "FB;", "FC;", "IF;"};
            r.tuning = Tuning::OneString;
            r.subReceiver = SubReceiver::ThirdVfo;
            r.subPower = true;
            r.cwBands = kHfCw;
            r.ssbBands = kHfSsb;
            r.ritStep = RitStep::Plain;
            r.vfoAStep = VfoAStep::Plain;
            r.recorder = Recorder::Timed;
            r.logsErrorReplies = true;
            t << r;
        }
        t << newest("TS-990", 80, 115200);
        t << polled("TS-2000", 90, 17, 9600, 1, 0.5);
        return t;
    }();
    return rows;
}

// An unlisted name gets a shared default row rather than a null, so callers need no check. Both
// that row and the table are static, which keeps the returned reference valid.
const KenwoodGeneric::Row& KenwoodGeneric::rowFor(const QString& typeName)
{
    for (const Row& r : table())
        if (r.name == typeName)
            return r;
    static const Row unknown;
    return unknown;
}

// Translates the private table into the form the type registry takes. Abilities that depend on the
// row are added after the common set, so a new row gets the right operations from its fields
// alone.
QList<RadioModel> KenwoodGeneric::rows()
{
    QList<RadioModel> out;
    for (const Row& row : table()) {
        RadioModel r;
        r.name = row.name;
        r.maker = QStringLiteral("Kenwood");
        r.place = row.place;
        r.family = familyName();
        r.line.baudRate = row.baudRate;
        r.line.dataBits = 8;
        r.line.parity = 0;
        r.line.stopBits = row.stopBits;
        r.line.rts = true;
        r.line.flowControl = row.rtsCts;
        r.pollInterval = row.pollInterval;
        r.pollCommands = row.polls;
        r.framing = FrameRule::semicolon();
        r.ops = {RadioOp::ChangeSubReceiverFrequency, RadioOp::ChangeModeToCW, RadioOp::ChangeModeToSSB,
                 RadioOp::ChangeModeToFSK, RadioOp::ChangeModeToFM, RadioOp::ChangeBand, RadioOp::HasBand,
                 RadioOp::TransmitMode, RadioOp::ReceiveMode, RadioOp::RitXitClear, RadioOp::RitXitUp,
                 RadioOp::RitXitDown, RadioOp::RitXitReverse, RadioOp::VfoAToB, RadioOp::VfoBToA,
                 RadioOp::VfoReverse, RadioOp::VfoAUp, RadioOp::VfoADown, RadioOp::VfoBUp, RadioOp::VfoBDown,
                 RadioOp::StopTransmitting, RadioOp::ChangeSetPower, RadioOp::NarrowRXFilter,
                 RadioOp::WidenRXFilter, RadioOp::HasRXFilterWidthControl, RadioOp::PlayDVRMessage,
                 RadioOp::IsPlayingDVRMessage, RadioOp::HasDVRPlayRepeat, RadioOp::SubModeDidChange,
                 RadioOp::SwapRadioIsAboutToBeDone};
        if (row.recorder != Recorder::Numbered)
            r.ops.insert(RadioOp::RecordDVRMessage);
        if (row.muteBySquelch)
            r.ops.insert(RadioOp::MuteAudio);
        if (row.subPower)
            r.ops.unite({RadioOp::SubRxOn, RadioOp::SubRxOff});
        if (row.rxAntenna != RxAntenna::None)
            r.ops.insert(RadioOp::ToggleRXInput);
        // A starting value. On the auto-information models the VR reply withdraws it when no voice
        // unit is reported.
        r.flags.hasDVR = true;
        r.flags.hasTRDetection = row.following == Following::AutoInformation;
        // The injector variant is left out on purpose: its sub receiver exists only after the
        // injector has answered.
        r.flags.hasSubReceiver = row.subReceiver == SubReceiver::ThirdVfo || row.subReceiver == SubReceiver::VfoA;
        // Radios with a band code prefix take their bands from the code table, the others from the
        // CW table in the next loop. hasBand() makes the same choice, and the two must agree.
        for (const auto& [band, code] : row.bandCodePrefix.isEmpty() ? QList<std::pair<int, int>>() : row.bandCodes)
            r.bands.append(band);
        for (const auto& [band, hz] : row.bandCodePrefix.isEmpty() ? row.cwBands : QList<std::pair<int, qint64>>())
            r.bands.append(band);
        // Highest band number first, for example 160, 80, 40 and so on down to 6.
        std::sort(r.bands.begin(), r.bands.end(), std::greater<int>());
        out.append(r);
    }
    return out;
}

// Runs while the base class is being constructed, so it must stay static and use no members. A
// name without a model code keeps its row but is polled every half second with FA, FB and IF in
// one string.
RadioModel KenwoodGeneric::effectiveModel(const RadioModel& row)
{
    if (modelCodeFor(row.name) != 0)
        return row;
    qCWarning(lcRadioBase, "KenwoodGeneric -initWithRadioType unexpected radioType: %s", qUtf8Printable(row.name));
    qCWarning(lcRadioBase, "KenwoodGeneric -initWithRadioType unhandled kenwoodTrxModel: %ld", 0L);
    RadioModel r = row;
    r.pollInterval = 0.5;
    r.pollCommands = {"FA;FB;IF;"};
    return r;
}

// Turns the radio's mode digit into the program's mode number, and the two differ: 3 becomes 4 and
// 7 becomes 3 (the two CW sidebands), 6 becomes 5, 4 becomes 8. Unlisted digits become 9. The mode
// comparisons in changeReceiveFrequency rely on these numbers.
quint64 KenwoodGeneric::mapModeCode(char digit)
{
    switch (digit) {
    case '1': return 1;
    case '2': return 2;
    case '3': return 4;
    case '4': return 8;
    case '5': return 9;
    case '6': return 5;
    case '7': return 3;
    default: return 9;
    }
}

void KenwoodGeneric::registerDefaults()
{
    UserDefaults::standard().registerDefaults({{voiceMessageLimitKey(), 30.0}});
}

// The counters belong to the process, so this restarts acceleration for all drivers at once.
void KenwoodGeneric::resetAccelerationCounters()
{
    g_ritUpCount = g_ritDownCount = g_vfoUpCount = g_vfoDownCount = 0;
}

// ---- creation ----

KenwoodGeneric::KenwoodGeneric(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(effectiveModel(model), slot, parent), m_row(rowFor(model.name))
{
    registerDefaults();
    // An unknown type leaves the rig name unset and runs on the default row.
    if (m_row.modelCode != 0)
        m_rigName = model.name;
    setRadioMode(0);
    setHasDVR(true);
    setHasTRDetection(m_row.following == Following::AutoInformation);
    setHasSubReceiver(m_row.subReceiver == SubReceiver::ThirdVfo || m_row.subReceiver == SubReceiver::VfoA);
    // Filling both rings with the creation time makes the first 149 steps measure their age from
    // here. Zeros would give an enormous elapsed time, and m_lastChangedMs would have no sensible
    // start.
    const qint64 now = p_nowMs();
    m_lastChangedMs = now;
    m_ritChanged.fill(now);
    m_vfoChanged.fill(now);
    // Nonzero stands for operation with two radios, the state in which the injector paths act. It
    // is read again when the operating mode notification arrives.
    m_operatingMode = int(UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")));
    m_timedPlayLimit = Clock::shared().createTimer();
    m_timedPlayLimit->setCallback([this] { p_endTimedPlay(); });

    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.addObserver(this, kOperatingModeChanged, [this](const Notification&) { p_operatingModeChanged(); });
    centre.addObserver(this, kGotRXFrom590, [this](const Notification&) { p_replayHeldRequests(); });
    // Heard after the base has cut this read's replies.
    connect(transport(), &ByteTransport::bytesReceived, this, [this](const QByteArray& b) { p_endOfRead(b); });
}

KenwoodGeneric::~KenwoodGeneric()
{
    // The observers registered in the constructor capture this object, so they must be gone before
    // it is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void KenwoodGeneric::transportDidOpen()
{
    send(m_row.opening);
}

void KenwoodGeneric::send(const QString& text)
{
    // The watcher sees the bytes first and returns true to swallow them. When the text cannot be
    // turned into bytes, the watcher is passed over and the command takes the normal way.
    if (m_writeWatcher) {
        bool ok = false;
        const QByteArray bytes = SerialDeviceBase::dataFromString(text, &ok);
        if (ok && m_writeWatcher(bytes))
            return;
    }
    sendCommand(text);
}

void KenwoodGeneric::p_post(const QString& name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

// Whole milliseconds from the program's shared clock, so the step and stop timing follows whatever
// time that clock gives.
qint64 KenwoodGeneric::p_nowMs() const
{
    return Clock::shared().now().toMSecsSinceEpoch();
}

// Answers from live state for abilities that appear while connected, such as those of the
// injector. The rest follows the model's fixed list.
bool KenwoodGeneric::respondsTo(RadioOp op) const
{
    switch (op) {
    case RadioOp::HasBand:
        return true;
    // The receive antenna output also needs an ID reply of 022 or 023, which sets m_hasRxOutput.
    case RadioOp::ToggleRXOutput:
        return m_row.rxAntenna != RxAntenna::None && m_hasRxOutput;
    case RadioOp::TransmitFocusDidChange:
    case RadioOp::ChangePounceReceiveFrequency:
        return m_injectorInserted;
    case RadioOp::SubRxOn:
    case RadioOp::SubRxOff:
        return m_row.subPower;
    default:
        return ModelRadio::respondsTo(op);
    }
}

bool KenwoodGeneric::hasBand(int band) const
{
    if (!m_row.bandCodePrefix.isEmpty())
        return lookup(m_row.bandCodes, band) != nullptr;
    return lookup(m_row.cwBands, band) != nullptr;
}

// ---- frequencies ----

bool KenwoodGeneric::p_mainOnVfoA() const
{
    // The main frequency includes the RIT offset, so the offset is added before comparing: A at
    // 14025000 with an offset of 100 matches a main frequency of 14025100. If both VFOs hold the
    // same frequency both tests are true, and callers that ask A first settle on A.
    return qint64(mainReceiveFrequency()) == qint64(m_vfoA) + m_roffset;
}

bool KenwoodGeneric::p_mainOnVfoB() const
{
    return qint64(mainReceiveFrequency()) == qint64(m_vfoB) + m_roffset;
}

// The sign goes into the letters and the amount into five digits: 1500 gives RU01500; and -250
// gives RD00250;. Zero counts as up.
QString KenwoodGeneric::p_offsetCommand(qint64 d) const
{
    return d >= 0 ? QStringLiteral("RU%1;").arg(padded(d, 5)) : QStringLiteral("RD%1;").arg(padded(-d, 5));
}

// Returns an empty string for a mode name it does not know, which callers take as leaving the mode
// alone. The SSB sideband follows the transmit frequency: 7150000 gives digit 1, 14200000 gives
// digit 2.
QString KenwoodGeneric::p_modeCommand(const QString& name, quint64 tx) const
{
    const QString& prefix = m_row.modePrefix;
    if (name == QLatin1String("CW"))
        return prefix + (preferUpper() ? QStringLiteral("3;") : QStringLiteral("7;"));
    if (name == QLatin1String("SSB"))
        return prefix + (tx >= 14000000 ? QStringLiteral("2;") : QStringLiteral("1;"));
    if (name == QLatin1String("FSK"))
        return prefix + QStringLiteral("6;");
    if (name == QLatin1String("FM"))
        return prefix + QStringLiteral("4;");
    return {};
}

void KenwoodGeneric::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    // Zero stands for an unknown frequency, so nothing is sent, not even the mode.
    if (rx == 0 || tx == 0)
        return;
    const qint64 d = qint64(rx) - qint64(tx);
    // The integer division makes the limit 9999 Hz: 9999 / 16 is 624, while 10000 / 16 is 625. Up
    // to there the split is made with the RIT offset on one VFO; beyond it both VFOs are used.
    const bool smallSplit = qAbs(d) / 16 <= 624;
    const auto modeStep = [&] {
        const QString m = p_modeCommand(qsoModeName, tx);
        if (!m.isEmpty())
            send(m);
    };
    // Here VFO A always receives, so the current VFO need not be found out. TB0 or TB1 chooses
    // whether B transmits.
    if (m_row.tuning == Tuning::TransmitVfo) {
        if (rx == tx) {
            send(QStringLiteral("RC;TB0;FA%1;").arg(freq11(rx)));
        } else if (smallSplit) {
            // The VFO is put on the transmit frequency and RIT moves only the receiver. With rx
            // 14026500 and tx 14025000, A goes to 14025000 and the offset is RU01500;.
            send(QStringLiteral("RT1;XT0;TB0;FA%1;").arg(freq11(tx)));
            send(p_offsetCommand(d));
        } else {
            send(QStringLiteral("RC;TB1;"));
            send(QStringLiteral("FA%1;").arg(freq11(rx)));
            send(QStringLiteral("FB%1;").arg(freq11(tx)));
        }
        modeStep();
        return;
    }
    // The whole change is gathered into one string and sent at once, with the mode added only if
    // it differs from the last one reported.
    if (m_row.tuning == Tuning::OneString) {
        QString s;
        const QString off = smallSplit ? p_offsetCommand(d) : QString();
        // The VFO that receives now keeps receiving, and the other one is used only for a wide
        // split.
        if (p_mainOnVfoA()) {
            if (rx == tx)
                s = QStringLiteral("FA%1;RC;FR0;FT0;").arg(freq11(rx));
            else if (smallSplit)
                s = QStringLiteral("FA%1;").arg(freq11(tx)) + off + QStringLiteral("RT1;RC;FR0;FT0;");
            else
                s = QStringLiteral("FA%1;FB%2;RC;FR0;FT1;").arg(freq11(rx), freq11(tx));
        } else if (p_mainOnVfoB()) {
            if (rx == tx)
                s = QStringLiteral("FB%1;RC;FR1;FT1;").arg(freq11(rx));
            else if (smallSplit)
                s = QStringLiteral("FB%1;").arg(freq11(tx)) + off + QStringLiteral("RT1;RC;FR1;FT1;");
            else
                s = QStringLiteral("FB%1;FA%2;RC;FR1;FT0;").arg(freq11(rx), freq11(tx));
        } else {
            // The last replies fit neither VFO, so there is no telling which one to move. The
            // request is dropped, mode included.
            return;
        }
        // The numbers compared are results of mapModeCode: MD3 is reported as 4 and MD7 as 3, so a
        // radio already in the wanted mode gets no mode command.
        const quint64 mode = radioMode();
        if (qsoModeName == QLatin1String("CW")) {
            if (preferUpper() && mode != 4)
                s += QStringLiteral("MD3;");
            else if (!preferUpper() && mode != 3)
                s += QStringLiteral("MD7;");
        } else if (qsoModeName == QLatin1String("SSB")) {
            if (tx >= 14000000 && mode != 2)
                s += QStringLiteral("MD2;");
            else if (tx < 14000000 && mode != 1)
                s += QStringLiteral("MD1;");
        } else if (qsoModeName == QLatin1String("PSK")) {
            if (mode != 5)
                s += QStringLiteral("MD6;");
        } else if (qsoModeName == QLatin1String("FM")) {
            if (mode != 8)
                s += QStringLiteral("MD4;");
        }
        send(s);
        return;
    }
    // With the injector and two radios this path must not move the VFOs.
    // changePounceReceiveFrequency acts under exactly the opposite condition.
    if (m_injectorInserted && m_operatingMode != 0)
        return;
    // Only the newest request is kept, as a later one overwrites these fields.
    // p_replayHeldRequests sends it once the radio reports receive.
    if (isTransmitting()) {
        m_heldFrequency = true;
        m_newRx = rx;
        m_newTx = tx;
        m_newMode = qsoModeName;
        return;
    }
    // 1 is VFO A, 2 is VFO B and 0 is unknown. Auto-information radios report their receive VFO;
    // for polled ones it is inferred from the frequencies. When unknown, only the mode command
    // goes out.
    int side = 0;
    if (m_row.following == Following::AutoInformation)
        side = m_rxVfo == 1 ? 1 : m_rxVfo == 2 ? 2 : 0;
    else
        side = p_mainOnVfoA() ? 1 : p_mainOnVfoB() ? 2 : 0;
    if (side != 0) {
        const QString on = side == 1 ? QStringLiteral("FA") : QStringLiteral("FB");
        const QString other = side == 1 ? QStringLiteral("FB") : QStringLiteral("FA");
        if (rx == tx) {
            send(QStringLiteral("RC;%1%2;").arg(on, freq11(rx)));
        } else if (smallSplit) {
            // The clear must come before the new offset, or it would wipe that offset out again.
            send(QStringLiteral("RT1;RC;"));
            send(QStringLiteral("%1%2;").arg(on, freq11(tx)));
            send(p_offsetCommand(d));
        } else {
            // The receive VFO stays selected and the other becomes the transmit VFO, before each
            // is given its frequency.
            send(side == 1 ? QStringLiteral("RC;FR0;FT1;AI;AI;AI;AI;") : QStringLiteral("RC;FR1;FT0;AI;AI;AI;AI;"));
            send(QStringLiteral("%1%2;").arg(on, freq11(rx)));
            send(QStringLiteral("%1%2;").arg(other, freq11(tx)));
        }
    }
    modeStep();
}

void KenwoodGeneric::changeSubReceiverFrequency(quint64 f, const QString& qsoModeName)
{
    // A known sub frequency is required, and in split the other VFO holds the transmit frequency,
    // which must not be moved.
    if (subReceiveFrequency() == 0 || f == 0 || m_splitOn)
        return;
    if (m_row.subReceiver == SubReceiver::ThirdVfo) {
        send(QStringLiteral("FC%1;").arg(freq11(f)));
        return;
    }
    // The requested frequency includes the RIT offset but the VFO does not: 7030100 with an offset
    // of 100 is written as 7030000.
    const qint64 target = qint64(f) - m_roffset;
    if (target <= 0)
        return;
    // The sub frequency goes to the VFO that the main receiver is not using. If that VFO is
    // already there, the method ends without touching the mode.
    if (p_mainOnVfoA() || m_row.subReceiver == SubReceiver::VfoA) {
        if (qint64(m_vfoB) + m_roffset == qint64(f))
            return;
        send(QStringLiteral("FB%1;").arg(freq11(quint64(target))));
    } else if (p_mainOnVfoB()) {
        if (qint64(m_vfoA) + m_roffset == qint64(f))
            return;
        send(QStringLiteral("FA%1;").arg(freq11(quint64(target))));
    } else {
        return;
    }
    // The mode methods pick the SSB sideband from the current transmit frequency, not from the
    // frequency just sent.
    if (qsoModeName == QLatin1String("CW"))
        changeModeToCW();
    else if (qsoModeName == QLatin1String("SSB"))
        changeModeToSSB();
    else if (qsoModeName == QLatin1String("FSK"))
        changeModeToFSK();
}

// Used with the injector and two radios only. It takes just the second frequency and ignores the
// first as well as the mode.
void KenwoodGeneric::changePounceReceiveFrequency(quint64, quint64 t, const QString&)
{
    if (!m_injectorInserted || m_operatingMode == 0)
        return;
    if (m_txVfo != 1 && m_txVfo != 2)
        return;
    const quint64 txVfoHz = m_txVfo == 1 ? m_vfoA : m_vfoB;
    // A target outside the band of the transmit VFO is dropped, so this call never changes band.
    if (RadioBands::bandForFrequency(t) != RadioBands::bandForFrequency(txVfoHz))
        return;
    // Focus 1 moves the transmit VFO and focus 0 the other one. With transmit on B, focus 1 writes
    // FB and focus 0 writes FA; other focus values send nothing.
    bool toA = false;
    if (m_transmitFocus == 1)
        toA = m_txVfo == 1;
    else if (m_transmitFocus == 0)
        toA = m_txVfo != 1;
    else
        return;
    send(QStringLiteral("%1%2;").arg(toA ? QStringLiteral("FA") : QStringLiteral("FB"), freq11(t)));
}

void KenwoodGeneric::changeBand(int band)
{
    if (!m_row.bandCodePrefix.isEmpty()) {
        const int* code = lookup(m_row.bandCodes, band);
        if (!code)
            return;
        // For 20 m the code is 4, which gives BD04; on the TS-590S and BD004; on the newest
        // models.
        send(m_row.bandCodePrefix + padded(*code, 2) + QLatin1Char(';'));
        return;
    }
    const qint64* at = lookup((radioMode() == 1 || radioMode() == 2) ? m_row.ssbBands : m_row.cwBands, band);
    if (!at)
        return;
    // The RIT offset is taken off so that the receiver, not the bare VFO, lands on the table's
    // frequency. When the main frequency fits neither VFO, B is written.
    const qint64 hz = *at - m_roffset;
    if (hz <= 0)
        return;
    send(QStringLiteral("%1%2;").arg(p_mainOnVfoA() ? QStringLiteral("FA") : QStringLiteral("FB"), freq11(quint64(hz))));
}

void KenwoodGeneric::vfoAToB()
{
    send(QStringLiteral("FB%1;").arg(freq11(m_vfoA)));
}

void KenwoodGeneric::vfoBToA()
{
    send(QStringLiteral("FA%1;").arg(freq11(m_vfoB)));
}

// Both commands are built from the last reported values. Sending does not alter those, so the
// second command still carries the old A.
void KenwoodGeneric::vfoReverse()
{
    send(QStringLiteral("FA%1;").arg(freq11(m_vfoB)));
    send(QStringLiteral("FB%1;").arg(freq11(m_vfoA)));
}

// ---- steps ----

qint64 KenwoodGeneric::p_accelerate(std::array<qint64, 150>& ring, int& index, qint64 minimumUs, qint64 thresholdMs,
                                    qint64 factor, qint64 maxMultiplier, qint64& counter)
{
    // Returns the factor for this step, or 0 if it comes too soon and must be dropped.
    // m_lastChangedMs is shared by RIT and VFO steps, so either kind can hold back the other.
    const qint64 now = p_nowMs();
    if ((now - m_lastChangedMs) * 1000 <= minimumUs)
        return 0;
    ring[size_t(index)] = now;
    index = (index + 1) % int(ring.size());
    // After the write the index points at the oldest entry, 149 steps back, so this is the time
    // those steps took. Only sustained fast turning gets below the threshold.
    const qint64 elapsed = now - ring[size_t(index)];
    qint64 multiplier = 1;
    if (elapsed < thresholdMs) {
        ++counter;
        // With a factor of 100, a counter of 99 gives 1, 100 gives 2 and 250 gives 3, until the
        // cap. A single slow step puts the counter back to 0 and the factor to 1.
        multiplier = qMin(counter / factor + 1, maxMultiplier);
    } else {
        counter = 0;
    }
    m_lastChangedMs = now;
    return multiplier;
}

void KenwoodGeneric::p_ritStep(bool up)
{
    if (m_row.ritStep == RitStep::Plain) {
        if (!m_ritOn)
            send(QStringLiteral("RT1;"));
        send(up ? QStringLiteral("RU;") : QStringLiteral("RD;"));
        return;
    }
    // XIT alone is enough here, since the same offset serves both. The command is sent even if the
    // step itself is then dropped as too soon.
    if (!m_ritOn && !m_xitOn)
        send(QStringLiteral("RT1;"));
    const qint64 multiplier = p_accelerate(m_ritChanged, m_ritIndex, kMinimumRitChangeMs * 1000, kRitThresholdMs,
                                           kStepFactor, kRitStepMultiplier, up ? g_ritUpCount : g_ritDownCount);
    if (multiplier == 0)
        return;
    // In CW a factor of 3 gives 15, sent as RU00015; or RD00015;.
    const qint64 step = multiplier * (p_inCW() ? kCwRitStep : kSsbRitStep);
    send((up ? QStringLiteral("RU") : QStringLiteral("RD")) + padded(step, 5) + QLatin1Char(';'));
}

void KenwoodGeneric::p_vfoAStep(bool up)
{
    if (m_row.vfoAStep == VfoAStep::Accelerated) {
        const qint64 multiplier = p_accelerate(m_vfoChanged, m_vfoIndex, kMinimumVfoChangeUs, kVfoThresholdMs,
                                               kStepFactor, kVfoStepMultiplier, up ? g_vfoUpCount : g_vfoDownCount);
        if (multiplier == 0)
            return;
        // Fine tuning multiplies the count by ten: outside CW, factor 6 gives 48 normally and 480
        // with fine on. The width of 2 is only a minimum, so 480 is sent whole.
        const qint64 step = multiplier * (p_inCW() ? kCwVfoStep : kSsbVfoStep) * (m_fineOn ? 10 : 1);
        send((up ? QStringLiteral("UP") : QStringLiteral("DN")) + padded(step, 2) + QLatin1Char(';'));
        return;
    }
    if (m_row.vfoAStep == VfoAStep::Plain) {
        send(up ? QStringLiteral("UP;") : QStringLiteral("DN;"));
        return;
    }
    // Each direction remembers the frequency it last stepped from. Until a reply changes m_vfoA, a
    // repeat would compute the same target again and is skipped.
    quint64& last = up ? m_lastVfoAUp : m_lastVfoADown;
    if (last == m_vfoA)
        return;
    const qint64 step = 10 * (p_inCW() ? kCwVfoStep : kSsbVfoStep);
    const qint64 hz = qint64(m_vfoA) + (up ? step : -step);
    if (hz <= 0)
        return;
    send(QStringLiteral("FA%1;").arg(freq11(quint64(hz))));
    // Recorded only after a step was really sent, so a refused one does not block the next try.
    last = m_vfoA;
}

// Works like the last branch of p_vfoAStep for all models, as VFO B has no accelerated or plain up
// and down commands here.
void KenwoodGeneric::p_vfoBStep(bool up)
{
    quint64& last = up ? m_lastVfoBUp : m_lastVfoBDown;
    if (last == m_vfoB)
        return;
    const qint64 step = 10 * (p_inCW() ? kCwVfoStep : kSsbVfoStep);
    const qint64 hz = qint64(m_vfoB) + (up ? step : -step);
    if (hz <= 0)
        return;
    send(QStringLiteral("FB%1;").arg(freq11(quint64(hz))));
    last = m_vfoB;
}

void KenwoodGeneric::ritXitClear()
{
    send(QStringLiteral("RC;"));
}

// Flips each switch separately from its last reported state: RIT on and XIT off sends RT0;XT1;.
// The flags themselves change only when the radio's replies arrive.
void KenwoodGeneric::ritXitReverse()
{
    send((m_ritOn ? QStringLiteral("RT0;") : QStringLiteral("RT1;")) +
         (m_xitOn ? QStringLiteral("XT0;") : QStringLiteral("XT1;")));
}

// ---- modes, transmit, power ----

void KenwoodGeneric::changeModeToCW()
{
    send(m_row.modePrefix + (preferUpper() ? QStringLiteral("3;") : QStringLiteral("7;")));
}

void KenwoodGeneric::changeModeToSSB()
{
    // Uses the same 14 MHz boundary as p_modeCommand; keep the two in step.
    send(m_row.modePrefix + (transmitFrequency() < 14000000 ? QStringLiteral("1;") : QStringLiteral("2;")));
}

void KenwoodGeneric::changeModeToFSK()
{
    send(m_row.modePrefix + QStringLiteral("6;"));
}

void KenwoodGeneric::changeModeToFM()
{
    send(m_row.modePrefix + QStringLiteral("4;"));
}

void KenwoodGeneric::transmitMode()
{
    send(QStringLiteral("TX;"));
}

void KenwoodGeneric::receiveMode()
{
    send(QStringLiteral("RX;"));
    send(QStringLiteral("RX;"));
}

void KenwoodGeneric::changeSetPower(const QVariant& watts)
{
    // An empty, non-numeric or negative value sends nothing. 5 is sent as PC005;, the same three
    // digits that the PC reply carries.
    if (!watts.isValid() || watts.isNull())
        return;
    bool ok = false;
    const qint64 w = watts.toLongLong(&ok);
    if (!ok || w < 0)
        return;
    send(QStringLiteral("PC%1;").arg(padded(w, 3)));
}

void KenwoodGeneric::muteAudio(bool mute)
{
    // Muting works by raising the squelch to 255. Unmuting puts it at 0 and does not bring back an
    // earlier squelch setting.
    if (m_row.muteBySquelch)
        send(mute ? QStringLiteral("SQ0255;") : QStringLiteral("SQ0000;"));
}

void KenwoodGeneric::subRxOn()
{
    if (m_row.subPower)
        send(QStringLiteral("SB1;"));
}

void KenwoodGeneric::subRxOff()
{
    if (m_row.subPower)
        send(QStringLiteral("SB0;"));
}

void KenwoodGeneric::toggleRXOutput()
{
    if (m_row.rxAntenna == RxAntenna::None || !m_hasRxOutput)
        return;
    const bool direct = m_row.rxAntenna == RxAntenna::Direct;
    if (m_extRxOutputOn)
        send(direct ? QStringLiteral("AN00990;") : QStringLiteral("EX08500001;AN990;"));
    else
        send(direct ? QStringLiteral("AN00991;") : QStringLiteral("EX08500001;AN991;"));
    // Flipped at once, without waiting for the radio. Where the row reads the AN reply, that reply
    // later sets the true state; elsewhere this flag is the only record.
    m_extRxOutputOn = !m_extRxOutputOn;
}

void KenwoodGeneric::toggleRXInput()
{
    if (m_row.rxAntenna == RxAntenna::None)
        return;
    send(m_extRxInputOn ? QStringLiteral("AN909;") : QStringLiteral("AN919;"));
    m_extRxInputOn = !m_extRxInputOn;
}

// The index always points into kFilterWidths, also for models that take the index itself: index 8
// is sent as SL008; there, and as a four-digit width on the others.
void KenwoodGeneric::p_sendFilter()
{
    if (m_row.filterByIndex)
        send(QStringLiteral("SL0%1;").arg(padded(m_rxFilterIndex, 2)));
    else
        send(QStringLiteral("FW%1;").arg(padded(kFilterWidths[size_t(m_rxFilterIndex)], 4)));
}

void KenwoodGeneric::narrowRXFilter()
{
    // The bounds keep the index inside kFilterWidths, which p_sendFilter reads without a check. At
    // either end nothing is sent.
    if (m_rxFilterIndex <= 0)
        return;
    --m_rxFilterIndex;
    p_sendFilter();
}

void KenwoodGeneric::widenRXFilter()
{
    if (m_rxFilterIndex >= int(kFilterWidths.size()) - 1)
        return;
    ++m_rxFilterIndex;
    p_sendFilter();
}

// ---- voice recorder ----

bool KenwoodGeneric::playDVRMessage(int n)
{
    // A refused message posts the end of playback too, so a listener waiting for that end is not
    // left waiting.
    const auto refuse = [this] {
        p_post(RadioController::kDidEndDVRPlay);
        return false;
    };
    switch (m_row.recorder) {
    case Recorder::None: return refuse();
    case Recorder::Numbered:
        // 2 means the voice unit is present and 1 that the radio reported none. While a recording
        // runs or is being stored, playback is refused.
        if (m_foundDVR != 2 || m_isRecording || m_isWriting)
            return refuse();
        if (n < 1 || n > 6)
            return refuse();
        m_playChannel = n;
        send(QStringLiteral("PB01;PB1") + QString::number(n) + QStringLiteral("5;"));
        m_isPlaying = true;
        return true;
    case Recorder::Timed: {
        // Messages 1, 3 and 4 are sent as PB1, PB2 and PB3. Any other number, 2 included, is
        // refused.
        const int code = n == 1 ? 1 : n == 3 ? 2 : n == 4 ? 3 : 0;
        if (code == 0)
            return refuse();
        send(QStringLiteral("PB%1;").arg(code));
        p_startTimedPlay();
        return true;
    }
    case Recorder::Keyed:
    case Recorder::KeyedWithMenu: break;
    }
    if (m_foundDVR != 2 || m_isRecording || m_isWriting)
        return refuse();
    // Messages 6 and 7 stand for channels 3 and 4 on this model, and the range check after it
    // works on the translated number.
    if (m_row.recorder == Recorder::KeyedWithMenu)
        n = n == 6 ? 3 : n == 7 ? 4 : n;
    if (n < 1 || n > 4)
        return refuse();
    m_playChannel = n;
    send(QStringLiteral("TX;"));
    send(QStringLiteral("PB%1;").arg(n));
    // Set on sending, not on a reply. The replies about playback are acted on only while this flag
    // is set.
    m_isPlaying = true;
    return true;
}

// The TS-950SDX says nothing when a message ends: the end is its return to receive, or the
// time limit at the latest.
void KenwoodGeneric::p_startTimedPlay()
{
    m_timedPlayPending = true;
    // The radio may still report receive just after the command, so its return to receive counts
    // only once transmit has been seen.
    m_timedPlaySawTransmit = false;
    const double limit = UserDefaults::standard().doubleValue(voiceMessageLimitKey());
    // A stored limit of zero or less falls back to 30 seconds, so the wait always ends.
    m_timedPlayLimit->start(limit > 0 ? limit : 30.0, false);
}

void KenwoodGeneric::p_endTimedPlay()
{
    // Both the timer and the IF reply can lead here. The pending flag makes sure that the end is
    // posted once.
    if (!m_timedPlayPending)
        return;
    m_timedPlayPending = false;
    m_timedPlayLimit->stop();
    p_post(RadioController::kDidEndDVRPlay);
}

void KenwoodGeneric::recordDVRMessage(int n)
{
    if (m_foundDVR != 2 || m_row.recorder == Recorder::Numbered || m_isRecording || m_isWriting || m_isPlaying)
        return;
    // A number outside 1 to 4 keeps the channel chosen before, and the next check gives up if
    // there is none.
    if (n >= 1 && n <= 4)
        m_recordingChannel = n;
    if (m_recordingChannel < 1 || m_recordingChannel > 4)
        return;
    const QString ch = QString::number(m_recordingChannel);
    send(QStringLiteral("LM") + ch + QStringLiteral("1;LM") + ch + QStringLiteral("2;"));
    m_isRecording = true;
}

void KenwoodGeneric::stopTransmitting()
{
    const qint64 now = p_nowMs();
    // A second call within the same millisecond is ignored. A negative m_lastStopMs means that no
    // stop was made yet.
    if (m_lastStopMs >= 0 && now - m_lastStopMs < 1)
        return;
    m_lastStopMs = now;
    // Always: a radio without a voice unit is stopped too.
    send(QStringLiteral("RX;"));
    // Unlike p_endTimedPlay, this posts no end of playback, because the stop was asked for.
    if (m_timedPlayPending) {
        m_timedPlayPending = false;
        m_timedPlayLimit->stop();
    }
    if (m_foundDVR != 2)
        return;
    if (m_isPlaying) {
        if (m_row.recorder == Recorder::Numbered) {
            if (m_playChannel >= 1 && m_playChannel <= 6)
                send(QStringLiteral("PB1") + QString::number(m_playChannel) + QStringLiteral("0;"));
        } else {
            send(QStringLiteral("PB0;"));
        }
        m_isPlaying = false;
    }
    if (m_isRecording) {
        if (m_recordingChannel >= 1 && m_recordingChannel <= 6)
            send(QStringLiteral("LM") + QString::number(m_recordingChannel) + QStringLiteral("0;"));
        m_recordingChannel = 0;
        m_isRecording = false;
        // The message counts as being stored until an ME reply of 0 arrives, and until then
        // neither playback nor recording can start.
        m_isWriting = true;
    }
    // The menu number depends on the radio variant found from the ID reply: 062 with a receive
    // antenna output, 056 without.
    if (m_row.recorder == Recorder::KeyedWithMenu)
        send(m_hasRxOutput ? QStringLiteral("EX06200000;") : QStringLiteral("EX05600000;"));
}

// ---- two radios and the injector ----

void KenwoodGeneric::p_operatingModeChanged()
{
    // The mode is stored even without an injector, because the _IJY reply uses it later to set the
    // injector up.
    m_operatingMode = int(UserDefaults::standard().integer(QStringLiteral("RadioConfiguration")));
    if (!m_injectorInserted)
        return;
    if (m_operatingMode != 0) {
        ReportOnChange::subReceiverGone(*this);
        send(QStringLiteral("_1R;"));
    } else {
        send(QStringLiteral("_2R;"));
    }
    opModeDidChange();
}

void KenwoodGeneric::opModeDidChange()
{
    if (m_injectorInserted)
        ReportOnChange::restate(*this);
}

void KenwoodGeneric::transmitFocusDidChange(int f)
{
    if (!m_injectorInserted || m_operatingMode == 0 || f == m_transmitFocus)
        return;
    // Held like a frequency change. m_transmitFocus keeps its old value, so the replayed call is
    // not mistaken for a repeat.
    if (isTransmitting()) {
        m_heldFocus = true;
        m_newTransmitFocus = f;
        return;
    }
    // Receive moves to the other VFO, and if that one was transmitting, transmit moves to the VFO
    // just left. With receive on A and transmit on B this sends FR1; and FT0;. The VFO fields
    // follow with the radio's replies.
    if (m_rxVfo == 1) {
        send(QStringLiteral("FR1;"));
        if (m_txVfo == 2)
            send(QStringLiteral("FT0;"));
    } else if (m_rxVfo == 2) {
        send(QStringLiteral("FR0;"));
        if (m_txVfo == 1)
            send(QStringLiteral("FT1;"));
    }
    m_transmitFocus = f;
    send(f == 1 ? QStringLiteral("_1;") : QStringLiteral("_0;"));
}

void KenwoodGeneric::subModeDidChange(int subMode)
{
    // Remembered so that the _IJY reply can give the same state to an injector that answers later.
    m_subMode = subMode;
    if (subMode == 0) {
        send(QStringLiteral("_0;"));
        send(QStringLiteral("QR10;SV;QR10;QD;"));
    } else if (subMode == 1) {
        send(QStringLiteral("_1;"));
        send(QStringLiteral("QI;"));
    }
}

void KenwoodGeneric::swapRadioIsAboutToBeDone()
{
    send(QStringLiteral("QR10;QD;"));
}

void KenwoodGeneric::p_replayHeldRequests()
{
    // The flag is cleared before the call, since the call may hold the request again if this radio
    // is still transmitting. The focus goes first, ahead of any frequency change.
    if (m_heldFocus) {
        m_heldFocus = false;
        transmitFocusDidChange(m_newTransmitFocus);
    }
    if (m_heldFrequency) {
        m_heldFrequency = false;
        changeReceiveFrequency(m_newRx, m_newTx, m_newMode);
    }
}

// What the driver can do changed (voice unit, receive-antenna output, injector): the hub's
// menus and the radio window ask again.
void KenwoodGeneric::p_hubRereadsFlags()
{
    // Only the driver that the hub really holds in this slot may refresh the menus. Without a hub
    // nothing happens.
    if (auto* hub = dynamic_cast<RadioController*>(radioDelegate()); hub && hub->radio(int(whichRadio())) == this)
        hub->enableRadioMenuItems(int(whichRadio()));
}

bool KenwoodGeneric::p_engineDueOnThisRadio() const
{
    auto* hub = dynamic_cast<RadioController*>(radioDelegate());
    RadioMessageEngine* engine = hub ? hub->links().messages : nullptr;
    if (!engine || !engine->hasDelayedMessage())
        return false;
    const int which = engine->delayedMessageRadio();
    return which == whichRadio() && (which == 0 || which == 1);
}

// ---- replies ----

void KenwoodGeneric::handleReply(const QByteArray& reply)
{
    // Replies are only collected here, without their semicolon, so the lengths tested later do not
    // count it. p_endOfRead handles them together, which lets replies that depend on one another
    // be judged as a set.
    QByteArray piece = reply;
    if (piece.endsWith(';'))
        piece.chop(1);
    m_pieces.append(piece);
}

void KenwoodGeneric::p_endOfRead(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        qCInfo(lcRadioBase, "zero-length data in KenwoodGeneric serialPort:didReceiveData:");
        return;
    }
    if (m_row.following == Following::AutoInformation)
        p_processResponseFor590();
    else
        p_processResponse();
}

void KenwoodGeneric::p_setMode(quint64 mode)
{
    ReportOnChange::mode(*this, mode);
}

void KenwoodGeneric::p_reportMain(quint64 hz, bool announce)
{
    // Zero means unknown and is never reported, so a missing value does not erase the last good
    // one.
    if (hz != 0)
        ReportOnChange::mainReceive(*this, hz, m_lastMain, announce);
}

void KenwoodGeneric::p_reportSub(quint64 hz, bool announce)
{
    if (hz != 0)
        ReportOnChange::subReceive(*this, hz, m_lastSub, announce);
}

void KenwoodGeneric::p_reportTransmit(quint64 hz, bool announce)
{
    if (hz == 0)
        return;
    // The old band must be taken before the report, which is handed m_lastTransmit to work with.
    const int oldBand = RadioBands::bandForFrequency(m_lastTransmit);
    if (!ReportOnChange::transmit(*this, hz, m_lastTransmit, announce))
        return;
    const int newBand = RadioBands::bandForFrequency(hz);
    // The band-change commands of the two-radio switching.
    if (m_row.following == Following::AutoInformation) {
        // A band of 0 on either side sends nothing, so a frequency without a known band does not
        // set off the switching.
        if (oldBand != 0 && newBand != 0 && oldBand != newBand) {
            send(QStringLiteral("QR10;QD;"));
            if (m_injectorInserted && m_operatingMode != 0)
                send(QStringLiteral("VV;"));
        }
    }
}

// The polled models and the TS-950SDX.
void KenwoodGeneric::p_processResponse()
{
    // The list is taken out whole, so it is empty again before any reply is acted on.
    const QList<QByteArray> pieces = std::exchange(m_pieces, {});
    bool gotIf = false;
    bool transmitting = false;
    for (const QByteArray& piece : pieces)
        p_polledPiece(piece, &gotIf, &transmitting);
    // Each read asks for the state again while a message runs, and the answer brings the next
    // read. The loop ends when a reply clears the flag.
    if (m_isPlaying)
        send(QStringLiteral("PB;"));
    else if (m_isRecording)
        send(QStringLiteral("LM;"));
    // Without an IF reply the VFO values are only stored and wait for the next read that has one.
    if (!gotIf)
        return;
    if (m_timedPlayPending) {
        if (transmitting)
            m_timedPlaySawTransmit = true;
        else if (m_timedPlaySawTransmit)
            p_endTimedPlay();
    }
    const qint64 s = qint64(m_shownFrequency);
    const qint64 a = qint64(m_vfoA), b = qint64(m_vfoB);
    // The last known values are the starting point, so a shown frequency that fits neither VFO,
    // for instance while tuning, changes none of them here.
    qint64 tx = qint64(transmitFrequency()), main = qint64(mainReceiveFrequency()), sub = qint64(subReceiveFrequency());
    if (!transmitting) {
        // With A 14025000, B 14030000, a RIT offset of 100 and split on, a shown 14025100 matches
        // A: main is 14025100, transmit 14030000 and sub 14030100.
        if (s == a + m_roffset) {
            tx = (m_splitOn ? b : a) + m_xoffset;
            main = a + m_roffset;
            sub = b + m_roffset;
        } else if (s == b + m_roffset) {
            tx = (m_splitOn ? a : b) + m_xoffset;
            main = b + m_roffset;
            sub = a + m_roffset;
        }
    } else {
        // While transmitting the display shows the transmit frequency, so the match uses the XIT
        // offset. In split the receiver is then on the other VFO.
        tx = s;
        if (s == a + m_xoffset) {
            main = (m_splitOn ? b : a) + m_roffset;
            sub = (m_splitOn ? a : b) + m_roffset;
        } else if (s == b + m_xoffset) {
            main = (m_splitOn ? a : b) + m_roffset;
            sub = (m_splitOn ? b : a) + m_roffset;
        }
    }
    if (m_row.subReceiver == SubReceiver::ThirdVfo)
        sub = qint64(m_vfoC);
    p_reportMain(main > 0 ? quint64(main) : 0, true);
    p_reportSub(sub > 0 ? quint64(sub) : 0, true);
    p_reportTransmit(tx > 0 ? quint64(tx) : 0, true);
}

void KenwoodGeneric::p_polledPiece(QByteArrayView p, bool* gotIf, bool* transmitting)
{
    quint64 v = 0;
    if (p.startsWith("PC") && p.size() == 5) {
        if (readDigits(p.sliced(2, 3), &v))
            setTransmitPower(QVariant(qint64(v)));
        return;
    }
    if ((p.startsWith("FA") || p.startsWith("FB") || p.startsWith("FC")) && p.size() == 13) {
        // A malformed or zero frequency keeps the previous value.
        if (!readDigits(p.sliced(2, 11), &v) || v == 0)
            return;
        (p[1] == 'A' ? m_vfoA : p[1] == 'B' ? m_vfoB : m_vfoC) = v;
        return;
    }
    if (p.startsWith("IF") && p.size() == 37) {
        qint64 offset = 0;
        // All the numbers are read before anything is stored, so a damaged reply leaves the state
        // as it was.
        if (!readDigits(p.sliced(2, 11), &v) || v == 0 || !readSigned(p.sliced(18, 5), &offset))
            return;
        p_setMode(mapModeCode(p[29]));
        m_shownFrequency = v;
        m_ritOn = flagOn(p[23]);
        m_xitOn = flagOn(p[24]);
        m_splitOn = flagOn(p[32]);
        *transmitting = p[28] != '0';
        // The radio gives one offset for both switches. It counts for receive only with RIT on and
        // for transmit only with XIT on.
        m_xoffset = m_xitOn ? offset : 0;
        m_roffset = m_ritOn ? offset : 0;
        *gotIf = true;
        return;
    }
    if (m_row.logsErrorReplies) {
        if (p.startsWith("?") || p.startsWith("E") || p.startsWith("O"))
            warnOncePerConnection(QString::asprintf("%s radio responded with error %s",
                                                    "-[KenwoodGeneric processResponse]",
                                                    qUtf8Printable(printable(p))));
        // Rows that log errors stop here, so the recorder replies below are not read for them;
        // their playback is timed instead.
        return;
    }
    if (p.startsWith("LM") && p.size() == 7 && m_isRecording) {
        // A count of zero means that the recording ended by itself, without a stop from the
        // program.
        if (readDigits(p.sliced(2, 5), &v) && v == 0) {
            m_recordingChannel = 0;
            m_isRecording = false;
        }
    } else if (p.startsWith("ME") && p.size() == 5 && m_isWriting) {
        // 5 means still busy, so the question is repeated; 0 means that storing is done.
        if (p[2] == '5')
            send(QStringLiteral("ME;"));
        else if (p[2] == '0')
            m_isWriting = false;
    } else if (p.startsWith("PB") && p.size() == 6 && m_isPlaying) {
        if (p[2] == '0')
            p_endPlayback();
    }
}

void KenwoodGeneric::p_endPlayback()
{
    // Cleared before the post, so listeners find the driver no longer playing.
    m_isPlaying = false;
    p_post(RadioController::kDidEndDVRPlay);
    send(QStringLiteral("RX;"));
}

// The auto-information models.
void KenwoodGeneric::p_processResponseFor590()
{
    // The two flags collect which VFOs this read touched, and p_afterAutoPieces recomputes only
    // what depends on them.
    const QList<QByteArray> pieces = std::exchange(m_pieces, {});
    bool reportedA = false, reportedB = false;
    for (const QByteArray& piece : pieces)
        p_autoPiece(piece, &reportedA, &reportedB);
    p_afterAutoPieces(reportedA, reportedB);
}

void KenwoodGeneric::p_autoPiece(QByteArrayView p, bool* reportedA, bool* reportedB)
{
    quint64 v = 0;
    const qsizetype n = p.size();
    const auto splitTest = [this] {
        if (m_rxVfo != 0 && m_txVfo != 0 && m_rxVfo != m_txVfo)
            m_splitOn = true;
    };
    // Uses the switches as last reported by RT and XT, which is why a change of either asks for a
    // fresh IF reply.
    const auto readOffset = [this](qint64 offset) {
        m_xoffset = m_xitOn ? offset : 0;
        m_roffset = m_ritOn ? offset : 0;
    };
    if (p.startsWith("PC")) {
        if (n == 5 && readDigits(p.sliced(2, 3), &v)) {
            m_reported.insert("PC;");
            setTransmitPower(QVariant(qint64(v)));
        }
    } else if (p == QByteArrayView("RX")) {
        p_receiveReport();
    } else if (p.startsWith("TX")) {
        if (n == 3)
            setIsTransmitting(true);
    } else if (p.startsWith("FR") || p.startsWith("FT")) {
        if (n != 3 || p[2] < '0' || p[2] > '2')
            return;
        const bool rx = p[1] == 'R';
        m_reported.insert(rx ? QByteArray("FR;") : QByteArray("FT;"));
        int& vfo = rx ? m_rxVfo : m_txVfo;
        // 2 names neither VFO. The field becomes unknown, and the radio is told to go to VFO A,
        // whose report will fill it again.
        if (p[2] == '2') {
            vfo = 0;
            send(rx ? QStringLiteral("FR0;") : QStringLiteral("FT0;"));
        } else {
            // The radio counts its VFOs from 0 and these fields from 1, since 0 means unknown
            // here.
            vfo = p[2] == '1' ? 2 : 1;
        }
        splitTest();
    } else if (p.startsWith("TB")) {
        // On the models with this reply A always receives, and only the transmit VFO depends on
        // the flag.
        m_rxVfo = 1;
        if (n == 3) {
            m_reported.insert("TB;");
            m_splitOn = flagOn(p[2]);
            m_txVfo = m_splitOn ? 2 : 1;
        }
    } else if (p.startsWith("RT") || p.startsWith("XT")) {
        if (n != 3)
            return;
        const bool rit = p[0] == 'R';
        m_reported.insert(rit ? QByteArray("RT;") : QByteArray("XT;"));
        bool& on = rit ? m_ritOn : m_xitOn;
        bool& last = rit ? m_lastRitOn : m_lastXitOn;
        last = on;
        on = flagOn(p[2]);
        // The offset applies only while its switch is on, so a change makes the stored offsets out
        // of date. A repeated reply with the same state asks nothing.
        if (on != last)
            send(QStringLiteral("IF;"));
    } else if (p.startsWith("FA") || p.startsWith("FB")) {
        if (n != 13 || !readDigits(p.sliced(2, 11), &v) || v == 0)
            return;
        if (p[1] == 'A') {
            m_reported.insert("FA;");
            m_vfoA = v;
            *reportedA = true;
        } else {
            m_reported.insert("FB;");
            m_vfoB = v;
            *reportedB = true;
        }
    } else if (p.startsWith("XI")) {
        if (n != 17)
            return;
        m_reported.insert("XI;");
        p_setMode(mapModeCode(p[13]));
        // The filter width is requested on each mode report in CW, to bring the index back in line
        // with the radio.
        if (p_inCW())
            send(QStringLiteral("FW;"));
    } else if (p.startsWith("OM0")) {
        if (n != 4)
            return;
        m_reported.insert("OM0;");
        p_setMode(mapModeCode(p[3]));
        if (p_inCW())
            send(QStringLiteral("SL0;"));
    } else if (p.startsWith("IF")) {
        qint64 offset = 0;
        // Only the offset is used; frequency, mode and split come from replies of their own. Both
        // VFOs are then marked as reported, so that a new offset reaches the reported frequencies.
        if (n != 37 || !readSigned(p.sliced(18, 5), &offset))
            return;
        m_reported.insert("IF;");
        readOffset(offset);
        *reportedA = *reportedB = true;
    } else if (p.startsWith("RF")) {
        if (n != 7 || !readDigits(p.sliced(3, 4), &v))
            return;
        m_reported.insert("RF;");
        // The digit after RF is the sign: RF10250 is -250 and RF00250 is 250.
        readOffset(flagOn(p[2]) ? -qint64(v) : qint64(v));
        *reportedA = *reportedB = true;
    } else if (p.startsWith("FS")) {
        if (m_row.fineReplyLength == 0 || n != m_row.fineReplyLength)
            return;
        // The flag is the last character in both reply lengths.
        m_fineOn = flagOn(p[n - 1]);
        m_reported.insert("FS;");
    } else if (p.startsWith("VR")) {
        if (n != 3)
            return;
        const int found = flagOn(p[2]) ? 2 : 1;
        // The hub is told only when the answer changes, not on each repeated reply.
        if (found != m_foundDVR) {
            m_foundDVR = found;
            setHasDVR(m_foundDVR != 1);
            p_hubRereadsFlags();
        }
    } else if (p.startsWith("LM")) {
        if (n == 7 && m_isRecording && readDigits(p.sliced(2, 5), &v) && v == 0) {
            m_recordingChannel = 0;
            m_isRecording = false;
            send(m_hasRxOutput ? QStringLiteral("EX06200000;") : QStringLiteral("EX05600000;"));
        }
    } else if (p.startsWith("ME")) {
        if (n == 5 && m_isWriting) {
            if (p[2] == '5')
                send(QStringLiteral("ME;"));
            else if (p[2] == '0')
                m_isWriting = false;
        }
    } else if (p.startsWith("PB")) {
        if (n == 6 && p[2] == '0' && m_isPlaying) {
            p_endPlayback();
        } else if (n == 8 && p[2] == '1' && p[4] == '0' && p[3] >= '0' && p[3] <= '9') {
            // The longer form names the channel that ended, for example PB130 at the start for
            // message 3.
            m_playChannel = p[3] - '0';
            if (m_isPlaying)
                p_endPlayback();
        }
    } else if (p.startsWith("AN")) {
        if (m_row.readsAntennaReply && n == 5) {
            m_reported.insert("AN;");
            m_extRxInputOn = flagOn(p[3]);
            m_extRxOutputOn = flagOn(p[4]);
        }
    } else if (p.startsWith("SL0")) {
        // An index beyond the table is ignored, because p_sendFilter uses it unchecked.
        if (n == 5 && readDigits(p.sliced(3, 2), &v) && v < kFilterWidths.size())
            m_rxFilterIndex = int(v);
    } else if (p.startsWith("FW")) {
        if (n != 6 || !readDigits(p.sliced(2, 4), &v))
            return;
        const auto at = std::find(kFilterWidths.begin(), kFilterWidths.end(), int(v));
        if (at != kFilterWidths.end()) {
            m_rxFilterIndex = int(at - kFilterWidths.begin());
        } else if (p_inCW()) {
            // A CW width that is not in the table has no index to step from, so the radio is put
            // on 500, which is index 8.
            send(QStringLiteral("FW0500;"));
            m_rxFilterIndex = 8;
        }
    } else if (p.startsWith("ID")) {
        if (n != 5 || !readDigits(p.sliced(2, 3), &v))
            return;
        m_reported.insert("ID;");
        // These two ID numbers mark the variants with a receive antenna output. Once found, the
        // flag is not taken back here.
        if ((v == 22 || v == 23) && !m_hasRxOutput) {
            m_hasRxOutput = true;
            p_hubRereadsFlags();
        }
    } else if (p == QByteArrayView("_IMIJ")) {
        send(QStringLiteral("_IJ;"));
    } else if (p == QByteArrayView("_IJY")) {
        // The injector is given the operating mode and then its current selection: the transmit
        // focus with two radios, the sub mode otherwise. This happens on each answer, while the
        // part below runs only the first time.
        int v2 = 0;
        if (m_operatingMode != 0) {
            send(QStringLiteral("_1R;"));
            v2 = m_transmitFocus;
        } else {
            send(QStringLiteral("_2R;"));
            v2 = m_subMode;
        }
        if (v2 == 0)
            send(QStringLiteral("_0;"));
        else if (v2 == 1)
            send(QStringLiteral("_1;"));
        if (!m_injectorInserted) {
            m_injectorInserted = true;
            if (m_row.subReceiver == SubReceiver::SecondVfoWithInjector)
                setHasSubReceiver(true);
            p_hubRereadsFlags();
        }
    }
}

void KenwoodGeneric::p_receiveReport()
{
    // Must be read before the transmit flag is cleared, since it is meant for a real change from
    // transmit to receive. A repeated RX posts only the second notification.
    const bool due = isTransmitting() && p_engineDueOnThisRadio();
    setIsTransmitting(false);
    if (due)
        p_post(kReceivingNotification);
    p_post(kGotRXFrom590);
}

void KenwoodGeneric::p_afterAutoPieces(bool reportedA, bool reportedB)
{
    // In two-radio operation the radio in any slot but the first still records its main and
    // transmit frequencies but does not announce them.
    const bool quietHere = m_operatingMode != 0 && whichRadio() != 0;
    qint64 tx = 0, main = 0;
    // A frequency is recomputed only if its VFO is known and was reported in this read. With
    // receive on A and transmit on B, an FB reply alone updates the transmit frequency and leaves
    // main alone.
    if (m_txVfo == 2 && m_vfoB != 0 && reportedB)
        tx = qint64(m_vfoB) + m_xoffset;
    else if (m_txVfo == 1 && m_vfoA != 0 && reportedA)
        tx = qint64(m_vfoA) + m_xoffset;
    if (m_rxVfo == 2 && m_vfoB != 0 && reportedB)
        main = qint64(m_vfoB) + m_roffset;
    else if (m_rxVfo == 1 && m_vfoA != 0 && reportedA)
        main = qint64(m_vfoA) + m_roffset;
    if (main > 0)
        p_reportMain(quint64(main), !quietHere);
    if (m_row.subReceiver == SubReceiver::VfoA) {
        const qint64 sub = qint64(m_vfoA) + m_roffset;
        if (m_vfoA != 0 && sub > 0)
            p_reportSub(quint64(sub), true);
    } else if (m_row.subReceiver == SubReceiver::SecondVfoWithInjector && m_injectorInserted && m_operatingMode != 0) {
        // The sub receiver is the VFO that the main one is not using, without the RIT offset. An
        // unknown receive VFO gives 0 and no report.
        const quint64 sub = m_rxVfo == 1 ? m_vfoB : m_rxVfo == 2 ? m_vfoA : 0;
        if (sub != 0)
            p_reportSub(sub, whichRadio() == 0);
    }
    if (tx > 0)
        p_reportTransmit(quint64(tx), !quietHere);

    // Whatever has not been reported yet is asked for again after each read, so a request that the
    // radio missed at opening is made good later.
    for (const QByteArray& ask : m_row.asks)
        if (!m_reported.contains(ask))
            send(QString::fromLatin1(ask));
}

QL_REGISTER_RADIO_FAMILY(KenwoodGeneric)
{
    RadioTypes::Family family;
    family.name = KenwoodGeneric::familyName();
    // The driver finds its own row by the model's name, so the names in rows() must match those in
    // the table.
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new KenwoodGeneric(model, slot);
    };
    family.rows = KenwoodGeneric::rows();
    return family;
}
