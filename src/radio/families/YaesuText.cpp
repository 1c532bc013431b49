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
#include "radio/families/ReportOnChange.h"

#include <QLoggingCategory>
#include <cstdio>
#include <utility>

namespace {

using TextReplyFields::printable;
using TextReplyFields::readDigits;
using TextReplyFields::readSigned;
using Row = YaesuTextRadio::Row;
using Scheme = YaesuTextRadio::Scheme;
using Answers = YaesuTextRadio::Answers;
using Unknown = YaesuTextRadio::Unknown;
using SubReport = YaesuTextRadio::SubReport;
using Tuning = YaesuTextRadio::Tuning;
using Reverse = YaesuTextRadio::Reverse;
using VfoStep = YaesuTextRadio::VfoStep;

// Read again on each call, so a changed preference applies from the next CW command without
// rebuilding the driver.
bool preferUpperCw()
{
    return UserDefaults::standard().boolean(QStringLiteral("PreferCwUpperSideband"));
}

// Band number to band-select code: the six contest bands and 6 m of the older radios, the ten
// HF bands and 6 m of the newer.
const QList<std::pair<int, int>> kSevenBands{{160, 0}, {80, 1}, {40, 3}, {20, 5}, {15, 7}, {10, 9}, {6, 10}};
// The order here becomes the order of a model's band list in rows(). Models with further bands
// append their own pairs when their row is built.
const QList<std::pair<int, int>> kTenBands{{160, 0}, {80, 1}, {40, 3}, {30, 4}, {20, 5},
                                           {17, 6},  {15, 7}, {12, 8}, {10, 9}, {6, 10}};

} // namespace

// ---- the end of a voice message ----

YaesuVoiceEnd::YaesuVoiceEnd(std::function<void()> post, bool hasFlag) : m_post(std::move(post)), m_hasFlag(hasFlag) {}

YaesuVoiceEnd::~YaesuVoiceEnd() = default;

// Sets the fallback play limit in the defaults store. The test for a registered value lets this
// run for each radio constructed without overwriting a value registered earlier.
void YaesuVoiceEnd::registerDefault()
{
    UserDefaults& d = UserDefaults::standard();
    if (!d.registeredValue(limitKey()).isValid())
        d.registerDefaults({{limitKey(), defaultLimitSeconds()}});
}

// Begins watching one message. With playingAtOnce the radio counts as already playing, so the
// first "not playing" answer is a falling edge and ends it. Otherwise the flag must first be seen
// set, or two quiet answers must pass.
void YaesuVoiceEnd::playStarted(bool playingAtOnce)
{
    // A new message replaces one still pending: that one ends here, so neither is lost.
    if (m_pending)
        p_end();
    m_pending = true;
    m_seenPlaying = playingAtOnce;
    // Set but not cleared here: without playingAtOnce, m_playing keeps what the radio last
    // answered.
    if (playingAtOnce)
        m_playing = true;
    m_quietAnswers = 0;
    double limit = UserDefaults::standard().doubleValue(limitKey());
    // Written as a negated comparison so that zero, negative and NaN limits all fall back to the
    // default.
    if (!(limit > 0))
        limit = defaultLimitSeconds();
    // One timer is created at the first message and restarted for later ones. Its callback reads
    // the state when it fires, so it needs no data about the message that started it.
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

// Takes one answer of the recorder flag. After a play command, answers 0, 1, 1, 0 end the message
// at the last 0. Answers 0, 0 end it at the second one, since it was never seen playing.
void YaesuVoiceEnd::flagAnswered(bool playing)
{
    // The old state must be taken before it is overwritten; the falling edge below is the
    // comparison of the two.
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
    // The short-circuit keeps the counter still unless a message is pending and unseen, so idle
    // polling between messages does not count towards the two answers.
    if (m_pending && !m_seenPlaying && ++m_quietAnswers >= 2)
        p_end(); // never seen playing in two answers: it was shorter than one cycle, or refused
}

// Called after a stop command went out. With nothing pending it posts nothing, so stopping an
// ordinary transmission does not announce the end of a message.
void YaesuVoiceEnd::stopped()
{
    if (m_pending)
        p_end();
}

// The one way a pending message finishes, whether by flag, time limit, stop or replacement.
void YaesuVoiceEnd::p_end()
{
    // The state is cleared and the timer stopped before m_post runs. A listener that starts the
    // next message from inside the notification then finds a clean state, and its new timer is not
    // stopped by the message that just ended.
    m_pending = false;
    m_seenPlaying = false;
    m_quietAnswers = 0;
    if (m_limit)
        m_limit->stop();
    if (m_post)
        m_post();
}

// ---- rows ----

const QList<Row>& YaesuTextRadio::table()
{
    // Built once on first use and not changed afterwards, so the references handed out by rowFor()
    // stay valid for the life of the program.
    static const QList<Row> rows = [] {
        // Radio modes of the codes 1 to 9 (then A, B, C).
        using Modes = std::array<quint8, 12>;
        // Index 0 to 8 answers codes '1' to '9', index 9 to 11 codes 'A' to 'C'. The value 9 is
        // also what mapModeCode() returns for a code outside these, so filler entries and unknown
        // codes give the same mode.
        const Modes ft991{1, 2, 4, 8, 9, 9, 3, 5, 9, 9, 9, 9};
        const Modes ft950{1, 2, 4, 9, 9, 9, 3, 5, 9, 9, 9, 9};
        const Modes ft450{1, 2, 4, 8, 9, 10, 3, 5, 10, 9, 9, 9};
        const Modes ft5000{1, 2, 4, 9, 9, 5, 3, 5, 5, 9, 9, 9};
        const Modes ft2000{1, 2, 4, 8, 7, 10, 3, 5, 10, 5, 8, 5};
        const Modes ftdx101{1, 2, 4, 8, 9, 10, 3, 5, 10, 9, 9, 5};
        QList<Row> t;
        // Starts from a default Row. A block below states just what differs, so changing a default
        // in Row changes the models that do not mention that field.
        const auto named = [](const char* name, int place) {
            Row r;
            r.name = QString::fromLatin1(name);
            r.place = place;
            return r;
        };
        {
            Row r = named("FT-450", 20);
            r.exactLengths = true;
            // Without XIT the flag in the IF answer is not read, and neither the reported transmit
            // frequency nor the tuning arithmetic applies the offset to the transmit side.
            r.hasXit = false;
            r.recorderFlag = true;
            r.modes = ft450;
            r.tuning = Tuning::SplitByFt3;
            r.bandCodes = kSevenBands;
            r.bandSelect = true;
            r.subTuning = true;
            r.ritStep = QStringLiteral("0010");
            r.ritUnlessXit = false;
            r.reverse = Reverse::None;
            r.ritToggle = true;
            r.spotTone = true;
            r.playable = 2;
            r.playPrefix = QStringLiteral("PB");
            r.recordable = 2;
            t << r;
        }
        {
            Row r = named("FT-710", 30);
            r.polls = {"FA;", "FB;", "IF;", "FT;"};
            r.lineSuffix = QStringLiteral(" (CAT-1)");
            r.frequencyDigits = 9;
            r.unknown = Unknown::Unexpected;
            r.modes = ft991;
            // An empty command is itself the "not supported" mark: rows() then leaves out the
            // matching operation and the method sends nothing. The stop command below works the
            // same way.
            r.clearCommand.clear();
            r.ritSteps = false;
            r.reverse = Reverse::None;
            r.vfoStep = VfoStep::None;
            r.vfoCopies = false;
            r.playable = 0;
            r.stopCommand.clear();
            r.stopEndsRecording = false;
            t << r;
        }
        {
            Row r = named("FT-891", 80);
            r.pollInterval = 0.1;
            r.polls = {"IF;", "OI;"};
            // Split, CF0 and EX0518 are asked for here because the two polled answers do not
            // supply them all. Until EX0518 is answered, ritIsOn() and xitIsOn() lack half of
            // their condition.
            r.opening = QStringLiteral("AI1;IF;OI;EX0518;CF0;ST;");
            r.frequencyDigits = 9;
            // Selects a separate decoder, p_decodeInformationPair(), in which IF gives VFO A and
            // OI gives VFO B. It assumes nine frequency digits.
            r.answers = Answers::InformationPair;
            r.unknown = Unknown::Unexpected;
            r.modes = ft450;
            r.cwUpper = QStringLiteral("EX07070;MD03;");
            r.cwLower = QStringLiteral("EX07071;MD07;");
            r.fmCommand = QStringLiteral("MD04;");
            r.bandCodes = kTenBands;
            r.bandSelect = true;
            r.ritStep = QStringLiteral("0050");
            r.ritOn = QStringLiteral("EX05181;CF010;");
            r.reverse = Reverse::Menu;
            r.stopCommand = QStringLiteral("PB00;");
            r.stopEndsRecording = false;
            t << r;
        }
        {
            Row r = named("FT-950", 100);
            r.baudRate = 19200;
            r.opening = QStringLiteral("ID;");
            // Here a whole read buffer counts as one answer, so the work is done in p_endOfRead()
            // and not per reply.
            r.scheme = Scheme::OnePerBuffer;
            r.recorderFlag = true;
            r.subReport = SubReport::BeforeTransmit;
            r.modes = ft950;
            r.tuning = Tuning::ReceiveAndTransmitVfo;
            r.bandCodes = kTenBands;
            r.clearCommand = QStringLiteral("RC;RT1;XT0;");
            r.spotTone = true;
            r.stopCommand = QStringLiteral("PB00;");
            r.stopEndsRecording = false;
            t << r;
        }
        {
            Row r = named("FT-991", 110);
            r.baudRate = 4800;
            r.polls = {"FA;", "FB;", "IF;", "FT;"};
            r.frequencyDigits = 9;
            r.unknown = Unknown::Unexpected;
            r.modes = ft991;
            r.fmCommand = QStringLiteral("MD04;");
            r.tuning = Tuning::TransmitVfo;
            // The extra pairs feed HasBand and the band list. As bandSelect is not set in this
            // block, the codes 15 and 16 reach the radio only if that default enables band
            // selection.
            r.bandCodes = kTenBands + QList<std::pair<int, int>>{{2, 15}, {70, 16}};
            r.clearCommand = QStringLiteral("RC;RT1;XT0;");
            r.ritStep = QStringLiteral("0050");
            r.stopCommand = QStringLiteral("PB00;");
            r.stopEndsRecording = false;
            t << r;
        }
        {
            Row r = named("FTdx-1200", 140);
            r.opening = QStringLiteral("FA;");
            r.scheme = Scheme::PerAnswer;
            r.exactLengths = true;
            r.recorderFlag = true;
            r.unknown = Unknown::Garbled;
            r.modes = ft950;
            r.tuning = Tuning::SplitByFt3;
            r.bandCodes = kSevenBands;
            r.bandSelect = true;
            r.subTuning = true;
            r.ritUnlessXit = false;
            r.ritOnSameWrite = true;
            r.reverse = Reverse::Toggles;
            r.ritToggle = true;
            r.xitToggle = true;
            r.playable = 4;
            r.recordable = 4;
            t << r;
        }
        {
            Row r = named("FT-2000", 150);
            r.opening = QStringLiteral("FA;");
            r.exactLengths = true;
            r.recorderFlag = true;
            r.subReport = SubReport::BeforeTransmit;
            r.modes = ft2000;
            r.fmCommand = QStringLiteral("MD0B;");
            r.tuning = Tuning::SplitByFt3;
            r.bandCodes = kSevenBands;
            r.bandSelect = true;
            r.subTuning = true;
            r.clearCommand = QStringLiteral("RC;RT1;XT0;");
            r.ritStep = QStringLiteral("0010");
            r.spotTone = true;
            r.playable = 4;
            // Makes playDVRMessage() treat the message as playing from the moment of the command,
            // so the first cleared flag ends it.
            r.playingFromCommand = true;
            r.recordable = 4;
            t << r;
        }
        // These three share every setting and differ in name and place. A difference between them
        // would need a condition inside the loop.
        for (const auto& [name, place] : {std::pair{"FTdx10", 160}, std::pair{"FTdx101D", 170},
                                          std::pair{"FTdx101MP", 180}}) {
            Row r = named(name, place);
            // RI4, AN0 and AN1 are decoded only because recorderFlag and antennaAnswers are set
            // below. Without those, each poll would bring answers that end in p_unexpected().
            r.polls = {"FA;", "FB;", "IF;", "ST;", "RI4;", "AN0;", "AN1;"};
            r.opening = QStringLiteral("FA;");
            r.frequencyDigits = 9;
            r.scheme = Scheme::PerAnswer;
            r.exactLengths = true;
            r.splitAnswer = "ST";
            r.recorderFlag = true;
            r.antennaAnswers = true;
            r.unknown = Unknown::Garbled;
            r.subReport = SubReport::AfterTransmit;
            r.modes = ftdx101;
            r.tuning = Tuning::OneCommand;
            r.bandCodes = kTenBands + QList<std::pair<int, int>>{{4, 17}};
            r.bandSelect = true;
            r.subTuning = true;
            r.ritUnlessXit = false;
            r.ritOnSameWrite = true;
            r.reverse = Reverse::Toggles;
            r.ritToggle = true;
            r.xitToggle = true;
            r.transmitCommands = true;
            r.recordable = 5;
            t << r;
        }
        {
            Row r = named("FTdx-5000", 210);
            r.baudRate = 19200;
            r.stopBits = 2;
            r.polls = {"FA;", "FB;", "IF;", "FT;"};
            r.scheme = Scheme::OnePerBuffer;
            // Has p_endOfRead() ask the next question as soon as an answer is in, on top of the
            // timed polls.
            r.chainedQueries = true;
            r.modes = ft5000;
            r.tuning = Tuning::SplitByFt3;
            r.bandCodes = kTenBands;
            r.subTuning = true;
            r.clearCommand = QStringLiteral("RC;RT1;XT0;");
            r.ritStep = QStringLiteral("0010");
            r.vfoStep = VfoStep::Frequency;
            r.stopCommand = QStringLiteral("PB10;");
            r.stopEndsRecording = false;
            t << r;
        }
        return t;
    }();
    return rows;
}

// The match is exact and case-sensitive. An unknown name gets the first row, FT-450, so the caller
// always receives a usable reference; moving another model to the front of the table changes this
// fallback.
const Row& YaesuTextRadio::rowFor(const QString& typeName)
{
    for (const Row& r : table())
        if (r.name == typeName)
            return r;
    return table().first();
}

// Derives the public model descriptions from the same fields that the command methods consult.
// Operations offered to the rest of the program therefore follow the table, and a new ability is
// added in the row and mapped here.
QList<RadioModel> YaesuTextRadio::rows()
{
    using O = RadioOp;
    QList<RadioModel> out;
    for (const Row& row : table()) {
        RadioModel m;
        m.name = row.name;
        m.maker = QStringLiteral("Yaesu");
        m.place = row.place;
        m.family = familyName();
        m.line.baudRate = row.baudRate;
        m.line.dataBits = 8;
        m.line.parity = 0;
        m.line.stopBits = row.stopBits;
        m.line.rts = true;
        m.line.dtr = true;
        m.pollInterval = row.pollInterval;
        m.pollCommands = row.polls;
        m.framing = FrameRule::semicolon();
        m.flags.hasDVR = row.playable > 0;
        // Only reporting after transmit counts as a real sub receiver. FT-2000 reports its VFO B
        // as a sub frequency too, but before transmit, and does not get this flag.
        m.flags.hasSubReceiver = row.subReport == SubReport::AfterTransmit;
        QSet<RadioOp>& ops = m.ops;
        ops = {O::ChangeModeToCW, O::ChangeModeToSSB};
        const auto add = [&ops](bool when, std::initializer_list<RadioOp> these) {
            if (when)
                for (RadioOp op : these)
                    ops << op;
        };
        add(!row.fmCommand.isEmpty(), {O::ChangeModeToFM});
        add(row.subTuning, {O::ChangeSubReceiverFrequency});
        add(row.bandSelect, {O::ChangeBand});
        // Having bands and being able to select one are separate: bandCodes gives HasBand, while
        // ChangeBand depends on bandSelect.
        add(!row.bandCodes.isEmpty(), {O::HasBand});
        add(row.ritSteps, {O::RitXitUp, O::RitXitDown});
        add(!row.clearCommand.isEmpty(), {O::RitXitClear});
        add(row.vfoStep != VfoStep::None, {O::VfoAUp, O::VfoADown, O::VfoBUp, O::VfoBDown});
        add(row.vfoCopies, {O::VfoBToA, O::VfoReverse});
        add(!row.stopCommand.isEmpty(), {O::StopTransmitting});
        add(row.playable > 0, {O::PlayDVRMessage});
        add(row.reverse != Reverse::None, {O::RitXitReverse});
        add(row.ritToggle, {O::ToggleRIT});
        add(row.xitToggle, {O::ToggleXIT});
        add(row.spotTone, {O::ToggleSpotTone});
        add(row.transmitCommands, {O::TransmitMode, O::ReceiveMode});
        add(row.antennaAnswers, {O::ToggleMainRXAntenna, O::ToggleSubRXAntenna});
        add(row.recordable > 0, {O::RecordDVRMessage});
        for (const auto& [band, code] : row.bandCodes)
            m.bands.append(band);
        out.append(m);
    }
    return out;
}

// Translates the mode character of an IF answer. For FT-2000, 'B' gives index 9 + 1 = 10 and so
// mode 8. Lowercase letters, '0' and other characters leave i at -1 and give 9.
quint64 YaesuTextRadio::mapModeCode(const Row& row, char code)
{
    int i = -1;
    if (code >= '1' && code <= '9')
        i = code - '1';
    else if (code >= 'A' && code <= 'C')
        i = 9 + (code - 'A');
    return i < 0 ? 9 : row.modes[size_t(i)];
}

// ---- the driver ----

YaesuTextRadio::YaesuTextRadio(const RadioModel& model, const RadioTypes::RadioSlot& slot, QObject* parent)
    : TextRadioBase(model, slot, parent),
      m_row(rowFor(model.name)),
      m_voiceEnd([this] { NotificationCenter::defaultCenter().post(QStringLiteral("RadioDidEndDVRPlay"), this); },
                 m_row.recorderFlag)
{
    // Must come before the first message is played, because playStarted() reads the limit from the
    // defaults.
    YaesuVoiceEnd::registerDefault();
    // Heard after the base has cut this read's answers.
    connect(transport(), &ByteTransport::bytesReceived, this, [this](const QByteArray& bytes) { p_endOfRead(bytes); });
    if (m_row.scheme == Scheme::PerAnswer) {
        // These models start every poll with an empty buffer: an answer cut by the tick is lost.
        transport()->setTickHandler([this] {
            framer().reset();
            return false;
        });
    }
}

// The tick handler captures this, so it is taken out before the object goes; a later tick would
// otherwise call into a destroyed driver.
YaesuTextRadio::~YaesuTextRadio()
{
    if (transport())
        transport()->setTickHandler({});
}

// The suffix names the serial port to use, so it is left out for a network connection.
QString YaesuTextRadio::connectionProperties() const
{
    const QString base = TextRadioBase::connectionProperties();
    return isTcp() ? base : base + m_row.lineSuffix;
}

void YaesuTextRadio::transportDidOpen()
{
    // Bytes collected before a reconnect must not become the start of the first answer on the new
    // line.
    m_head.truncate(0);
    m_bufferLength = 0;
    if (!m_row.opening.isEmpty())
        p_send(m_row.opening);
}

// Every command of this driver passes through here. When a tap is set it receives the text instead
// of the transport, and nothing goes on to sendCommand().
void YaesuTextRadio::p_send(const QString& text)
{
    if (m_writeTap) {
        m_writeTap(text.toLatin1());
        return;
    }
    sendCommand(text);
}

// With the information pair, RIT needs two facts: the clarifier is on and EX0518 assigns it to
// receive. The other models have a direct flag in IF. Callers should use this method, since
// m_ritOn is not updated for the pair.
bool YaesuTextRadio::ritIsOn() const
{
    return m_row.answers == Answers::InformationPair ? m_clarEnabled && m_ritEnabled : m_ritOn;
}

bool YaesuTextRadio::xitIsOn() const
{
    return m_row.answers == Answers::InformationPair ? m_clarEnabled && m_xitEnabled : m_xitOn;
}

// ---- receiving ----

void YaesuTextRadio::handleReply(const QByteArray& reply)
{
    // Tells p_endOfRead() that this read completed at least one answer.
    m_readHadAnswer = true;
    QByteArrayView answer(reply);
    if (answer.endsWith(';'))
        answer.chop(1);
    switch (m_row.scheme) {
    case Scheme::OnePerBuffer:
        // Only the buffer's beginning is read (27 characters at most) and its length counted.
        if (m_head.size() < kHeadLength)
            m_head.append(QByteArrayView(reply).first(qMin(reply.size(), kHeadLength - m_head.size())));
        // Counts beyond what m_head keeps, because the length checks in p_decode() measure the
        // full buffer while its content is cut off at kHeadLength.
        m_bufferLength += reply.size();
        return;
    case Scheme::PerAnswer:
        // An empty answer is skipped without a warning, yet the current state is still reported.
        if (!answer.isEmpty())
            p_decode(answer, answer.size());
        p_report();
        return;
    case Scheme::PerRead:
        // An empty answer is one the driver does not know too (written when the row says so).
        p_decode(answer, answer.size());
        return;
    }
}

// Closes one read, after handleReply() has run for each answer in it. Models that report per read
// do so here once, so several answers in one read give one consistent report.
void YaesuTextRadio::p_endOfRead(const QByteArray& bytes)
{
    // Taken and cleared before any return, so the flag cannot carry over into the next read.
    const bool hadAnswer = std::exchange(m_readHadAnswer, false);
    if (bytes.isEmpty())
        return;
    switch (m_row.scheme) {
    case Scheme::PerAnswer: return;
    case Scheme::PerRead: p_report(); return;
    case Scheme::OnePerBuffer: break;
    }
    // No terminator has arrived yet. The partial bytes stay in the framer and the answer is
    // completed by a later read.
    if (!hadAnswer)
        return;
    // The whole buffer is one answer: what followed the first ";" goes with it.
    const qsizetype length = m_bufferLength + framer().buffered();
    // Drops the unfinished tail, which was already counted in length. If it stayed, its bytes
    // would be joined to the next read and shift the beginning of that answer.
    framer().reset();
    p_decode(QByteArrayView(m_head), length);
    p_report();
    // Must run before the truncation below, as the view points into m_head.
    if (m_row.chainedQueries)
        p_chainNext(QByteArrayView(m_head));
    m_head.truncate(0);
    m_bufferLength = 0;
}

// Reports an answer that could not be used, in the wording the row chooses. State is left as it
// was, so one bad answer does not disturb the known frequencies.
void YaesuTextRadio::p_unexpected(QByteArrayView answer)
{
    switch (m_row.unknown) {
    case Unknown::Garbled:
        warnOncePerConnection(QString::asprintf("%s Unexpected or garbled response: %s", "serialPortDidReceiveData",
                  qUtf8Printable(printable(answer))));
        return;
    case Unknown::Unexpected:
        warnOncePerConnection(QString::asprintf(" Unexpected response = %s", qUtf8Printable(printable(answer))));
        return;
    case Unknown::Ignored: return;
    }
}

// One answer (without its ";"); `length` is what its length checks measure.
void YaesuTextRadio::p_decode(QByteArrayView a, qsizetype length)
{
    if (m_row.answers == Answers::InformationPair) {
        p_decodeInformationPair(a);
        return;
    }
    // Two letters plus the digits: 11 for nine digits, as in "FA014025000". The IF length is 18 +
    // 9 = 27 in the same way.
    const qsizetype freqLength = 2 + m_row.frequencyDigits;
    const qsizetype ifLength = 18 + m_row.frequencyDigits;
    // "= n" for the exact models, "≥ n" for the others.
    const bool exact = m_row.exactLengths;
    const bool onePerBuffer = m_row.scheme == Scheme::OnePerBuffer;
    const auto fits = [&](qsizetype n) { return exact ? length == n : length >= n; };
    // For a whole-buffer answer the IF minimum is fixed at 21. p_decodeIF() still checks that the
    // characters it indexes are present.
    const qsizetype ifMinimum = onePerBuffer ? 21 : ifLength;

    if (a.startsWith("FA") || a.startsWith("FB")) {
        if (fits(freqLength)) {
            quint64 hz = 0;
            // The size is tested again because length may exceed the characters at hand. A failed
            // digit parse leaves the VFO at its last value.
            if (a.size() >= freqLength && readDigits(a.sliced(2, freqLength - 2), &hz)) {
                (a.startsWith("FA") ? m_vfoA : m_vfoB) = hz;
                return;
            }
        }
        p_unexpected(a);
        return;
    }
    if (a.startsWith("IF")) {
        if (!fits(ifMinimum) || !p_decodeIF(a, m_row.hasXit))
            p_unexpected(a);
        return;
    }
    // The split prefix comes from the row, so the same test serves radios answering with different
    // words. Only the third character is read.
    if (a.startsWith(QByteArrayView(m_row.splitAnswer))) {
        if (fits(3) && a.size() >= 3)
            m_splitOn = yaesuFlagOn(a[2]);
        else
            p_unexpected(a);
        return;
    }
    // Rows without the flag fall through to p_unexpected() for this answer.
    if (a.startsWith("RI4") && m_row.recorderFlag) {
        if (fits(4) && a.size() >= 4)
            p_flagAnswer(yaesuFlagOn(a[3]));
        else
            p_unexpected(a);
        return;
    }
    // An antenna answer that is too short goes on to p_unexpected(). Any antenna digit other than
    // '1' counts as "not antenna 1".
    if (m_row.antennaAnswers && (a.startsWith("AN0") || a.startsWith("AN1")) && a.size() >= 4) {
        (a[2] == '0' ? m_mainAntenna1 : m_subAntenna1) = a[3] == '1';
        return;
    }
    p_unexpected(a);
}

// Reads mode, offset and clarifier flags; the frequency in IF is ignored, since FA and FB supply
// it. With nine digits, "IF001014025000+0100103" has the offset +0100 at 14, RIT '1' at 19, XIT
// '0' at 20 and mode '3' at 21.
bool YaesuTextRadio::p_decodeIF(QByteArrayView a, bool readXit)
{
    const qsizetype at = 5 + m_row.frequencyDigits; // the offset, after the frequency
    if (a.size() < at + 8)
        return false;
    qint64 offset = 0;
    // Parsing comes before the first assignment, so a malformed offset changes neither mode nor
    // flags.
    if (!readSigned(a.sliced(at, 5), &offset))
        return false;
    // The mode is reported at once, ahead of the frequencies, which wait for p_report().
    p_setMode(mapModeCode(a[at + 7]));
    m_offset = offset;
    m_ritOn = yaesuFlagOn(a[at + 5]);
    if (readXit)
        m_xitOn = yaesuFlagOn(a[at + 6]);
    return true;
}

// Decoder for the row with IF and OI. Positions are fixed: frequency at 5, offset at 14, clarifier
// at 19, mode at 21. The single clarifier flag does not say whether it acts on receive or
// transmit; EX0518 does.
void YaesuTextRadio::p_decodeInformationPair(QByteArrayView a)
{
    if ((a.startsWith("IF") || a.startsWith("OI")) && a.size() >= 27) {
        quint64 hz = 0;
        if (!readDigits(a.sliced(5, 9), &hz)) {
            p_unexpected(a);
            return;
        }
        // Of OI only the frequency is taken; its offset and mode are left alone so they cannot
        // replace those of VFO A.
        if (a.startsWith("OI")) {
            m_vfoB = hz;
            return;
        }
        qint64 offset = 0;
        if (!readSigned(a.sliced(14, 5), &offset)) {
            p_unexpected(a);
            return;
        }
        // Stored only after both numbers parsed, so frequency and offset belong to the same
        // answer.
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
    // The digit assigns the clarifier: 0 to receive, 1 to transmit, 2 to both. Digits 3 to 9 clear
    // both flags.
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
    ReportOnChange::mode(*this, mode);
}

// Turns VFOs, split and clarifier into the frequencies actually in use. With VFO A at 14025000,
// offset +100, RIT on and no split or XIT, receive is 14025100 and transmit 14025000.
void YaesuTextRadio::p_report()
{
    // Works in signed numbers and stops at zero, since a negative sum would become a huge unsigned
    // frequency.
    const auto plus = [](quint64 hz, qint64 offset) { return quint64(qMax<qint64>(0, qint64(hz) + offset)); };
    const quint64 main = plus(m_vfoA, ritIsOn() ? m_offset : 0);
    quint64 tx = m_splitOn ? m_vfoB : m_vfoA;
    if (m_row.hasXit)
        tx = plus(tx, xitIsOn() ? m_offset : 0);
    ReportOnChange::mainReceive(*this, main);
    // The sub frequency is reported on one side of transmit or the other, as the row says;
    // listeners see the changes in that order.
    if (m_row.subReport == SubReport::BeforeTransmit)
        ReportOnChange::subReceive(*this, m_vfoB);
    ReportOnChange::transmit(*this, tx);
    if (m_row.subReport == SubReport::AfterTransmit)
        ReportOnChange::subReceive(*this, m_vfoB);
}

// Asks the next question in the ring FA, FB, IF, FT and back to FA. While FB is awaited, an IF
// answer after 300 ms is ignored here; after 1200 ms it restarts the chain with FT.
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
    // Also the successor of FT and of anything unrecognised, so the ring always has a next step.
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
    // Pads to the row's width: 7025000 becomes "007025000" with nine digits. A number longer than
    // the width is not cut.
    return QStringLiteral("%1").arg(hz, m_row.frequencyDigits, 10, QLatin1Char('0'));
}

QString YaesuTextRadio::p_cwCommand() const
{
    return preferUpperCw() ? m_row.cwUpper : m_row.cwLower;
}

// 13999999 still gets MD01, 14000000 gets MD02.
QString YaesuTextRadio::p_ssbCommand(quint64 transmitHz) const
{
    return transmitHz < 14000000 ? QStringLiteral("MD01;") : QStringLiteral("MD02;");
}

// Sends the mode that goes with a tuning. Any name other than these three sends nothing, leaving
// the radio's mode as it is.
void YaesuTextRadio::p_modePart(const QString& m, quint64 transmitHz)
{
    if (m == QLatin1String("CW"))
        p_send(p_cwCommand());
    else if (m == QLatin1String("SSB"))
        p_send(p_ssbCommand(transmitHz)); // the sideband of where the radio is going
    else if (m == QLatin1String("FM") && respondsTo(RadioOp::ChangeModeToFM))
        changeModeToFM();
}

// Builds frequency, clarifier, split and mode as one text and sends it in a single write. If
// either frequency is out of range nothing is sent, not even the mode.
void YaesuTextRadio::p_tuneCombined(quint64 r, quint64 t, const QString& m)
{
    const auto inRange = [](quint64 hz) { return hz >= 30000 && hz <= 75000000; };
    if (!inRange(r) || !inRange(t))
        return;
    const qint64 d = qint64(r) - qint64(t);
    // A difference below 10000 Hz fits the four digits of RU and RD and uses the clarifier; from
    // 10000 on, VFO B and split are needed. Receive 14195000 with transmit 14200000 gives
    // "FA014200000;RT1;ST0;RD5000;".
    const bool split = qAbs(d) >= 10000;
    const auto R = static_cast<unsigned long long>(r);
    const auto T = static_cast<unsigned long long>(t);
    // The longest text is the split form: 31 characters plus 10 for two mode commands, 41 in all.
    char text[96];
    int n = 0;
    if (split)
        n = std::snprintf(text, sizeof text, "FA%09llu;FB%09llu;RC;ST1;", R, T);
    else if (d == 0)
        n = std::snprintf(text, sizeof text, "FA%09llu;RC;ST0;", R);
    else
        n = std::snprintf(text, sizeof text, "FA%09llu;RT1;ST0;%s%04lld;", T, d >= 1 ? "RU" : "RD",
                          static_cast<long long>(qAbs(d)));
    // Stays zero for an unknown mode name, and then no mode command is appended.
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
    // Split sets the mode of both sides. The shorter format uses just the first of the two
    // arguments; surplus ones are ignored by snprintf.
    if (code)
        n += std::snprintf(text + n, sizeof text - size_t(n), split ? "MD0%c;MD1%c;" : "MD0%c;", code, code);
    p_send(QString::fromLatin1(text, n));
}

// Tunes the radio to receive on r and transmit on t, with the commands the row's tuning scheme
// needs. The VFO frequencies go first, then the split selection, then the mode.
void YaesuTextRadio::changeReceiveFrequency(quint64 r, quint64 t, const QString& m)
{
    if (m_row.tuning == Tuning::OneCommand) {
        p_tuneCombined(r, t, m);
        return;
    }
    // Where the VFOs must go for the radio to land on r and t with its clarifier unchanged.
    const qint64 a = qint64(r) - (ritIsOn() ? m_offset : 0);
    qint64 b = qint64(t) - (xitIsOn() ? m_offset : 0);
    // Without XIT the offset never reaches the transmitter, so VFO B is simply the transmit
    // frequency.
    if (!m_row.hasXit)
        b = qint64(t);
    // An offset larger than the frequency gives zero or less, which cannot be sent; the VFO then
    // stays where it is.
    if (a >= 1)
        p_send(QStringLiteral("FA%1;").arg(p_freq(quint64(a))));
    if (m_row.tuning == Tuning::SplitByFt3) {
        // Compares VFO positions, not r and t. With r and t both 14205000 and RIT at +100, VFO A
        // must be 14204900 and VFO B 14205000, so split is needed although the frequencies are
        // equal.
        if (a != b && b >= 1) {
            p_send(QStringLiteral("FB%1;").arg(p_freq(quint64(b))));
            p_send(QStringLiteral("FT3;"));
        } else {
            p_send(QStringLiteral("FR0;FT2;"));
        }
    } else {
        if (b >= 1)
            p_send(QStringLiteral("FB%1;").arg(p_freq(quint64(b))));
        if (m_row.tuning == Tuning::ReceiveAndTransmitVfo)
            p_send(a == b ? QStringLiteral("FR2;FT2;") : QStringLiteral("FR0;FT3;"));
        else if (m_row.tuning == Tuning::TransmitVfo)
            p_send(a == b ? QStringLiteral("FT2;") : QStringLiteral("FT3;"));
        else
            p_send(a == b ? QStringLiteral("ST0;") : QStringLiteral("ST1;"));
    }
    p_modePart(m, t);
}

// VFO B doubles as the sub frequency. During split it holds the transmit frequency, so moving it
// is refused.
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
    if (!m_row.fmCommand.isEmpty())
        p_send(m_row.fmCommand);
}

// Two digits after BS: 40 m gives "BS03;". A band not in the row gives an empty string, which
// changeBand() treats as nothing to send.
QString YaesuTextRadio::bandCommand(int band) const
{
    for (const auto& [b, code] : m_row.bandCodes)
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
    if (!m_row.clearCommand.isEmpty())
        p_send(m_row.clearCommand);
}

// Moves the clarifier one step, first turning RIT on when needed. The step size is the row's, so
// FT-450 sends "RU0010;" upwards.
void YaesuTextRadio::p_ritStep(bool up)
{
    if (!m_row.ritSteps)
        return;
    // With ritUnlessXit, an active XIT is enough and the step adjusts that; otherwise RIT itself
    // must be on.
    const bool off = m_row.ritUnlessXit ? !ritIsOn() && !xitIsOn() : !ritIsOn();
    const QString step = (up ? QStringLiteral("RU") : QStringLiteral("RD")) + m_row.ritStep + QLatin1Char(';');
    // Some rows want the switch and the step in one write; the others get two separate commands,
    // in the same order.
    if (off && m_row.ritOnSameWrite) {
        p_send(m_row.ritOn + step);
        return;
    }
    if (off)
        p_send(m_row.ritOn);
    p_send(step);
}

void YaesuTextRadio::ritXitUp()
{
    p_ritStep(true);
}

void YaesuTextRadio::ritXitDown()
{
    p_ritStep(false);
}

// Swaps RIT and XIT in the way the row allows. Toggles flips each from its own state: RIT on and
// XIT off become off and on, but both off become both on. Commands looks at RIT alone, so exactly
// one is on afterwards.
void YaesuTextRadio::ritXitReverse()
{
    switch (m_row.reverse) {
    case Reverse::Toggles:
        toggleRIT();
        toggleXIT();
        return;
    case Reverse::Menu: p_send(ritIsOn() ? QStringLiteral("EX05181;") : QStringLiteral("EX05180;")); return;
    case Reverse::None: return;
    case Reverse::Commands: p_send(m_ritOn ? QStringLiteral("RT0;XT1;") : QStringLiteral("RT1;XT0;")); return;
    }
}

// Chosen from the last decoded IF answer and not updated here, so the next answer confirms the
// change.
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

// Steps either by writing VFO A plus 10 Hz, counted from the last decoded frequency, or by the
// radio's own UP command, whose size is the radio's.
void YaesuTextRadio::vfoAUp()
{
    if (m_row.vfoStep == VfoStep::Frequency)
        p_send(QStringLiteral("FA%1;").arg(p_freq(m_vfoA + 10)));
    else if (m_row.vfoStep == VfoStep::UpDown)
        p_send(QStringLiteral("UP;"));
}

void YaesuTextRadio::vfoADown()
{
    if (m_row.vfoStep == VfoStep::Frequency) {
        // Keeps the unsigned subtraction from reaching zero or wrapping round.
        if (m_vfoA > 10)
            p_send(QStringLiteral("FA%1;").arg(p_freq(m_vfoA - 10)));
    } else if (m_row.vfoStep == VfoStep::UpDown) {
        p_send(QStringLiteral("DN;"));
    }
}

// The UP command has no VFO argument, so SV brings VFO B forward, the step is made, and a second
// SV restores the order.
void YaesuTextRadio::vfoBUp()
{
    if (m_row.vfoStep == VfoStep::Frequency)
        p_send(QStringLiteral("FB%1;").arg(p_freq(m_vfoB + 10)));
    else if (m_row.vfoStep == VfoStep::UpDown)
        p_send(QStringLiteral("SV;UP;SV;"));
}

void YaesuTextRadio::vfoBDown()
{
    if (m_row.vfoStep == VfoStep::Frequency) {
        if (m_vfoB > 10)
            p_send(QStringLiteral("FB%1;").arg(p_freq(m_vfoB - 10)));
    } else if (m_row.vfoStep == VfoStep::UpDown) {
        p_send(QStringLiteral("SV;DN;SV;"));
    }
}

// Copies the last decoded frequency of VFO B; the mode is not part of the command.
void YaesuTextRadio::vfoBToA()
{
    if (m_row.vfoCopies)
        p_send(QStringLiteral("FA%1;").arg(p_freq(m_vfoB)));
}

void YaesuTextRadio::vfoReverse()
{
    if (m_row.vfoCopies)
        p_send(QStringLiteral("SV;"));
}

void YaesuTextRadio::toggleSpotTone()
{
    if (!respondsTo(RadioOp::ToggleSpotTone))
        return;
    p_send(m_spotOn ? QStringLiteral("CS0;") : QStringLiteral("CS1;"));
    // No answer reports the spot tone, so its state is kept by counting commands. A change at the
    // radio's panel is not noticed here.
    m_spotOn = !m_spotOn;
}

void YaesuTextRadio::transmitMode()
{
    if (m_row.transmitCommands)
        p_send(QStringLiteral("MX1;"));
}

void YaesuTextRadio::receiveMode()
{
    if (m_row.transmitCommands)
        p_send(QStringLiteral("MX0;"));
}

// Switches between antennas 1 and 3, judged by the last AN0 answer. A radio on antenna 2 counts as
// not on 1 and goes to 1.
void YaesuTextRadio::toggleMainRXAntenna()
{
    if (m_row.antennaAnswers)
        p_send(m_mainAntenna1 ? QStringLiteral("AN03;") : QStringLiteral("AN01;"));
}

void YaesuTextRadio::toggleSubRXAntenna()
{
    if (m_row.antennaAnswers)
        p_send(m_subAntenna1 ? QStringLiteral("AN13;") : QStringLiteral("AN11;"));
}

// Messages count from 1. Outside the row's range it returns false and sends nothing, and no end
// notification will follow.
bool YaesuTextRadio::playDVRMessage(int n)
{
    if (n < 1 || n > m_row.playable)
        return false;
    p_send(m_row.playPrefix + QString::number(n) + QLatin1Char(';'));
    // After a true return, the voice-end tracker owns the duty of announcing the end.
    m_voiceEnd.playStarted(m_row.playingFromCommand);
    return true;
}

void YaesuTextRadio::recordDVRMessage(int n)
{
    if (n < 1 || n > m_row.recordable)
        return;
    // Kept because the same command is sent again to end the recording.
    m_recordCommand = QStringLiteral("LM0%1;").arg(n);
    p_send(m_recordCommand);
}

// Stops sending and, where the row says so, a recording begun by recordDVRMessage(). After
// recording message 1, the stop command is followed by "LM01;" once more.
void YaesuTextRadio::stopTransmitting()
{
    if (m_row.stopCommand.isEmpty())
        return;
    p_send(m_row.stopCommand);
    if (m_row.stopEndsRecording && !m_recordCommand.isEmpty())
        p_send(std::exchange(m_recordCommand, {}));
    m_voiceEnd.stopped();
}

// ---- registration ----

QL_REGISTER_RADIO_FAMILY(YaesuText)
{
    RadioTypes::Family family;
    family.name = YaesuTextRadio::familyName();
    family.factory = [](const RadioModel& model, const RadioTypes::RadioSlot& slot) -> Radio* {
        return new YaesuTextRadio(model, slot);
    };
    // The models registered here carry the same names rowFor() looks up when the factory builds a
    // driver.
    family.rows = YaesuTextRadio::rows();
    return family;
}
