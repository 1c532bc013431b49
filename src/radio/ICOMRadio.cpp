/*
 * Drives an Icom transceiver over the CI-V protocol by queueing commands and sending at most one
 * queued command per poll tick. The update handlers take the rig's replies, store the state,
 * publish it through the base class and queue the same read again, which keeps the polling alive.
 * Tuning, mode and split commands run inside a transaction that drops the pending poll reads on
 * entry and queues a full set on the outermost exit. Immediate commands bypass the queues. Both
 * sides share the VFO frequencies, the RIT/XIT state and the split flag, from which
 * publishFrequencies derives the receive and transmit frequencies.
 */
#include "radio/ICOMRadio.h"

#include "model/QLConstants.h"
#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/StatusLog.h"
#include "radio/RadioBands.h"
#include "radio/RadioController.h"
#include "radio/families/ICOMFamily.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <typeinfo>

Q_LOGGING_CATEGORY(lcRadioIcom, "quorvel.RadioIcom")

using namespace CIV;
namespace Cmd = CIV::Commands;

namespace {

// Returns null for a type name the family table does not know; the constructor then carries on
// without a rig. The host ID goes just to a rig class with network support, hence the
// dynamic_cast.
std::shared_ptr<ICOMRig> makeRig(const QString& typeName)
{
    const IcomFamily::Row* row = IcomFamily::row(typeName);
    if (!row) {
        qCCritical(lcRadioIcom, "No radio class found for %s", qUtf8Printable(typeName));
        return nullptr;
    }
    std::shared_ptr<ICOMRig> rig = ICOMRig::create(*row);
    if (auto* lan = dynamic_cast<ICOMLanEnabledRig*>(rig.get()))
        lan->setHostID(QStringLiteral("QuorvelLogger"));
    return rig;
}

// Milliseconds from the shared clock; the silence check and the voice memory timing both compare
// values taken here.
qint64 nowMs()
{
    return Clock::shared().now().toMSecsSinceEpoch();
}

// The poll set's reads: a fresh read of the same kind as a command, with its own priority;
// nothing for any other command.
std::optional<std::pair<CommandPtr, ICOMPollPriority>> freshPollRead(const BaseCommand& c)
{
    // typeid compares the exact class, so a subclass of a listed command would not match. A
    // command that carries a value is a set, not a read: RitEnable() gives a fresh read,
    // RitEnable(false) gives nothing. sendNow uses this to decide which commands may be repeated.
    const std::type_info& t = typeid(c);
    if (t == typeid(Cmd::ReadOpFrequency))
        return std::pair{CommandPtr(std::make_shared<Cmd::ReadOpFrequency>()), ICOMPollPriority::poll};
    if (t == typeid(Cmd::ReadOpMode))
        return std::pair{CommandPtr(std::make_shared<Cmd::ReadOpMode>()), ICOMPollPriority::poll};
    if (t == typeid(Cmd::RitEnable) && c.function() == CommandFunction::setread && !static_cast<const Cmd::RitEnable&>(c).value<"enable">())
        return std::pair{CommandPtr(std::make_shared<Cmd::RitEnable>()), ICOMPollPriority::poll};
    if (t == typeid(Cmd::XitEnable) && !static_cast<const Cmd::XitEnable&>(c).value<"enable">())
        return std::pair{CommandPtr(std::make_shared<Cmd::XitEnable>()), ICOMPollPriority::poll};
    if (t == typeid(Cmd::TransceiverStatus) && !static_cast<const Cmd::TransceiverStatus&>(c).value<"status">())
        return std::pair{CommandPtr(std::make_shared<Cmd::TransceiverStatus>()), ICOMPollPriority::poll};
    if (t == typeid(Cmd::RitXitOffset) && !static_cast<const Cmd::RitXitOffset&>(c).value<"offset">())
        return std::pair{CommandPtr(std::make_shared<Cmd::RitXitOffset>()), ICOMPollPriority::poll};
    if (t == typeid(Cmd::ReadSplitDupDD))
        return std::pair{CommandPtr(std::make_shared<Cmd::ReadSplitDupDD>()), ICOMPollPriority::slowpoll};
    return std::nullopt;
}

} // namespace

// ---- construction and the class-level lookups ----

ICOMRadio::ICOMRadio(const QString& typeName, std::optional<TransportSettings> settings, int which,
                     RadioDelegate* delegate, double pollRate, QObject* parent)
    : BaseRadio(settings ? makeRig(typeName) : nullptr, typeName, settings, which, delegate, pollRate, parent)
{
    // The base class holds the rig as a plain Rig; this is a second owner under the driver's own
    // type. The static cast is enough because makeRig is the one source of that pointer.
    m_rig = std::static_pointer_cast<ICOMRig>(sharedRig());
    // Completion callbacks in sendNow hold a weak reference to this flag, so a reply that arrives
    // after the destructor has run is dropped.
    m_alive = std::make_shared<bool>(true);
    // Without settings or with an unknown type there is no rig. The object still exists, and
    // enqueue refuses its commands.
    if (!m_rig) {
        setHasDVR(false);
        return;
    }
    // A read the radio does not answer within a second is lost (a slow line gets one tick more).
    m_rig->setRetryTimeout(std::max(kReadRetrySeconds, this->pollRate().value_or(0.25)));
    m_rig->setDelegate(this);
    setHasDVR(m_rig->hasVoiceTX());
    setHasPanadapter(m_rig->hasPanadapter());
    registerHandlers();
}

ICOMRadio::~ICOMRadio()
{
    // Released first, so that callbacks still pending in the rig find the driver gone. The rig is
    // shared and may outlive this object, while its handlers and delegate pointer refer to this,
    // so all of them are taken back here.
    m_alive.reset();
    if (m_rig) {
        for (const ResponseHandlerToken& token : m_handlerTokens)
            m_rig->removeResponseHandler(token);
        m_handlerTokens.clear();
        if (m_pan.handlerToken)
            m_rig->removeResponseHandler(*m_pan.handlerToken);
        m_pan.handlerToken.reset();
        m_rig->setDelegate(nullptr);
    }
}

// An unknown type name gets 19200 instead of an error.
qint32 ICOMRadio::defaultBaudRateForRadioType(const QString& typeName)
{
    const IcomFamily::Row* row = IcomFamily::row(typeName);
    return row ? row->defaultBaud : 19200;
}

namespace {
// The static is created on first use and shared by all ICOMRadio objects, so setTransportLookup
// changes the answer for every one of them. While the lookup is empty, tranportsForRadioType
// answers from the family table.
ICOMRadio::TransportLookup& transportLookup()
{
    static ICOMRadio::TransportLookup lookup;
    return lookup;
}
} // namespace

QStringList ICOMRadio::tranportsForRadioType(const QString& typeName)
{
    if (const TransportLookup& lookup = transportLookup())
        return lookup(typeName);
    const IcomFamily::Row* row = IcomFamily::row(typeName);
    if (!row) {
        qCCritical(lcRadioIcom, "No radio class found for %s", qUtf8Printable(typeName));
        return {};
    }
    // A model on the network protocol is reached over UDP first, then over its serial port.
    if (row->lanEnabled())
        return {QStringLiteral("udp"), QStringLiteral("serial")};
    return {QStringLiteral("serial")};
}

void ICOMRadio::setTransportLookup(TransportLookup lookup)
{
    transportLookup() = std::move(lookup);
}

// The add lambda deduces the command class T from the handler's parameter, so the signature of a
// handler decides which replies it gets. The tokens are kept for the destructor. The scope data
// handler is not among them: toggleScopeDataWithEnable adds it when the scope goes on.
void ICOMRadio::registerHandlers()
{
    auto add = [this]<class T>(void (ICOMRadio::*fn)(const std::shared_ptr<T>&)) {
        m_handlerTokens.push_back(m_rig->addResponseHandler<T>([this, fn](const std::shared_ptr<T>& c) { (this->*fn)(c); }));
    };
    add(&ICOMRadio::updateOperatingFrequencyT);
    add(&ICOMRadio::updateOperatingModeT);
    add(&ICOMRadio::updateOperatingFrequency);
    add(&ICOMRadio::updateOperatingMode);
    add(&ICOMRadio::updateTransceiverStatus);
    add(&ICOMRadio::updateRitXitOffset);
    add(&ICOMRadio::updateRitEnable);
    add(&ICOMRadio::updateXitEnable);
    add(&ICOMRadio::updateSplit);
    add(&ICOMRadio::updateBandStack);
}

// PlayDVRMessage depends on the rig having voice memories, which the constructor records. The
// other listed operations are answered with true whether or not there is a rig or a connection.
bool ICOMRadio::respondsTo(RadioOp op) const
{
    switch (op) {
    case RadioOp::ChangeModeToCW:
    case RadioOp::ChangeModeToSSB:
    case RadioOp::ChangeModeToFSK:
    case RadioOp::ChangeModeToFM:
    case RadioOp::ChangeBand:
    case RadioOp::HasBand:
    case RadioOp::TransmitMode:
    case RadioOp::ReceiveMode:
    case RadioOp::RitXitClear:
    case RadioOp::RitXitUp:
    case RadioOp::RitXitDown:
    case RadioOp::RitXitReverse:
    case RadioOp::ToggleRIT:
    case RadioOp::ToggleXIT:
    case RadioOp::VfoBToA:
    case RadioOp::VfoAToB:
    case RadioOp::ToggleSplit:
    case RadioOp::VfoAUp:
    case RadioOp::VfoBUp:
    case RadioOp::VfoADown:
    case RadioOp::VfoBDown:
    case RadioOp::VfoReverse:
    case RadioOp::StopTransmitting:
    case RadioOp::IsPlayingDVRMessage:
        return true;
    case RadioOp::PlayDVRMessage:
        return hasDVR();
    default:
        return false;
    }
}

// ---- connection ----

void ICOMRadio::radioConnected()
{
    // State of an earlier connection is dropped before the first reads are queued. The silence
    // clock starts here, as poll would otherwise measure from an old time and could report a loss
    // at once. The first reads go into the user list, which is served on every odd tick.
    m_pan.reset(true);
    m_vfoBSelected = false;
    m_replyUnderVfoB = false;
    m_lastHeardMs = nowMs();
    m_silenceReported = false;
    queuePollReads(ICOMPollPriority::user);
}

void ICOMRadio::radioDisconnected() {}

void ICOMRadio::disable()
{
    // The scope goes off before the link does: the radio would go on sending sweeps.
    if (m_pan.enabled) {
        if (m_pan.handlerToken && m_rig)
            m_rig->removeResponseHandler(*m_pan.handlerToken);
        m_pan.handlerToken.reset();
        m_pan.enabled = false;
        // Sent as immediate because the lists are emptied just below and enqueue refuses commands
        // once the link is down. For the same reason the base class's disable comes last.
        enqueue(std::make_shared<Cmd::ScopeOnOffStatus>(false), ICOMPollPriority::immediate);
        enqueue(std::make_shared<Cmd::ScopeDataOutput>(false), ICOMPollPriority::immediate);
    }
    m_user.clear();
    m_poll.clear();
    m_slowpoll.clear();
    BaseRadio::disable();
}

void ICOMRadio::radioSentPacket(ICOMRig&, const CommandPtr&)
{
    // Restarts the silence measurement that poll checks; what the packet contains does not matter.
    m_lastHeardMs = nowMs();
}

// ---- queues and the poll cycle ----

std::deque<CommandPtr>& ICOMRadio::list(ICOMPollPriority priority)
{
    // Immediate commands never wait in a list, so asking for theirs is a programming error and
    // ends the program. The returned reference is the member itself; queue reuses this function
    // through a const_cast and hands out a const view.
    switch (priority) {
    case ICOMPollPriority::user:
        return m_user;
    case ICOMPollPriority::poll:
        return m_poll;
    case ICOMPollPriority::slowpoll:
        return m_slowpoll;
    case ICOMPollPriority::immediate:
        break;
    }
    qFatal("No command list for the immediate priority");
}

const std::deque<CommandPtr>& ICOMRadio::queue(ICOMPollPriority priority) const
{
    return const_cast<ICOMRadio*>(this)->list(priority);
}

// Without a rig or a connection the command is logged and dropped, not kept for later. An
// immediate command goes straight to sendNow. The others wait at the end of their list until poll
// takes them, so commands of the same priority leave in the order they came, and sequences such as
// select, then tune depend on that.
void ICOMRadio::enqueue(const CommandPtr& command, ICOMPollPriority priority)
{
    if (!m_rig) {
        qCCritical(lcRadioIcom, "Attempting to enqueue command but radio does not exist: %s",
                   qUtf8Printable(command->description()));
        return;
    }
    if (m_rig->availability() != ConnectedStatus::connected) {
        qCCritical(lcRadioIcom, "Attempting to enqueue command but radio transport is not connected: %s",
                   qUtf8Printable(command->description()));
        return;
    }
    if (priority == ICOMPollPriority::immediate) {
        sendNow(command, true);
        return;
    }
    list(priority).push_back(command);
}

// The VFO selection is tracked when a command goes out, not when it is queued, so m_vfoBSelected
// follows what the radio was last told. Other commands are simply sent; poll reads get a
// completion callback that notes their VFO and repeats a lost read.
void ICOMRadio::sendNow(const CommandPtr& command, bool retryAllowed)
{
    const std::type_info& t = typeid(*command);
    if (t == typeid(Cmd::SelectVFOA))
        m_vfoBSelected = false;
    else if (t == typeid(Cmd::SelectVFOB))
        m_vfoBSelected = true;
    // Copied now, because the selection may change before the reply arrives. With SelectVFOB, a
    // frequency read and SelectVFOA sent in turn, the reply to the read still counts for VFO B.
    const bool underVfoB = m_vfoBSelected;
    const bool isFrequencyRead = t == typeid(Cmd::ReadOpFrequency);
    const bool isPollRead = freshPollRead(*command).has_value();
    if (!isFrequencyRead && !isPollRead) {
        m_rig->send(command);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_rig->sendCommand(command, [this, alive, command, underVfoB, isFrequencyRead, retryAllowed](const CommandPtr&, bool ok) {
        if (alive.expired())
            return;
        if (ok) {
            // The reply's handlers run next: they learn which VFO this read was made under.
            if (isFrequencyRead)
                m_replyUnderVfoB = underVfoB;
            return;
        }
        // Lost or refused: sent once more, at the read's own priority, never a second time.
        if (!retryAllowed || isInTransaction() || !m_rig || m_rig->availability() != ConnectedStatus::connected)
            return;
        // A new command object is queued and noted in m_noRetry; poll finds it there and passes
        // retryAllowed as false. A failure during a transaction needs no repeat, since the
        // outermost exit queues the whole set of reads anyway.
        if (auto again = freshPollRead(*command)) {
            qCInfo(lcRadioIcom, "No answer to %s, sending it again", qUtf8Printable(command->description()));
            m_noRetry.insert(again->first.get());
            list(again->second).push_back(again->first);
        }
    });
}

// One tick checks for a silent radio, then for a voice memory that did not start, and then sends
// at most one queued command. The silence check comes first because it stops the timer and makes
// the rest pointless.
void ICOMRadio::poll()
{
    if (!m_rig)
        return;
    const qint64 now = nowMs();
    if (!m_silenceReported && m_rig->availability() == ConnectedStatus::connected
        && now - m_lastHeardMs >= qint64(kSilenceSeconds * 1000)) {
        // Set before the report, so that one silence is reported once; radioConnected clears it
        // for the next connection.
        m_silenceReported = true;
        qCInfo(lcRadioIcom, "Nothing heard from the radio for %lld ms", now - m_lastHeardMs);
        stopPolling();
        reportError(QStringLiteral("%1 connected via %2 did not answer for %3 s")
                        .arg(m_rig->description(), m_rig->transport()->description())
                        .arg(kSilenceSeconds));
        return;
    }
    // The end of a play is recognised by the return from transmit to receive. If the radio never
    // keyed, that return cannot come, so this time-out ends the play instead.
    if (m_isPlayingDVRMessage && !m_sawTxDuringPlay && now - m_playStartedMs >= qint64(kPlayStartSeconds * 1000)) {
        StatusLog::shared().informUser(QStringLiteral("Radio %1 (%2) did not start playing voice memory %3")
                                           .arg(whichRadio() + 1)
                                           .arg(radioTypeName())
                                           .arg(m_playingNumber));
        endPlay();
    }
    // Odd ticks serve the user list. An even tick serves the slow list if the count is divisible
    // by the number behind slowpoll, else the poll list, so changing that enum value changes the
    // schedule. Count 0 picks the slow list, 1 and 3 the user list. A tick whose list is empty
    // sends nothing and does not turn to another list, but it still counts.
    const int n = m_pollCount;
    std::deque<CommandPtr>& chosen = (n % 2 == 1) ? m_user : (n % int(ICOMPollPriority::slowpoll) == 0 ? m_slowpoll : m_poll);
    if (!chosen.empty()) {
        CommandPtr command = std::move(chosen.front());
        chosen.pop_front();
        const bool retryAllowed = m_noRetry.erase(command.get()) == 0;
        sendNow(command, retryAllowed);
    }
    ++m_pollCount;
}

// Without an argument each read goes to its own list; a given priority replaces all of them, as
// radioConnected does with user. CWPitch and IFWidth are not known to freshPollRead, so these two
// are sent without a repeat on failure.
void ICOMRadio::queuePollReads(std::optional<ICOMPollPriority> priority)
{
    auto put = [&](CommandPtr c, ICOMPollPriority own) { enqueue(c, priority.value_or(own)); };
    put(std::make_shared<Cmd::ReadOpFrequency>(), ICOMPollPriority::poll);
    put(std::make_shared<Cmd::ReadOpMode>(), ICOMPollPriority::poll);
    put(std::make_shared<Cmd::RitEnable>(), ICOMPollPriority::poll);
    put(std::make_shared<Cmd::XitEnable>(), ICOMPollPriority::poll);
    put(std::make_shared<Cmd::TransceiverStatus>(), ICOMPollPriority::poll);
    put(std::make_shared<Cmd::RitXitOffset>(), ICOMPollPriority::poll);
    put(std::make_shared<Cmd::ReadSplitDupDD>(), ICOMPollPriority::slowpoll);
    put(std::make_shared<Cmd::CWPitch>(), ICOMPollPriority::slowpoll);
    put(std::make_shared<Cmd::IFWidth>(), ICOMPollPriority::poll);
}

// ---- transactions ----

void ICOMRadio::enter()
{
    // Level 0 means the outermost entry. Pending reads are dropped because the exit queues a new
    // set. The user list stays, as it may still hold operator commands from an earlier
    // transaction.
    if (m_transactionLevel == 0) {
        m_poll.clear();
        m_slowpoll.clear();
    }
    ++m_transactionLevel;
}

void ICOMRadio::exitWithError(const std::optional<QLError>&)
{
    // An exit without its enter ends the program. Inner levels just count down, so ritXitClear
    // called inside changeReceiveFrequency adds no set of reads of its own; the outermost exit
    // queues one for the whole change.
    if (m_transactionLevel < 1)
        qFatal("Underflow in transaction level");
    --m_transactionLevel;
    if (m_transactionLevel == 0)
        queuePollReads();
}

// An exception thrown by body stops here and becomes a QLError, so that exitWithError still lowers
// the level. The body runs at once, but apart from immediate commands its work is merely queued
// when this returns.
void ICOMRadio::withTransaction(const std::function<void()>& body)
{
    enter();
    std::optional<QLError> failure;
    try {
        body();
    } catch (const std::exception& e) {
        failure = QLError::make(QString::fromUtf8(e.what()));
    } catch (...) {
        failure = QLError::make(QStringLiteral("Unknown error"));
    }
    exitWithError(failure);
}

// ---- VFO bookkeeping ----

quint64 ICOMRadio::radioModeFor(Mode mode)
{
    // Some CI-V modes share a number: RTTY and RTTY_R give 10, PSK and PSK_R give 11. No mode maps
    // to 0, so civModeFor(0) finds nothing.
    switch (mode) {
    case Mode::LSB:
        return 1;
    case Mode::USB:
        return 2;
    case Mode::AM:
        return 7;
    case Mode::CW:
        return 3;
    case Mode::RTTY:
    case Mode::RTTY_R:
        return 10;
    case Mode::FM:
        return 8;
    case Mode::CW_R:
        return 4;
    case Mode::PSK:
    case Mode::PSK_R:
        return 11;
    }
    return 0;
}

std::optional<Mode> ICOMRadio::civModeFor(quint64 radioMode)
{
    // The first CI-V mode, in the package's case order, that maps to the radio mode.
    static const Mode order[] = {Mode::LSB, Mode::USB, Mode::AM, Mode::CW, Mode::RTTY,
                                 Mode::FM, Mode::CW_R, Mode::RTTY_R, Mode::PSK, Mode::PSK_R};
    // The order of the array decides shared numbers: 10 comes back as RTTY and 11 as PSK, so the
    // reverse variants of these two are lost in a round trip.
    for (Mode m : order)
        if (radioModeFor(m) == radioMode)
            return m;
    return std::nullopt;
}

// The numbers do not share one unit: 20 is in metres, 70 is the 70 cm band and 1200 the 23 cm
// band. A band without an entry, such as 60, gives nullopt, and changeBand then queues no command.
std::optional<CIV::Band> ICOMRadio::bandStackBandFor(int band)
{
    switch (band) {
    case 160: return CIV::Band::Band160m;
    case 80: return CIV::Band::Band80m;
    case 40: return CIV::Band::Band40m;
    case 30: return CIV::Band::Band30m;
    case 20: return CIV::Band::Band20m;
    case 17: return CIV::Band::Band17m;
    case 15: return CIV::Band::Band15m;
    case 12: return CIV::Band::Band12m;
    case 10: return CIV::Band::Band10m;
    case 6: return CIV::Band::Band6m;
    case 2: return CIV::Band::Band2m;
    case 70: return CIV::Band::Band70cm;
    case 1200: return CIV::Band::Band23cm;
    default: return std::nullopt;
    }
}

bool ICOMRadio::isSidebandMode() const
{
    return radioMode() == 1 || radioMode() == 2;
}

bool ICOMRadio::isSupportedFrequency(quint64 hz) const
{
    if (!m_rig)
        return false;
    // Band 0 counts as no band at all and is refused before the rig's own list is asked.
    const int band = RadioBands::bandForFrequency(hz);
    if (band == 0)
        return false;
    return m_rig->bands().contains(::Band(band));
}

// The mode and frequency commands name no VFO and act on the selected one, so the selection has to
// go first and all three must share one list. The mode is the last one published; if that maps to
// no CI-V mode, the mode command is left out.
void ICOMRadio::tuneVFOA(quint64 hz)
{
    enqueue(std::make_shared<Cmd::SelectVFOA>(), ICOMPollPriority::user);
    if (const auto mode = civModeFor(radioMode()))
        enqueue(std::make_shared<Cmd::SetOpMode>(*mode, std::optional<Filter>()), ICOMPollPriority::user);
    enqueue(std::make_shared<Cmd::SetOpFrequency>(Frequency{hz}), ICOMPollPriority::user);
}

// Leaves the radio on VFO B. A caller that wants it back on A must select A afterwards, as
// changeReceiveFrequency does by calling tuneVFOA last.
void ICOMRadio::tuneVFOB(quint64 hz)
{
    enqueue(std::make_shared<Cmd::SelectVFOB>(), ICOMPollPriority::user);
    if (const auto mode = civModeFor(radioMode()))
        enqueue(std::make_shared<Cmd::SetOpMode>(*mode, std::optional<Filter>()), ICOMPollPriority::user);
    enqueue(std::make_shared<Cmd::SetOpFrequency>(Frequency{hz}), ICOMPollPriority::user);
}

// While VFO B is still 0 it takes A's frequency, so a split reported before B has been read does
// not publish a transmit frequency of 0.
void ICOMRadio::updateVFOA(quint64 hz)
{
    if (m_vfoB == 0)
        m_vfoB = hz;
    m_vfoA = hz;
    publishFrequencies();
}

void ICOMRadio::publishFrequencies()
{
    // A negative sum (an offset below a VFO still at 0) publishes 0, never a wrapped value.
    auto clamp = [](qint64 v) { return v < 0 ? quint64(0) : quint64(v); };
    // RIT shifts just the receive side and XIT just the transmit side, both by the same offset.
    // With A at 14200000, B at 14205000, an offset of 500 and split and XIT on, receive is
    // 14200000 and transmit 14205500. The sums are signed because the offset can be negative.
    const qint64 rx = qint64(m_vfoA) + (m_ritIsOn ? m_ritXitOffset : 0);
    const qint64 tx = qint64(m_splitIsOn ? m_vfoB : m_vfoA) + (m_xitIsOn ? m_ritXitOffset : 0);
    updateMainReceiveFrequency(clamp(rx));
    updateTransmitFrequency(clamp(tx));
}

void ICOMRadio::stepVFO(int vfo, bool up)
{
    // vfo 1 means A and other values mean B. The stored frequency moves at once, so a quick second
    // step builds on the first: in sideband 14200000 becomes 14200050, then 14200100. A downward
    // step from a frequency no larger than the step is refused, which keeps the unsigned value
    // from reaching 0 or wrapping.
    const quint64 step = isSidebandMode() ? 50 : 20;
    quint64& f = vfo == 1 ? m_vfoA : m_vfoB;
    // Before the radio has reported a frequency there is nothing to step from.
    if (f == 0 || (!up && f <= step))
        return;
    f = up ? f + step : f - step;
    if (vfo == 1) {
        enqueue(std::make_shared<Cmd::SelectVFOA>(), ICOMPollPriority::user);
        enqueue(std::make_shared<Cmd::SetOpFrequency>(Frequency{f}), ICOMPollPriority::user);
    } else {
        enqueue(std::make_shared<Cmd::SelectVFOB>(), ICOMPollPriority::user);
        enqueue(std::make_shared<Cmd::SetOpFrequency>(Frequency{f}), ICOMPollPriority::user);
        // The radio goes back to operating on VFO A, the one this driver follows.
        enqueue(std::make_shared<Cmd::SelectVFOA>(), ICOMPollPriority::user);
    }
}

// ---- operator commands ----

void ICOMRadio::changeReceiveFrequency(quint64 rx, quint64 tx, const QString& qsoModeName)
{
    if (!m_rig)
        return;
    // Both frequencies are checked before anything is queued, so an unsupported pair leaves the
    // radio as it was.
    if (!isSupportedFrequency(rx) || !isSupportedFrequency(tx))
        return;
    withTransaction([&] {
        // The signed gap picks the method: 0 needs neither offset nor split, a gap below
        // ritOffsetThreshold becomes an XIT offset, and a larger one uses VFO B with split.
        // Receive 14195000 and transmit 14194500 give -500; the threshold test sees 500, while the
        // radio gets the offset with its sign.
        const qint64 d = qint64(tx) - qint64(rx);
        m_vfoA = rx;
        if (d == 0) {
            ritXitClear();
            tuneVFOA(rx);
            if (m_splitIsOn)
                enqueue(std::make_shared<Cmd::SetSplitOff>(), ICOMPollPriority::user);
        } else if (std::llabs(d) < ritOffsetThreshold) {
            enqueue(std::make_shared<Cmd::RitXitOffset>(CIV::RitXitOffset{d}), ICOMPollPriority::user);
            if (!m_xitIsOn)
                enqueue(std::make_shared<Cmd::XitEnable>(true), ICOMPollPriority::user);
            // RIT has to be off here, or the offset meant for transmitting would shift the receive
            // frequency as well.
            if (m_ritIsOn)
                enqueue(std::make_shared<Cmd::RitEnable>(false), ICOMPollPriority::user);
            tuneVFOA(rx);
            if (m_splitIsOn)
                enqueue(std::make_shared<Cmd::SetSplitOff>(), ICOMPollPriority::user);
        } else {
            m_vfoB = tx;
            ritXitClear();
            if (m_ritIsOn)
                enqueue(std::make_shared<Cmd::RitEnable>(false), ICOMPollPriority::user);
            if (m_xitIsOn)
                enqueue(std::make_shared<Cmd::XitEnable>(false), ICOMPollPriority::user);
            // B is tuned first and A last, so the radio is back on A, the VFO it receives on,
            // before split is switched on.
            tuneVFOB(tx);
            tuneVFOA(rx);
            if (!m_splitIsOn)
                enqueue(std::make_shared<Cmd::SetSplitOn>(), ICOMPollPriority::user);
        }
        // Queued after tuneVFOA, which sends the previous mode; the requested mode therefore has
        // the last word on VFO A.
        if (!qsoModeName.isEmpty())
            queueMode(qsoModeName, tx);
    });
}

void ICOMRadio::queueMode(const QString& qsoModeName, quint64 txHz)
{
    // The name becomes a QSO mode and that a radio mode number, with the transmit frequency taking
    // part in the second step. If no CI-V mode matches, a warning is logged and just the mode
    // change is left out; the tuning already queued still goes out.
    const quint64 qsoMode = QLConstants::qsoModeFromQsoModeName(qsoModeName);
    const quint64 radioModeNumber = QLConstants::radioModeFromQsoMode(qint64(qsoMode), txHz);
    const auto mode = civModeFor(radioModeNumber);
    if (!mode) {
        qCWarning(lcRadioIcom).noquote() << QStringLiteral("Error: No CI-V mode enum found for %1: %2")
                                                .arg(qsoModeName)
                                                .arg(radioModeNumber);
        return;
    }
    enqueue(std::make_shared<Cmd::SetOpMode>(*mode, std::optional<Filter>()), ICOMPollPriority::user);
}

void ICOMRadio::vfoAUp()
{
    withTransaction([&] { stepVFO(1, true); });
}

void ICOMRadio::vfoADown()
{
    withTransaction([&] { stepVFO(1, false); });
}

void ICOMRadio::vfoBUp()
{
    withTransaction([&] { stepVFO(2, true); });
}

void ICOMRadio::vfoBDown()
{
    withTransaction([&] { stepVFO(2, false); });
}

void ICOMRadio::equalizeAB()
{
    withTransaction([&] {
        enqueue(std::make_shared<Cmd::EqualizeMainAndSubBands>(), ICOMPollPriority::user);
        enqueue(std::make_shared<Cmd::EqualizeVFOAAndVFOB>(), ICOMPollPriority::user);
    });
}

void ICOMRadio::vfoAToB()
{
    // The source is selected first, and the commands of equalizeAB follow it in the same list. The
    // inner transaction of equalizeAB merely raises the level.
    withTransaction([&] {
        enqueue(std::make_shared<Cmd::SelectMainBand>(), ICOMPollPriority::user);
        enqueue(std::make_shared<Cmd::SelectVFOA>(), ICOMPollPriority::user);
        equalizeAB();
    });
}

void ICOMRadio::vfoBToA()
{
    withTransaction([&] {
        enqueue(std::make_shared<Cmd::SelectSubBand>(), ICOMPollPriority::user);
        enqueue(std::make_shared<Cmd::SelectVFOB>(), ICOMPollPriority::user);
        equalizeAB();
    });
}

void ICOMRadio::vfoReverse()
{
    withTransaction([&] { enqueue(std::make_shared<Cmd::ExchangeMainAndSubBands>(), ICOMPollPriority::user); });
}

void ICOMRadio::changeModeToCW()
{
    withTransaction([&] { enqueue(std::make_shared<Cmd::SetOpMode>(Mode::CW, std::optional<Filter>()), ICOMPollPriority::user); });
}

void ICOMRadio::changeModeToSSB()
{
    // The transmit frequency decides the sideband: 7100000 gives LSB, 14200000 gives USB. Exactly
    // 14000000 is already USB, and a frequency of 0 gives LSB.
    const Mode mode = transmitFrequency() < 14000000 ? Mode::LSB : Mode::USB;
    withTransaction([&] { enqueue(std::make_shared<Cmd::SetOpMode>(mode, std::optional<Filter>()), ICOMPollPriority::user); });
}

void ICOMRadio::changeModeToFSK()
{
    withTransaction([&] { enqueue(std::make_shared<Cmd::SetOpMode>(Mode::RTTY, std::optional<Filter>()), ICOMPollPriority::user); });
}

void ICOMRadio::changeModeToFM()
{
    withTransaction([&] { enqueue(std::make_shared<Cmd::SetOpMode>(Mode::FM, std::optional<Filter>()), ICOMPollPriority::user); });
}

void ICOMRadio::changeBand(int band)
{
    withTransaction([&] {
        const auto stackBand = bandStackBandFor(band);
        // This return leaves just the lambda; the transaction still ends normally and queues the
        // reads.
        if (!stackBand)
            return;
        if (m_splitIsOn)
            enqueue(std::make_shared<Cmd::SetSplitOff>(), ICOMPollPriority::user);
        // Asks for the newest register of the band and sets no frequency itself. The radio's
        // answer reaches updateBandStack, which does the tuning.
        enqueue(std::make_shared<Cmd::BandStackRegister>(*stackBand, CIV::BandStackRegister::Newest,
                                                         std::optional<BandStackFormat>()),
                ICOMPollPriority::user);
    });
}

bool ICOMRadio::hasBand(int band) const
{
    return m_rig && m_rig->bands().contains(::Band(band));
}

void ICOMRadio::toggleSplit()
{
    // The flag is not changed here but follows the radio's answer in updateSplit. toggleRIT and
    // toggleXIT work the same way with updateRitEnable and updateXitEnable.
    withTransaction([&] {
        if (m_splitIsOn)
            enqueue(std::make_shared<Cmd::SetSplitOff>(), ICOMPollPriority::user);
        else
            enqueue(std::make_shared<Cmd::SetSplitOn>(), ICOMPollPriority::user);
    });
}

void ICOMRadio::ritXitClear()
{
    // RIT and XIT share one offset, so 0 cancels the shift of both without switching either off.
    withTransaction([&] { enqueue(std::make_shared<Cmd::RitXitOffset>(CIV::RitXitOffset{0}), ICOMPollPriority::user); });
}

void ICOMRadio::toggleRIT()
{
    withTransaction([&] { enqueue(std::make_shared<Cmd::RitEnable>(!m_ritIsOn), ICOMPollPriority::user); });
}

void ICOMRadio::toggleXIT()
{
    withTransaction([&] { enqueue(std::make_shared<Cmd::XitEnable>(!m_xitIsOn), ICOMPollPriority::user); });
}

void ICOMRadio::ritXitUp()
{
    withTransaction([&] {
        // The step starts from the last offset the radio reported: 40 becomes 140 in sideband and
        // 60 in other modes. The new value is stored when the radio reports it back, in
        // updateRitXitOffset.
        const qint64 offset = m_ritXitOffset + (isSidebandMode() ? 100 : 20);
        withTransaction([&] { enqueue(std::make_shared<Cmd::RitXitOffset>(CIV::RitXitOffset{offset}), ICOMPollPriority::user); });
    });
}

void ICOMRadio::ritXitDown()
{
    withTransaction([&] {
        const qint64 offset = m_ritXitOffset - (isSidebandMode() ? 100 : 20);
        withTransaction([&] { enqueue(std::make_shared<Cmd::RitXitOffset>(CIV::RitXitOffset{offset}), ICOMPollPriority::user); });
    });
}

void ICOMRadio::ritXitReverse()
{
    withTransaction([&] {
        toggleRIT();
        toggleXIT();
    });
}

void ICOMRadio::transmitMode()
{
    // Immediate priority makes keying independent of the poll timer and of commands still waiting
    // in the lists.
    withTransaction([&] {
        enqueue(std::make_shared<Cmd::TransceiverStatus>(CIV::TransceiverStatus::TX), ICOMPollPriority::immediate);
    });
}

void ICOMRadio::receiveMode()
{
    withTransaction([&] {
        enqueue(std::make_shared<Cmd::TransceiverStatus>(CIV::TransceiverStatus::RX), ICOMPollPriority::immediate);
    });
}

void ICOMRadio::stopTransmitting()
{
    // The flag is cleared here and not through endPlay, so a play stopped this way posts no
    // RadioDidEndDVRPlay. The return to receive is sent at once, without waiting for a tick.
    if (m_isPlayingDVRMessage) {
        enqueue(std::make_shared<Cmd::Voice_TX>(VoiceTxOperation::Stop), ICOMPollPriority::user);
        m_isPlayingDVRMessage = false;
    }
    enqueue(std::make_shared<Cmd::TransceiverStatus>(CIV::TransceiverStatus::RX), ICOMPollPriority::immediate);
}

bool ICOMRadio::playDVRMessage(int n)
{
    // A play under way is stopped first, even when n then proves to be out of range and the call
    // returns false.
    if (m_isPlayingDVRMessage) {
        enqueue(std::make_shared<Cmd::Voice_TX>(VoiceTxOperation::Stop), ICOMPollPriority::user);
        m_isPlayingDVRMessage = false;
    }
    if (n < 0 || n > 8)
        return false;
    // The start time-out in poll counts from here, so the time the command waits in the user list
    // is included. m_sawTxDuringPlay must be false again, or the transmission of an earlier
    // message could end this play too soon.
    m_isPlayingDVRMessage = true;
    m_sawTxDuringPlay = false;
    m_playStartedMs = nowMs();
    m_playingNumber = n;
    enqueue(std::make_shared<Cmd::Voice_TX>(VoiceTxOperation(n)), ICOMPollPriority::user);
    return true;
}

void ICOMRadio::endPlay()
{
    // The flags are cleared before the notification, so an observer called from it already finds
    // the play finished.
    m_isPlayingDVRMessage = false;
    m_sawTxDuringPlay = false;
    NotificationCenter::defaultCenter().post(QStringLiteral("RadioDidEndDVRPlay"), this);
}

// ---- response handlers ----

bool ICOMRadio::handlerPrologue(const char* name, const BaseCommand& command) const
{
    // The result is false during a transaction. The caller then ignores the reply, which may
    // describe a state the transaction is just replacing; the reads queued at its end bring the
    // current one.
    qCDebug(lcRadioIcom, "%s[inTransaction=%d]: %s", name, int(isInTransaction()), qUtf8Printable(command.description()));
    return !isInTransaction();
}

void ICOMRadio::warnAbsent(const char* name, const char* what) const
{
    qCWarning(lcRadioIcom, "[%s] Warning: Received nil %s in response from ICOM radio", name, what);
}

void ICOMRadio::takeFrequency(quint64 hz, bool underVfoB)
{
    if (underVfoB) {
        // VFO B's frequency, read while it was selected: kept, not the operating frequency.
        m_vfoB = hz;
        return;
    }
    updateVFOA(hz);
}

void ICOMRadio::updateOperatingFrequencyT(const std::shared_ptr<Cmd::TransceiveFrequencyData>& c)
{
    static const char* name = "updateOperatingFrequency_T(_:)";
    const auto* f = handlerField<"frequency">(name, *c, "frequency");
    if (!f)
        return;
    // A report the radio sends on its own belongs to no read, so the current selection decides
    // which VFO it is for. Nothing is queued afterwards, since nothing was asked.
    takeFrequency(f->value, m_vfoBSelected);
}

void ICOMRadio::updateOperatingFrequency(const std::shared_ptr<Cmd::ReadOpFrequency>& c)
{
    static const char* name = "updateOperatingFrequency(_:)";
    // Taken and cleared before the early return, so a reply without a usable frequency cannot pass
    // its VFO mark on to the next one.
    const bool underVfoB = std::exchange(m_replyUnderVfoB, false);
    const auto* f = handlerField<"frequency">(name, *c, "frequency");
    if (!f)
        return;
    takeFrequency(f->value, underVfoB);
    enqueue(std::make_shared<Cmd::ReadOpFrequency>(), ICOMPollPriority::poll);
}

void ICOMRadio::updateOperatingModeT(const std::shared_ptr<Cmd::TransceiveMode>& c)
{
    static const char* name = "updateOperatingMode_T(_:)";
    const auto* m = handlerField<"mode">(name, *c, "mode");
    if (!m)
        return;
    updateRadioMode(radioModeFor(*m));
}

void ICOMRadio::updateOperatingMode(const std::shared_ptr<Cmd::ReadOpMode>& c)
{
    static const char* name = "updateOperatingMode(_:)";
    const auto* m = handlerField<"mode">(name, *c, "mode");
    if (!m)
        return;
    updateRadioMode(radioModeFor(*m));
    enqueue(std::make_shared<Cmd::ReadOpMode>(), ICOMPollPriority::poll);
}

void ICOMRadio::updateTransceiverStatus(const std::shared_ptr<Cmd::TransceiverStatus>& c)
{
    static const char* name = "updateTransceiverStatus(_:)";
    const auto* s = handlerField<"status">(name, *c, "status");
    if (!s)
        return;
    m_rxTxStatus = *s;
    if (m_isPlayingDVRMessage) {
        // A play ends when the radio returns to receive after it has keyed for the message.
        if (*s == CIV::TransceiverStatus::TX)
            m_sawTxDuringPlay = true;
        else if (m_sawTxDuringPlay)
            endPlay();
    }
    // While a message plays, the status read goes to the user list, so that polling sees the
    // change to transmit and back sooner. The flag is tested after endPlay may have cleared it, so
    // the reply that ends the play puts the read back on the poll list.
    enqueue(std::make_shared<Cmd::TransceiverStatus>(),
            m_isPlayingDVRMessage ? ICOMPollPriority::user : ICOMPollPriority::poll);
}

void ICOMRadio::updateRitXitOffset(const std::shared_ptr<Cmd::RitXitOffset>& c)
{
    static const char* name = "updateRitXitOffset(_:)";
    const auto* o = handlerField<"offset">(name, *c, "offset");
    if (!o)
        return;
    m_ritXitOffset = o->value;
    publishFrequencies();
    enqueue(std::make_shared<Cmd::RitXitOffset>(), ICOMPollPriority::poll);
}

void ICOMRadio::updateRitEnable(const std::shared_ptr<Cmd::RitEnable>& c)
{
    static const char* name = "updateRitEnable(_:)";
    const auto* e = handlerField<"enable">(name, *c, "enable");
    if (!e)
        return;
    m_ritIsOn = *e;
    // The published receive frequency depends on RIT, so it can change although no VFO has moved.
    // The offset, XIT and split handlers publish for the same reason.
    publishFrequencies();
    enqueue(std::make_shared<Cmd::RitEnable>(), ICOMPollPriority::poll);
}

void ICOMRadio::updateXitEnable(const std::shared_ptr<Cmd::XitEnable>& c)
{
    static const char* name = "updateXitEnable(_:)";
    const auto* e = handlerField<"enable">(name, *c, "enable");
    if (!e)
        return;
    m_xitIsOn = *e;
    publishFrequencies();
    enqueue(std::make_shared<Cmd::XitEnable>(), ICOMPollPriority::poll);
}

void ICOMRadio::updateSplit(const std::shared_ptr<Cmd::ReadSplitDupDD>& c)
{
    static const char* name = "updateSplit(_:)";
    const auto* v = handlerField<"value">(name, *c, "split value");
    if (!v)
        return;
    // The first split reply starts one reading of both VFOs, as the regular reads do not select B.
    // Selections and reads share the user list, so each read goes out under its own VFO, and A
    // comes last so that the radio ends on it.
    if (m_initialSplitRead) {
        enqueue(std::make_shared<Cmd::SelectVFOB>(), ICOMPollPriority::user);
        enqueue(std::make_shared<Cmd::ReadOpFrequency>(), ICOMPollPriority::user);
        enqueue(std::make_shared<Cmd::SelectVFOA>(), ICOMPollPriority::user);
        enqueue(std::make_shared<Cmd::ReadOpFrequency>(), ICOMPollPriority::user);
        m_initialSplitRead = false;
    }
    // Replies other than SplitOn all count as split off.
    m_splitIsOn = *v == SplitDupDD::SplitOn;
    publishFrequencies();
    enqueue(std::make_shared<Cmd::ReadSplitDupDD>(), ICOMPollPriority::slowpoll);
}

void ICOMRadio::updateBandStack(const std::shared_ptr<Cmd::BandStackRegister>& c)
{
    static const char* name = "updateBandStack(_:)";
    if (!handlerPrologue(name, *c))
        return;
    const auto& info = c->value<"info">();
    if (!info || !info->frequency) {
        warnAbsent(name, "bandstack value");
        return;
    }
    const quint64 f = info->frequency->value;
    withTransaction([&] {
        // The register's frequency is sent to VFO A and stored for both VFOs, so
        // publishFrequencies gives the new band without waiting for a read. This reply answers
        // changeBand and not a poll, so the register is not asked for again.
        tuneVFOA(f);
        m_vfoA = f;
        m_vfoB = f;
        publishFrequencies();
    });
}

// ---- scope ----

bool ICOMRadio::hasMainPan() const
{
    return m_rig && m_rig->hasPanadapter();
}

void ICOMRadio::updatePanadapterStatus()
{
    // The delegate has to be a RadioController with a panadapter link; otherwise there is nobody
    // to tell and the call does nothing.
    auto* hub = dynamic_cast<RadioController*>(radioDelegate());
    RadioPanadapterLink* link = hub ? hub->links().panadapters : nullptr;
    if (!link)
        return;
    const int radio = int(whichRadio());
    link->updateReferenceLevel(radio, u'A', 0, 1);
    link->setScale(radio, u'A', 60.0);
}

bool ICOMRadio::suppliesDbBinDataForType(char16_t type) const
{
    return type == u'A' && hasMainPan();
}

void ICOMRadio::addDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type)
{
    if (type != u'A' || !subscriber)
        return;
    // The scope runs on demand: the first subscriber switches it on, and in removeDbBinSubscriber
    // the last one to leave switches it off. A subscriber added twice gets each frame twice, and a
    // single removal takes out both entries.
    const bool wasEmpty = m_pan.subscribers.isEmpty();
    m_pan.subscribers.append(subscriber);
    if (wasEmpty)
        toggleScopeDataWithEnable(true);
}

void ICOMRadio::removeDbBinSubscriber(PanadapterSubscriber* subscriber, char16_t type)
{
    if (type != u'A')
        return;
    m_pan.subscribers.removeAll(subscriber);
    if (m_pan.subscribers.isEmpty())
        toggleScopeDataWithEnable(false);
}

void ICOMRadio::toggleScopeDataWithEnable(bool enable)
{
    // Repeated calls for the same state do nothing, so a removal while the scope is already off
    // sends no commands.
    if (m_pan.enabled == enable)
        return;
    if (enable) {
        // The handler is in place before the radio is told to send, so the first packets find a
        // receiver.
        if (m_rig)
            m_pan.handlerToken = m_rig->addResponseHandler<Cmd::ScopeData>(
                [this](const std::shared_ptr<Cmd::ScopeData>& c) { handleScopeData(c); });
        else
            m_pan.handlerToken.reset();
    } else {
        if (!m_pan.handlerToken)
            qCCritical(lcRadioIcom, "Trying to disable panadapter, but no ScopeData handler was in place");
        else if (m_rig)
            m_rig->removeResponseHandler(*m_pan.handlerToken);
        m_pan.handlerToken.reset();
    }
    withTransaction([&] {
        m_pan.enabled = enable;
        enqueue(std::make_shared<Cmd::ScopeOnOffStatus>(enable), ICOMPollPriority::user);
        enqueue(std::make_shared<Cmd::ScopeDataOutput>(enable), ICOMPollPriority::user);
    });
}

void ICOMRadio::handleScopeData(const std::shared_ptr<Cmd::ScopeData>& c)
{
    const auto& packet = c->value<"value">();
    if (!packet || !m_rig)
        return;
    // The rig states how many bytes make up one sweep. Packets are gathered until that many are
    // there; a rig that gives no length delivers no frames.
    const auto length = m_rig->scopeDataLength();
    if (!length)
        return;
    const qsizetype L = qsizetype(*length);
    // frameNumber holds the packet expected next. Packet 1 is accepted at any time and starts a
    // new sweep. If 3 is lost, 4 and those after it are ignored until the next packet 1, so a
    // sweep is not put together across a gap.
    if (packet->packetNum != 1 && packet->packetNum != m_pan.frameNumber) {
        qCCritical(lcRadioIcom, "Ignoring out of sequence scope data frame #%hhu", packet->packetNum);
        return;
    }
    m_pan.frameNumber = packet->packetNum == 1 ? 2 : quint8(m_pan.frameNumber + 1);
    if (packet->packetNum == 1) {
        m_pan.advanceSequence();
        if (packet->mode == ScopeMode::Center) {
            if (packet->centerFreq)
                m_pan.mainCenterFrequency = packet->centerFreq->value;
            if (packet->span)
                m_pan.mainSpan = quint64(*packet->span);
        } else if (packet->mode && packet->edges && packet->edges->loweredge && packet->edges->upperedge) {
            const quint64 lo = packet->edges->loweredge->value;
            const quint64 hi = packet->edges->upperedge->value;
            // Exact in integers; edges the wrong way round describe no range.
            if (hi >= lo) {
                // Adding half the width to the lower edge avoids a sum of both edges that could
                // overflow. Edges of 14000000 and 14350000 give a centre of 14175000 and a span of
                // 350000.
                m_pan.mainCenterFrequency = lo + (hi - lo) / 2;
                m_pan.mainSpan = hi - lo;
            }
        }
    }
    if (!packet->scopeData || packet->scopeData->isEmpty())
        return;
    // A complete frame takes nothing more until the next packet 1.
    if (m_pan.scopeData.size() >= L)
        return;
    // Surplus bytes are cut off, so the buffer can reach L but not pass it, and the test for
    // equality below is enough. With L at 475 and 450 bytes held, a packet of 50 adds 25.
    m_pan.scopeData.append(packet->scopeData->left(L - m_pan.scopeData.size()));
    if (m_pan.scopeData.size() != L)
        return;
    PanadapterData& frame = m_pan.frame;
    frame.type = u'A';
    frame.vfo = 1;
    frame.sequenceID = m_pan.sequenceID;
    frame.rawCenter = qint64(m_pan.mainCenterFrequency);
    frame.rawSpan = qint64(m_pan.mainSpan);
    frame.referenceLevel = 0.0;
    frame.fullPanadapter = true;
    // The list keeps its room from sweep to sweep (a subscriber that kept the last one keeps
    // its own copy). The bytes go over in blocks of eight copied aside first: written through
    // a double pointer, the compiler cannot otherwise know they stay unchanged, and turns the
    // blocks into vector code.
    if (frame.samples.size() != L)
        frame.samples.resize(L);
    const auto* bytes = reinterpret_cast<const quint8*>(m_pan.scopeData.constData());
    double* samples = frame.samples.data();
    qsizetype i = 0;
    // With L at 475 this loop covers the bytes 0 to 471 and the one below the last three. A byte
    // of 121 becomes 60.5.
    for (; i + 8 <= L; i += 8) {
        quint8 block[8];
        std::memcpy(block, bytes + i, sizeof block);
        for (int k = 0; k < 8; ++k)
            samples[i + k] = double(block[k]) * 0.5; // halving is exact
    }
    for (; i < L; ++i)
        samples[i] = double(bytes[i]) * 0.5;
    // The loop runs over a copy, so a subscriber that adds or removes one during its call does not
    // disturb it.
    const QList<PanadapterSubscriber*> subscribers = m_pan.subscribers;
    for (PanadapterSubscriber* s : subscribers)
        s->handlePanadapterData(frame);
}

double ICOMRadio::viewXForFrequency(double hz, double width, char16_t) const
{
    // The left edge of the view is the centre less half the span. With a centre of 14100000, a
    // span of 200000 and a width of 1000, 14050000 lies at x = 250. Without a span there is no
    // scale, and the middle of the view is returned.
    const double S = double(m_pan.mainSpan);
    const double C = double(m_pan.mainCenterFrequency);
    if (S <= 0)
        return width / 2;
    return (hz - (C - S / 2)) * (width / S);
}

qint64 ICOMRadio::frequencyForViewX(double x, double width, char16_t) const
{
    // The inverse of viewXForFrequency: in the same example x = 250 gives 14050000 again. Without
    // a span each x means the centre, which matches the middle returned there; a view without
    // width gives 0.
    const double S = double(m_pan.mainSpan);
    const double C = double(m_pan.mainCenterFrequency);
    if (S <= 0)
        return qint64(C);
    if (width <= 0)
        return 0;
    const double F = x * (S / width) + (C - S / 2);
    // A NaN or a frequency below 0 is caught before the conversion to an integer, which is
    // undefined for NaN. What remains is cut down to whole hertz, not rounded.
    if (std::isnan(F) || F < 0)
        return 0;
    return qint64(F);
}
