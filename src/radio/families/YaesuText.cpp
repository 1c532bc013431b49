// The Yaesu text CAT transceivers (FT-450 … FTdx101MP): one driver over the model rows, one
// family per driver class so each type keeps its own family name in the type table.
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
#include <utility>

namespace {

using TextReplyFields::printable;
using TextReplyFields::readDigits;
using TextReplyFields::readSigned;
using Kind = YaesuTextRadio::Kind;

bool preferUpperCw()
{
    return UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband"));
}

bool eightDigits(Kind k)
{
    return YaesuTextRadio::frequencyDigits(k) == 8;
}

// Band number to band-select code, the ten HF and 6 m bands most models share.
const QList<std::pair<int, int>>& tenBands()
{
    static const QList<std::pair<int, int>> b{{160, 0}, {80, 1}, {40, 3}, {30, 4}, {20, 5},
                                              {17, 6},  {15, 7}, {12, 8}, {10, 9}, {6, 10}};
    return b;
}

QList<std::pair<int, int>> bandTable(Kind k)
{
    switch (k) {
    case Kind::FT2000:
    case Kind::FT450:
    case Kind::FT1200:
        return {{160, 0}, {80, 1}, {40, 3}, {20, 5}, {15, 7}, {10, 9}, {6, 10}};
    case Kind::FT891:
    case Kind::FT950:
    case Kind::FTDX5000:
        return tenBands();
    case Kind::FT991: {
        QList<std::pair<int, int>> b = tenBands();
        b.append({2, 15});
        b.append({70, 16});
        return b;
    }
    case Kind::FTDX101: {
        QList<std::pair<int, int>> b = tenBands();
        b.append({4, 17});
        return b;
    }
    case Kind::FT710:
        break;
    }
    return {};
}

bool hasRecorderFlag(Kind k)
{
    return k == Kind::FT2000 || k == Kind::FT450 || k == Kind::FT950 || k == Kind::FT1200 || k == Kind::FTDX101;
}

} // namespace

// ---- the end of a voice message ----

YaesuVoiceEnd::YaesuVoiceEnd(std::function<void()> post, bool hasFlag) : m_post(std::move(post)), m_hasFlag(hasFlag) {}

YaesuVoiceEnd::~YaesuVoiceEnd() = default;

void YaesuVoiceEnd::registerDefault()
{
    UserDefaults& d = UserDefaults::standard();
    if (!d.registeredValue(limitKey()).isValid())
        d.registerDefaults({{limitKey(), defaultLimitSeconds()}});
}

void YaesuVoiceEnd::playStarted(bool playingAtOnce)
{
    // A new message replaces one still pending: that one ends here, so neither is lost.
    if (m_pending)
        p_end();
    m_pending = true;
    m_seenPlaying = playingAtOnce;
    if (playingAtOnce)
        m_playing = true;
    m_quietAnswers = 0;
    double limit = UserDefaults::standard().doubleValue(limitKey());
    if (!(limit > 0))
        limit = defaultLimitSeconds();
    if (!m_limit) {
        m_limit = Clock::shared().createTimer();
        m_limit->setCallback([this] {
            // With the flag, a message the radio shows playing ends at its falling edge only.
            if (m_pending && !(m_hasFlag && m_seenPlaying && m_playing))
                p_end();
        });
    }
    m_limit->start(limit, false);
}

void YaesuVoiceEnd::flagAnswered(bool playing)
{
    const bool was = m_playing;
    m_playing = playing;
    if (playing) {
        m_seenPlaying = true;
        return;
    }
    if (was) {
        // The falling edge: also for a message started at the radio's own panel.
        if (m_pending)
            p_end();
        else if (m_post)
            m_post();
        return;
    }
    if (m_pending && !m_seenPlaying && ++m_quietAnswers >= 2)
        p_end(); // never seen playing in two answers: it was shorter than one cycle, or refused
}

void YaesuVoiceEnd::stopped()
{
    if (m_pending)
        p_end();
}

void YaesuVoiceEnd::p_end()
{
    m_pending = false;
    m_seenPlaying = false;
    m_quietAnswers = 0;
    if (m_limit)
        m_limit->stop();
    if (m_post)
        m_post();
}

// ---- rows ----

QString YaesuTextRadio::familyName(Kind k)
{
    switch (k) {
    case Kind::FT2000: return QStringLiteral("YaesuFT2000");
    case Kind::FT450: return QStringLiteral("YaesuFT450");
    case Kind::FT710: return QStringLiteral("Yaesu710");
    case Kind::FT891: return QStringLiteral("YaesuFT891");
    case Kind::FT950: return QStringLiteral("YaesuFT950");
    case Kind::FT991: return QStringLiteral("YaesuFT991");
    case Kind::FT1200: return QStringLiteral("YaesuFT1200");
    case Kind::FTDX5000: return QStringLiteral("YaesuFTDX5000");
    case Kind::FTDX101: return QStringLiteral("YaesuFTDX101MP");
    }
    return {};
}

YaesuTextRadio::Scheme YaesuTextRadio::scheme(Kind k)
{
    switch (k) {
    case Kind::FT1200:
    case Kind::FTDX101: return Scheme::PerAnswer;
    case Kind::FT950:
    case Kind::FTDX5000: return Scheme::OnePerBuffer;
    default: return Scheme::PerRead;
    }
}

int YaesuTextRadio::frequencyDigits(Kind k)
{
    switch (k) {
    case Kind::FT710:
    case Kind::FT891:
    case Kind::FT991:
    case Kind::FTDX101: return 9;
    default: return 8;
    }
}

QList<RadioModel> YaesuTextRadio::rows(Kind k)
{
    struct Row {
        const char* name;
        int place;
    };
    QList<Row> names;
    switch (k) {
    case Kind::FT2000: names = {{"FT-2000", 150}}; break;
    case Kind::FT450: names = {{"FT-450", 20}}; break;
    case Kind::FT710: names = {{"FT-710", 30}}; break;
    case Kind::FT891: names = {{"FT-891", 80}}; break;
    case Kind::FT950: names = {{"FT-950", 100}}; break;
    case Kind::FT991: names = {{"FT-991", 110}}; break;
    case Kind::FT1200: names = {{"FTdx-1200", 140}}; break;
    case Kind::FTDX5000: names = {{"FTdx-5000", 210}}; break;
    case Kind::FTDX101: names = {{"FTdx10", 160}, {"FTdx101D", 170}, {"FTdx101MP", 180}}; break;
    }

    RadioModel m;
    m.maker = QStringLiteral("Yaesu");
    m.family = familyName(k);
    m.line.baudRate = 38400;
    m.line.dataBits = 8;
    m.line.parity = 0;
    m.line.stopBits = 1;
    m.line.rts = true;
    m.line.dtr = true;
    m.pollInterval = 0.2;
    m.pollCommands = {"FA;", "FB;", "IF;", "FT;", "RI4;"};
    m.framing = FrameRule::semicolon();
    m.flags.hasDVR = true;
    switch (k) {
    case Kind::FT710:
        m.pollCommands = {"FA;", "FB;", "IF;", "FT;"};
        m.flags.hasDVR = false;
        break;
    case Kind::FT891:
        m.pollInterval = 0.1;
        m.pollCommands = {"IF;", "OI;"};
        break;
    case Kind::FT950: m.line.baudRate = 19200; break;
    case Kind::FT991:
        m.line.baudRate = 4800;
        m.pollCommands = {"FA;", "FB;", "IF;", "FT;"};
        break;
    case Kind::FTDX5000:
        m.line.baudRate = 19200;
        m.line.stopBits = 2;
        m.pollCommands = {"FA;", "FB;", "IF;", "FT;"};
        break;
    case Kind::FTDX101:
        m.pollCommands = {"FA;", "FB;", "IF;", "ST;", "RI4;", "AN0;", "AN1;"};
        m.flags.hasSubReceiver = true;
        break;
    default: break;
    }

    using O = RadioOp;
    const auto is = [k](std::initializer_list<Kind> kinds) {
        for (Kind x : kinds)
            if (x == k)
                return true;
        return false;
    };
    QSet<RadioOp>& ops = m.ops;
    ops = {O::ChangeModeToCW, O::ChangeModeToSSB};
    if (is({Kind::FT2000, Kind::FT891, Kind::FT991}))
        ops << O::ChangeModeToFM;
    if (is({Kind::FT2000, Kind::FT450, Kind::FT1200, Kind::FTDX5000, Kind::FTDX101}))
        ops << O::ChangeSubReceiverFrequency;
    if (is({Kind::FT2000, Kind::FT450, Kind::FT891, Kind::FT1200, Kind::FTDX101}))
        ops << O::ChangeBand;
    if (k != Kind::FT710) {
        ops << O::HasBand << O::RitXitUp << O::RitXitDown << O::RitXitClear << O::VfoAUp << O::VfoADown
            << O::VfoBUp << O::VfoBDown << O::VfoBToA << O::VfoReverse << O::StopTransmitting
            << O::PlayDVRMessage;
        if (k != Kind::FT450)
            ops << O::RitXitReverse;
    }
    if (is({Kind::FT450, Kind::FT1200, Kind::FTDX101}))
        ops << O::ToggleRIT;
    if (is({Kind::FT1200, Kind::FTDX101}))
        ops << O::ToggleXIT;
    if (is({Kind::FT2000, Kind::FT450, Kind::FT950}))
        ops << O::ToggleSpotTone;
    if (k == Kind::FTDX101)
        ops << O::TransmitMode << O::ReceiveMode << O::ToggleMainRXAntenna << O::ToggleSubRXAntenna;
    if (is({Kind::FT2000, Kind::FT450, Kind::FT1200, Kind::FTDX101}))
        ops << O::RecordDVRMessage;
    for (const auto& [band, code] : bandTable(k))
        m.bands.append(band);

    QList<RadioModel> out;
    for (const Row& r : names) {
        RadioModel row = m;
        row.name = QString::fromLatin1(r.name);
        row.place = r.place;
        out.append(row);
    }
    return out;
}

quint64 YaesuTextRadio::mapModeCode(Kind k, char code)
{
    if (k == Kind::FT2000 || k == Kind::FTDX101) {
        switch (code) {
        case '1': return 1;
        case '2': return 2;
        case '3': return 4;
        case '4': return 8;
        case '5': return k == Kind::FT2000 ? 7 : 9;
        case '6': return 10;
        case '7': return 3;
        case '8': return 5;
        case '9': return 10;
        case 'A': return k == Kind::FT2000 ? 5 : 9;
        case 'B': return k == Kind::FT2000 ? 8 : 9;
        case 'C': return 5;
        default: return 9;
        }
    }
    if (code < '1' || code > '9')
        return 9;
    //                                 1  2  3  4  5  6   7  8  9
    static const quint64 ft991[] = {1, 2, 4, 8, 9, 9, 3, 5, 9};
    static const quint64 ft950[] = {1, 2, 4, 9, 9, 9, 3, 5, 9};
    static const quint64 ft450[] = {1, 2, 4, 8, 9, 10, 3, 5, 10};
    static const quint64 ft5000[] = {1, 2, 4, 9, 9, 5, 3, 5, 5};
    const int i = code - '1';
    switch (k) {
    case Kind::FT710:
    case Kind::FT991: return ft991[i];
    case Kind::FT950:
    case Kind::FT1200: return ft950[i];
    case Kind::FT450:
    case Kind::FT891: return ft450[i];
    case Kind::FTDX5000: return ft5000[i];
    default: return 9;
    }
}

// ---- the driver ----

YaesuTextRadio::YaesuTextRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, Kind kind,
                               QObject* parent)
    : TextRadioBase(model, slot, parent),
      m_kind(kind),
      m_voiceEnd([this] { NotificationCenter::defaultCenter().post(QStringLiteral("RadioDidEndDVRPlay"), this); },
                 hasRecorderFlag(kind))
{
    YaesuVoiceEnd::registerDefault();
    // Heard after the base has cut this read's answers.
    connect(transport(), &ByteTransport::bytesReceived, this, [this](const QByteArray& bytes) { p_endOfRead(bytes); });
    if (scheme(kind) == Scheme::PerAnswer) {
        // These models start every poll with an empty buffer: an answer cut by the tick is lost.
        transport()->setTickHandler([this] {
            framer().reset();
            return false;
        });
    }
}

YaesuTextRadio::~YaesuTextRadio()
{
    if (transport())
        transport()->setTickHandler({});
}

QString YaesuTextRadio::connectionProperties() const
{
    const QString base = TextRadioBase::connectionProperties();
    return m_kind == Kind::FT710 && !isTcp() ? base + QStringLiteral(" (CAT-1)") : base;
}

void YaesuTextRadio::transportDidOpen()
{
    m_head.truncate(0);
    m_bufferLength = 0;
    switch (m_kind) {
    case Kind::FT2000:
    case Kind::FT1200:
    case Kind::FTDX101: p_send(QStringLiteral("FA;")); break;
    case Kind::FT891: p_send(QStringLiteral("AI1;IF;OI;EX0518;CF0;ST;")); break;
    case Kind::FT950: p_send(QStringLiteral("ID;")); break;
    default: break;
    }
}

void YaesuTextRadio::p_send(const QString& text)
{
    if (m_writeTap) {
        m_writeTap(text.toLatin1());
        return;
    }
    sendCommand(text);
}

bool YaesuTextRadio::ritIsOn() const
{
    return m_kind == Kind::FT891 ? m_clarEnabled && m_ritEnabled : m_ritOn;
}

bool YaesuTextRadio::xitIsOn() const
{
    return m_kind == Kind::FT891 ? m_clarEnabled && m_xitEnabled : m_xitOn;
}

// ---- receiving ----

void YaesuTextRadio::handleReply(const QByteArray& reply)
{
    m_readHadAnswer = true;
    QByteArrayView answer(reply);
    if (answer.endsWith(';'))
        answer.chop(1);
    switch (scheme(m_kind)) {
    case Scheme::OnePerBuffer:
        // Only the buffer's beginning is read (27 characters at most) and its length counted.
        if (m_head.size() < kHeadLength)
            m_head.append(QByteArrayView(reply).first(qMin(reply.size(), kHeadLength - m_head.size())));
        m_bufferLength += reply.size();
        return;
    case Scheme::PerAnswer:
        if (!answer.isEmpty())
            p_decode(answer, answer.size());
        p_report();
        return;
    case Scheme::PerRead:
        if (!answer.isEmpty() || m_kind == Kind::FT710 || m_kind == Kind::FT991 || m_kind == Kind::FT891)
            p_decode(answer, answer.size());
        return;
    }
}

void YaesuTextRadio::p_endOfRead(const QByteArray& bytes)
{
    const bool hadAnswer = std::exchange(m_readHadAnswer, false);
    if (bytes.isEmpty())
        return;
    switch (scheme(m_kind)) {
    case Scheme::PerAnswer: return;
    case Scheme::PerRead: p_report(); return;
    case Scheme::OnePerBuffer: break;
    }
    if (!hadAnswer)
        return;
    // The whole buffer is one answer: what followed the first ";" goes with it.
    const qsizetype length = m_bufferLength + framer().buffered();
    framer().reset();
    p_decode(QByteArrayView(m_head), length);
    p_report();
    if (m_kind == Kind::FTDX5000)
        p_chainNext(QByteArrayView(m_head));
    m_head.truncate(0);
    m_bufferLength = 0;
}

void YaesuTextRadio::p_unexpected(QByteArrayView answer)
{
    switch (m_kind) {
    case Kind::FT1200:
    case Kind::FTDX101:
        qCWarning(lcRadioBase, "%s Unexpected or garbled response: %s", "serialPortDidReceiveData",
                  qUtf8Printable(printable(answer)));
        return;
    case Kind::FT710:
    case Kind::FT991:
    case Kind::FT891:
        qCWarning(lcRadioBase, " Unexpected response = %s", qUtf8Printable(printable(answer)));
        return;
    default: return; // these models pass over what they do not know
    }
}

// One answer (without its ";"); `length` is what its length checks measure.
void YaesuTextRadio::p_decode(QByteArrayView a, qsizetype length)
{
    if (m_kind == Kind::FT891) {
        p_decodeFT891(a);
        return;
    }
    const bool eight = eightDigits(m_kind);
    const qsizetype freqLength = eight ? 10 : 11;
    const qsizetype ifLength = eight ? 26 : 27;
    // "= n" for the exact models, "≥ n" for the others.
    const bool exact = m_kind == Kind::FTDX101 || m_kind == Kind::FT2000 || m_kind == Kind::FT1200 ||
                       m_kind == Kind::FT450;
    const bool onePerBuffer = scheme(m_kind) == Scheme::OnePerBuffer;
    const auto fits = [&](qsizetype n) { return exact ? length == n : length >= n; };
    const qsizetype ifMinimum = onePerBuffer ? 21 : ifLength;

    if (a.startsWith("FA") || a.startsWith("FB")) {
        if (fits(freqLength)) {
            quint64 hz = 0;
            if (a.size() >= freqLength && readDigits(a.sliced(2, freqLength - 2), &hz)) {
                (a.startsWith("FA") ? m_vfoA : m_vfoB) = hz;
                return;
            }
        }
        p_unexpected(a);
        return;
    }
    if (a.startsWith("IF")) {
        if (!fits(ifMinimum) || !p_decodeIF(a, m_kind != Kind::FT450))
            p_unexpected(a);
        return;
    }
    const char* splitWord = m_kind == Kind::FTDX101 ? "ST" : "FT";
    if (a.startsWith(splitWord)) {
        if (fits(3) && a.size() >= 3)
            m_splitOn = yaesuFlagOn(a[2]);
        else
            p_unexpected(a);
        return;
    }
    if (a.startsWith("RI4") && hasRecorderFlag(m_kind)) {
        if (fits(4) && a.size() >= 4)
            p_flagAnswer(yaesuFlagOn(a[3]));
        else
            p_unexpected(a);
        return;
    }
    if (m_kind == Kind::FTDX101 && (a.startsWith("AN0") || a.startsWith("AN1")) && a.size() >= 4) {
        (a[2] == '0' ? m_mainAntenna1 : m_subAntenna1) = a[3] == '1';
        return;
    }
    p_unexpected(a);
}

bool YaesuTextRadio::p_decodeIF(QByteArrayView a, bool readXit)
{
    const qsizetype at = eightDigits(m_kind) ? 13 : 14; // the offset, after the frequency
    if (a.size() < at + 8)
        return false;
    qint64 offset = 0;
    if (!readSigned(a.sliced(at, 5), &offset))
        return false;
    p_setMode(mapModeCode(a[at + 7]));
    m_offset = offset;
    m_ritOn = yaesuFlagOn(a[at + 5]);
    if (readXit)
        m_xitOn = yaesuFlagOn(a[at + 6]);
    return true;
}

void YaesuTextRadio::p_decodeFT891(QByteArrayView a)
{
    if ((a.startsWith("IF") || a.startsWith("OI")) && a.size() >= 27) {
        quint64 hz = 0;
        if (!readDigits(a.sliced(5, 9), &hz)) {
            p_unexpected(a);
            return;
        }
        if (a.startsWith("OI")) {
            m_vfoB = hz;
            return;
        }
        qint64 offset = 0;
        if (!readSigned(a.sliced(14, 5), &offset)) {
            p_unexpected(a);
            return;
        }
        m_vfoA = hz;
        m_offset = offset;
        m_clarEnabled = yaesuFlagOn(a[19]);
        p_setMode(mapModeCode(a[21]));
        return;
    }
    if (a.startsWith("ST") && a.size() >= 3) {
        m_splitOn = yaesuFlagOn(a[2]);
        return;
    }
    if (a.startsWith("CF0") && a.size() >= 5) {
        m_clarEnabled = yaesuFlagOn(a[3]);
        return;
    }
    if (a.startsWith("EX0518") && a.size() >= 7 && a[6] >= '0' && a[6] <= '9') {
        const int v = a[6] - '0';
        m_ritEnabled = v == 0 || v == 2;
        m_xitEnabled = v == 1 || v == 2;
        return;
    }
    p_unexpected(a);
}

void YaesuTextRadio::p_flagAnswer(bool playing)
{
    m_voiceEnd.flagAnswered(playing);
}

void YaesuTextRadio::p_setMode(quint64 mode)
{
    if (mode == radioMode())
        return;
    setRadioMode(mode);
    if (radioDelegate())
        radioDelegate()->modeDidChange(mode, this);
}

void YaesuTextRadio::p_report()
{
    RadioDelegate* d = radioDelegate();
    const auto plus = [](quint64 hz, qint64 offset) { return quint64(qMax<qint64>(0, qint64(hz) + offset)); };
    const quint64 main = plus(m_vfoA, ritIsOn() ? m_offset : 0);
    quint64 tx = m_splitOn ? m_vfoB : m_vfoA;
    if (m_kind != Kind::FT450)
        tx = plus(tx, xitIsOn() ? m_offset : 0);
    const bool subFirst = m_kind == Kind::FT2000 || m_kind == Kind::FT950;
    const bool reportsSub = subFirst || m_kind == Kind::FTDX101;
    if (main != mainReceiveFrequency()) {
        setMainReceiveFrequency(main);
        if (d)
            d->mainReceiveFrequencyDidChange(main, this);
    }
    const auto sub = [&] {
        if (reportsSub && m_vfoB != subReceiveFrequency()) {
            setSubReceiveFrequency(m_vfoB);
            if (d)
                d->subReceiveFrequencyDidChange(m_vfoB, this);
        }
    };
    if (subFirst)
        sub();
    if (tx != transmitFrequency()) {
        const int oldBand = RadioBands::bandForFrequency(transmitFrequency());
        setTransmitFrequency(tx);
        if (d)
            d->transmitFrequencyDidChange(tx, this, oldBand, RadioBands::bandForFrequency(tx));
    }
    if (!subFirst)
        sub();
}

void YaesuTextRadio::p_chainNext(QByteArrayView answer)
{
    // One chained query at a time: a poll answer starts none while one is on its way, and a
    // chain whose answer was lost may start again after a second.
    const QDateTime now = Clock::shared().now();
    if (!m_chainWord.isEmpty()) {
        const bool itsAnswer = answer.startsWith(QByteArrayView(m_chainWord));
        if (!itsAnswer && m_chainSent.msecsTo(now) < 1000)
            return;
    }
    QByteArray next = "FA";
    if (answer.startsWith("FA"))
        next = "FB";
    else if (answer.startsWith("FB"))
        next = "IF";
    else if (answer.startsWith("IF"))
        next = "FT";
    m_chainWord = next;
    m_chainSent = now;
    p_send(QString::fromLatin1(next + ';'));
}

// ---- commands ----

QString YaesuTextRadio::p_freq(quint64 hz) const
{
    return QStringLiteral("%1").arg(hz, frequencyDigits(m_kind), 10, QLatin1Char('0'));
}

QString YaesuTextRadio::p_cwCommand() const
{
    const bool upper = preferUpperCw();
    if (m_kind == Kind::FT891)
        return upper ? QStringLiteral("EX07070;MD03;") : QStringLiteral("EX07071;MD07;");
    return upper ? QStringLiteral("MD03;") : QStringLiteral("MD07;");
}

QString YaesuTextRadio::p_ssbCommand(quint64 transmitHz) const
{
    return transmitHz < 14000000 ? QStringLiteral("MD01;") : QStringLiteral("MD02;");
}

void YaesuTextRadio::p_modePart(const QString& m, quint64 transmitHz)
{
    if (m == QLatin1String("CW"))
        p_send(p_cwCommand());
    else if (m == QLatin1String("SSB"))
        p_send(p_ssbCommand(transmitHz)); // the sideband of where the radio is going
    else if (m == QLatin1String("FM") && respondsTo(RadioOp::ChangeModeToFM))
        changeModeToFM();
}

void YaesuTextRadio::p_tuneCombined(quint64 r, quint64 t, const QString& m)
{
    const auto inRange = [](quint64 hz) { return hz >= 30000 && hz <= 75000000; };
    if (!inRange(r) || !inRange(t))
        return;
    const qint64 d = qint64(r) - qint64(t);
    const bool split = qAbs(d) >= 10000;
    const auto R = static_cast<unsigned long long>(r);
    const auto T = static_cast<unsigned long long>(t);
    char text[96];
    int n = 0;
    if (split)
        n = std::snprintf(text, sizeof text, "FA%09llu;FB%09llu;RC;ST1;", R, T);
    else if (d == 0)
        n = std::snprintf(text, sizeof text, "FA%09llu;RC;ST0;", R);
    else
        n = std::snprintf(text, sizeof text, "FA%09llu;RT1;ST0;%s%04lld;", T, d >= 1 ? "RU" : "RD",
                          static_cast<long long>(qAbs(d)));
    char code = 0;
    if (m == QLatin1String("CW"))
        code = preferUpperCw() ? '3' : '7';
    else if (m == QLatin1String("SSB"))
        code = t > 13999999 ? '2' : '1'; // the requested transmit frequency
    else if (m == QLatin1String("FSK"))
        code = '6';
    else if (m == QLatin1String("Data"))
        code = '8';
    else if (m == QLatin1String("FM"))
        code = '4';
    if (code)
        n += std::snprintf(text + n, sizeof text - size_t(n), split ? "MD0%c;MD1%c;" : "MD0%c;", code, code);
    p_send(QString::fromLatin1(text, n));
}

void YaesuTextRadio::changeReceiveFrequency(quint64 r, quint64 t, const QString& m)
{
    if (m_kind == Kind::FTDX101) {
        p_tuneCombined(r, t, m);
        return;
    }
    // Where the VFOs must go for the radio to land on r and t with its clarifier unchanged.
    const qint64 a = qint64(r) - (ritIsOn() ? m_offset : 0);
    qint64 b = qint64(t) - (xitIsOn() ? m_offset : 0);
    if (m_kind == Kind::FT450)
        b = qint64(t);
    if (a >= 1)
        p_send(QStringLiteral("FA%1;").arg(p_freq(quint64(a))));
    switch (m_kind) {
    case Kind::FT2000:
    case Kind::FT1200:
    case Kind::FTDX5000:
    case Kind::FT450:
        if (a != b && b >= 1) {
            p_send(QStringLiteral("FB%1;").arg(p_freq(quint64(b))));
            p_send(QStringLiteral("FT3;"));
        } else {
            p_send(QStringLiteral("FR0;FT2;"));
        }
        break;
    default:
        if (b >= 1)
            p_send(QStringLiteral("FB%1;").arg(p_freq(quint64(b))));
        if (m_kind == Kind::FT950)
            p_send(a == b ? QStringLiteral("FR2;FT2;") : QStringLiteral("FR0;FT3;"));
        else if (m_kind == Kind::FT991)
            p_send(a == b ? QStringLiteral("FT2;") : QStringLiteral("FT3;"));
        else
            p_send(a == b ? QStringLiteral("ST0;") : QStringLiteral("ST1;"));
        break;
    }
    p_modePart(m, t);
}

void YaesuTextRadio::changeSubReceiverFrequency(quint64 hz, const QString&)
{
    if (!respondsTo(RadioOp::ChangeSubReceiverFrequency) || m_splitOn)
        return;
    const qint64 f = qint64(hz) - (ritIsOn() ? m_offset : 0);
    if (f >= 1)
        p_send(QStringLiteral("FB%1;").arg(p_freq(quint64(f))));
}

void YaesuTextRadio::changeModeToCW()
{
    p_send(p_cwCommand());
}

void YaesuTextRadio::changeModeToSSB()
{
    p_send(p_ssbCommand(transmitFrequency()));
}

void YaesuTextRadio::changeModeToFM()
{
    if (m_kind == Kind::FT2000)
        p_send(QStringLiteral("MD0B;"));
    else if (m_kind == Kind::FT991 || m_kind == Kind::FT891)
        p_send(QStringLiteral("MD04;"));
}

QString YaesuTextRadio::bandCommand(int band) const
{
    for (const auto& [b, code] : bandTable(m_kind))
        if (b == band)
            return QStringLiteral("BS%1;").arg(code, 2, 10, QLatin1Char('0'));
    return {};
}

void YaesuTextRadio::changeBand(int band)
{
    if (!respondsTo(RadioOp::ChangeBand) || !hasBand(band))
        return;
    const QString command = bandCommand(band);
    if (!command.isEmpty())
        p_send(command);
}

void YaesuTextRadio::ritXitClear()
{
    switch (m_kind) {
    case Kind::FT2000:
    case Kind::FTDX5000:
    case Kind::FT991:
    case Kind::FT950: p_send(QStringLiteral("RC;RT1;XT0;")); break;
    case Kind::FT710: break;
    default: p_send(QStringLiteral("RC;")); break;
    }
}

void YaesuTextRadio::ritXitUp()
{
    switch (m_kind) {
    case Kind::FT1200:
    case Kind::FTDX101: p_send(m_ritOn ? QStringLiteral("RU;") : QStringLiteral("RT1;RU;")); return;
    case Kind::FT450:
        if (!m_ritOn)
            p_send(QStringLiteral("RT1;"));
        p_send(QStringLiteral("RU0010;"));
        return;
    case Kind::FT891:
        if (!ritIsOn() && !xitIsOn())
            p_send(QStringLiteral("EX05181;CF010;"));
        p_send(QStringLiteral("RU0050;"));
        return;
    case Kind::FT710: return;
    default: break;
    }
    if (!m_ritOn && !m_xitOn)
        p_send(QStringLiteral("RT1;"));
    p_send(m_kind == Kind::FT991 ? QStringLiteral("RU0050;")
                                 : m_kind == Kind::FT950 ? QStringLiteral("RU;") : QStringLiteral("RU0010;"));
}

void YaesuTextRadio::ritXitDown()
{
    switch (m_kind) {
    case Kind::FT1200:
    case Kind::FTDX101: p_send(m_ritOn ? QStringLiteral("RD;") : QStringLiteral("RT1;RD;")); return;
    case Kind::FT450:
        if (!m_ritOn)
            p_send(QStringLiteral("RT1;"));
        p_send(QStringLiteral("RD0010;"));
        return;
    case Kind::FT891:
        if (!ritIsOn() && !xitIsOn())
            p_send(QStringLiteral("EX05181;CF010;"));
        p_send(QStringLiteral("RD0050;"));
        return;
    case Kind::FT710: return;
    default: break;
    }
    if (!m_ritOn && !m_xitOn)
        p_send(QStringLiteral("RT1;"));
    p_send(m_kind == Kind::FT991 ? QStringLiteral("RD0050;")
                                 : m_kind == Kind::FT950 ? QStringLiteral("RD;") : QStringLiteral("RD0010;"));
}

void YaesuTextRadio::ritXitReverse()
{
    switch (m_kind) {
    case Kind::FT1200:
    case Kind::FTDX101:
        toggleRIT();
        toggleXIT();
        return;
    case Kind::FT891: p_send(ritIsOn() ? QStringLiteral("EX05181;") : QStringLiteral("EX05180;")); return;
    case Kind::FT450:
    case Kind::FT710: return;
    default: p_send(m_ritOn ? QStringLiteral("RT0;XT1;") : QStringLiteral("RT1;XT0;")); return;
    }
}

void YaesuTextRadio::toggleRIT()
{
    if (respondsTo(RadioOp::ToggleRIT))
        p_send(m_ritOn ? QStringLiteral("RT0;") : QStringLiteral("RT1;"));
}

void YaesuTextRadio::toggleXIT()
{
    if (respondsTo(RadioOp::ToggleXIT))
        p_send(m_xitOn ? QStringLiteral("XT0;") : QStringLiteral("XT1;"));
}

void YaesuTextRadio::vfoAUp()
{
    if (m_kind == Kind::FTDX5000)
        p_send(QStringLiteral("FA%1;").arg(p_freq(m_vfoA + 10)));
    else if (m_kind != Kind::FT710)
        p_send(QStringLiteral("UP;"));
}

void YaesuTextRadio::vfoADown()
{
    if (m_kind == Kind::FTDX5000) {
        if (m_vfoA > 10)
            p_send(QStringLiteral("FA%1;").arg(p_freq(m_vfoA - 10)));
    } else if (m_kind != Kind::FT710) {
        p_send(QStringLiteral("DN;"));
    }
}

void YaesuTextRadio::vfoBUp()
{
    if (m_kind == Kind::FTDX5000)
        p_send(QStringLiteral("FB%1;").arg(p_freq(m_vfoB + 10)));
    else if (m_kind != Kind::FT710)
        p_send(QStringLiteral("SV;UP;SV;"));
}

void YaesuTextRadio::vfoBDown()
{
    if (m_kind == Kind::FTDX5000) {
        if (m_vfoB > 10)
            p_send(QStringLiteral("FB%1;").arg(p_freq(m_vfoB - 10)));
    } else if (m_kind != Kind::FT710) {
        p_send(QStringLiteral("SV;DN;SV;"));
    }
}

void YaesuTextRadio::vfoBToA()
{
    if (m_kind != Kind::FT710)
        p_send(QStringLiteral("FA%1;").arg(p_freq(m_vfoB)));
}

void YaesuTextRadio::vfoReverse()
{
    if (m_kind != Kind::FT710)
        p_send(QStringLiteral("SV;"));
}

void YaesuTextRadio::toggleSpotTone()
{
    if (!respondsTo(RadioOp::ToggleSpotTone))
        return;
    p_send(m_spotOn ? QStringLiteral("CS0;") : QStringLiteral("CS1;"));
    m_spotOn = !m_spotOn;
}

void YaesuTextRadio::transmitMode()
{
    if (m_kind == Kind::FTDX101)
        p_send(QStringLiteral("MX1;"));
}

void YaesuTextRadio::receiveMode()
{
    if (m_kind == Kind::FTDX101)
        p_send(QStringLiteral("MX0;"));
}

void YaesuTextRadio::toggleMainRXAntenna()
{
    if (m_kind == Kind::FTDX101)
        p_send(m_mainAntenna1 ? QStringLiteral("AN03;") : QStringLiteral("AN01;"));
}

void YaesuTextRadio::toggleSubRXAntenna()
{
    if (m_kind == Kind::FTDX101)
        p_send(m_subAntenna1 ? QStringLiteral("AN13;") : QStringLiteral("AN11;"));
}

bool YaesuTextRadio::playDVRMessage(int n)
{
    int last = 5;
    switch (m_kind) {
    case Kind::FT710: return false;
    case Kind::FT2000:
    case Kind::FT1200: last = 4; break;
    case Kind::FT450: last = 2; break;
    default: break;
    }
    if (n < 1 || n > last)
        return false;
    p_send(m_kind == Kind::FT450 ? QStringLiteral("PB%1;").arg(n) : QStringLiteral("PB0%1;").arg(n));
    m_voiceEnd.playStarted(m_kind == Kind::FT2000);
    return true;
}

void YaesuTextRadio::recordDVRMessage(int n)
{
    int last = 0;
    switch (m_kind) {
    case Kind::FT2000:
    case Kind::FT1200: last = 4; break;
    case Kind::FT450: last = 2; break;
    case Kind::FTDX101: last = 5; break;
    default: return;
    }
    if (n < 1 || n > last)
        return;
    m_recordCommand = QStringLiteral("LM0%1;").arg(n);
    p_send(m_recordCommand);
}

void YaesuTextRadio::stopTransmitting()
{
    switch (m_kind) {
    case Kind::FT710: return;
    case Kind::FT950:
    case Kind::FT991:
    case Kind::FT891: p_send(QStringLiteral("PB00;")); break;
    case Kind::FTDX5000: p_send(QStringLiteral("PB10;")); break;
    default:
        p_send(QStringLiteral("TX0;PB00;"));
        if (!m_recordCommand.isEmpty())
            p_send(std::exchange(m_recordCommand, {}));
        break;
    }
    m_voiceEnd.stopped();
}

// ---- registration: one family per driver class ----

namespace {
RadioTypes::Family yaesuFamily(Kind kind)
{
    RadioTypes::Family family;
    family.name = YaesuTextRadio::familyName(kind);
    family.factory = [kind](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new YaesuTextRadio(model, slot, kind);
    };
    family.rows = YaesuTextRadio::rows(kind);
    return family;
}
} // namespace

QL_REGISTER_RADIO_FAMILY(YaesuFT2000)
{
    return yaesuFamily(Kind::FT2000);
}

QL_REGISTER_RADIO_FAMILY(YaesuFT450)
{
    return yaesuFamily(Kind::FT450);
}

QL_REGISTER_RADIO_FAMILY(Yaesu710)
{
    return yaesuFamily(Kind::FT710);
}

QL_REGISTER_RADIO_FAMILY(YaesuFT891)
{
    return yaesuFamily(Kind::FT891);
}

QL_REGISTER_RADIO_FAMILY(YaesuFT950)
{
    return yaesuFamily(Kind::FT950);
}

QL_REGISTER_RADIO_FAMILY(YaesuFT991)
{
    return yaesuFamily(Kind::FT991);
}

QL_REGISTER_RADIO_FAMILY(YaesuFT1200)
{
    return yaesuFamily(Kind::FT1200);
}

QL_REGISTER_RADIO_FAMILY(YaesuFTDX5000)
{
    return yaesuFamily(Kind::FTDX5000);
}

QL_REGISTER_RADIO_FAMILY(YaesuFTDX101MP)
{
    return yaesuFamily(Kind::FTDX101);
}
