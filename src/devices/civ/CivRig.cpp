/*
 * Sends CI-V commands to an ICOM radio and matches the replies to them. A command is turned into a
 * frame, queued in m_pending with a deadline and written by transmitFrame; received bytes go
 * through the parser, which calls handlePacket for each frame. There a reply completes the oldest
 * request it fits, then goes to the handlers registered for its type and to the delegate.
 * Completions may send again or drop the rig, so entries leave the queue before their completions
 * run. The network rig replaces the write path with a LanManager that it makes on connect and lets
 * go on the next one.
 */
#include "devices/civ/CivRig.h"

#include "io/DeviceArchive.h"
#include "io/DeviceUtilities.h"
#include "platform/Logging.h"
#include "devices/civ/CivModelRows.h"
#include "devices/icomlan/IcomLanManager.h"

#include <QCborArray>
#include <QLoggingCategory>

#include <algorithm>
#include <limits>

// The rig's own device log.
#define RIGLOG Devices::deviceLogger

namespace CIV {

namespace {

// "[E0 → 94: 03]"-free form: the frame's bytes as the log lines of the codec write them.
QString frameText(const RawPacket& packet)
{
    return byteList(packet.data);
}

// Used for the log line about a reply that fits no pending request, oldest request first.
QString queueText(const std::vector<CommandPtr>& queue)
{
    QStringList items;
    for (const CommandPtr& c : queue)
        items << c->description();
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Returns a reference to the one stored factory, so setFactory can replace it in place. Being
// local to the function, it is initialised on first use, whatever the order in which other static
// objects are built.
LanManager::Factory& lanFactory()
{
    // The program's manager is the network protocol's own; tests may install another.
    static LanManager::Factory factory = &ICOMLan::makeLanManager;
    return factory;
}

} // namespace

// ---- features ----

QCborMap encodeFeature(ICOMFeature feature)
{
    // A feature is stored as a map with one key, its case name, and an empty map as the value.
    // decodeFeature expects exactly one key and ignores the value.
    QCborMap m;
    m.insert(caseName(feature), QCborMap());
    return m;
}

std::optional<ICOMFeature> decodeFeature(const QCborMap& map, QLError* error)
{
    if (map.size() != 1) {
        DeviceArchive::failKeyCount(error, QStringLiteral("ICOMFeature"));
        return std::nullopt;
    }
    const auto f = featureFromName(map.keys().first().toString());
    if (!f)
        DeviceArchive::failKeyCount(error, QStringLiteral("ICOMFeature"));
    return f;
}

// ---- making ----

ICOMRig::ICOMRig(bool)
{
    stopAsAbstract("ICOMRig");
}

// For a rig about to be read from an archive: it has no row, and its addresses, speeds and
// features come from decodeFields. The methods below that read m_row therefore test it first.
ICOMRig::ICOMRig(DecodingTag tag) : Rig(tag)
{
    m_parser.setHandler(this);
}

// Keeps the address of the row, not a copy, so the row must outlive the rig. Rows from
// IcomFamily::rows() do; the copy returned by rowOrDefault does not.
ICOMRig::ICOMRig(const IcomFamily::Row& row, std::optional<quint8> hostAddr)
    : m_row(&row),
      m_deviceAddr(row.civAddress),
      m_defaultDeviceAddr(row.civAddress),
      m_hostAddr(hostAddr.value_or(0xe0)),
      m_baudRate(quint32(row.defaultBaud)),
      m_defaultBaudRate(quint32(row.defaultBaud)),
      m_features(row.features)
{
    setProperties(RigProperties{});
    initialise(DeviceType::Radio, QStringLiteral("radio"), QStringLiteral("ICOM"), row.name, std::nullopt,
               QList<DeviceInput>{DeviceInput::Macro, DeviceInput::Knob}, std::nullopt, std::nullopt, false);
    m_parser.setHandler(this);
}

ICOMRig::~ICOMRig()
{
    m_parser.setHandler(nullptr);
}

std::shared_ptr<ICOMRig> ICOMRig::create(const IcomFamily::Row& row)
{
    // Models whose row has the LAN feature, such as the IC-705 and the IC-9700, get the rig that
    // can use either the network or a serial line; the others get the serial one.
    if (row.lanEnabled())
        return std::shared_ptr<ICOMRig>(new ICOMLanEnabledRig(row));
    return std::shared_ptr<ICOMRig>(new ICOMRig(row));
}

std::shared_ptr<ICOMRig> ICOMRig::create(const QString& modelText)
{
    const IcomFamily::Row* row = radioByName(modelText);
    return row ? create(*row) : nullptr;
}

// Compares the current name only. An older spelling such as "IC-756 ProII" finds a row through
// IcomFamily::row() but gives nullptr here.
const IcomFamily::Row* radioByName(const QString& modelText)
{
    for (const IcomFamily::Row& r : IcomFamily::rows())
        if (r.name == modelText)
            return &r;
    return nullptr;
}

const char* ICOMRig::className() const
{
    if (!m_row)
        return "ICOMRig";
    // The model's class name ("IC_7300"), kept for the process's life.
    static const auto names = [] {
        // The caller receives a pointer into one of these byte arrays, so the map must not change
        // once it is built. The at() below throws for a model outside the table, so m_row has to
        // point to a row with a listed model.
        std::unordered_map<int, QByteArray> n;
        for (const IcomFamily::Row& r : IcomFamily::rows())
            n[int(r.model)] = modelName(r.model).toLatin1();
        return n;
    }();
    return names.at(int(m_row->model)).constData();
}

QString ICOMRig::description() const
{
    return Rig::description();
}

QString ICOMRig::name() const
{
    return m_row ? m_row->name : description();
}

Model ICOMRig::model() const
{
    return m_row ? m_row->model : Model::none;
}

QList<DeviceTransportType::TypeID> ICOMRig::supportedTransportTypes() const
{
    return {DeviceTransportType::TypeID::serial};
}

std::optional<quint32> ICOMRig::panadapterSamplesPerFrame() const
{
    return m_row ? m_row->samplesPerFrame : std::nullopt;
}

QList<::Band> ICOMRig::bands() const
{
    return m_row ? m_row->rigBands : QList<::Band>{};
}

quint8 ICOMRig::tableAddress() const
{
    // Rows are chosen by the model, whatever address the radio was moved to.
    return m_row ? m_row->civAddress : m_defaultDeviceAddr;
}

// ---- archive ----

QCborMap ICOMRig::encode()
{
    QCborMap map;
    map.insert(QStringLiteral("defaultDeviceAddr"), m_defaultDeviceAddr);
    map.insert(QStringLiteral("deviceAddr"), m_deviceAddr);
    map.insert(QStringLiteral("defaultBaudRate"), qint64(m_defaultBaudRate));
    map.insert(QStringLiteral("baudRate"), qint64(m_baudRate));
    map.insert(QStringLiteral("hostAddr"), m_hostAddr);
    QCborArray features;
    for (ICOMFeature f : m_features)
        features.append(encodeFeature(f));
    map.insert(QStringLiteral("features"), features);
    map.insert(QStringLiteral("properties"), properties().encode());
    encodeFields(map);
    return map;
}

std::shared_ptr<ICOMRig> ICOMRig::decode(const QCborMap& map, QLError* error)
{
    // A model's rig is made from its row; its archive is not read back.
    const QString stored = map.value(QStringLiteral("deviceClass")).toString();
    // An archive whose class is that of a model in the table ends here with an error and nullptr.
    // Other class names go on to the general decoding.
    for (const IcomFamily::Row& r : IcomFamily::rows()) {
        if (stored == QStringLiteral("Corvane.") + modelName(r.model)) {
            DeviceArchive::fail(error, QStringLiteral("init(from:) has not been implemented"));
            return nullptr;
        }
    }
    return ConnectableDevice::decode<ICOMRig>(map, error);
}

bool ICOMRig::decodeFields(const QCborMap& map, QLError* error)
{
    using namespace DeviceArchive;
    // Values are read into wide locals and the members are assigned at the end, so a bad key
    // leaves this class's own fields as they were.
    qint64 defaultAddr = 0, addr = 0, defaultBaud = 0, baud = 0, host = 0;
    QCborArray features;
    const auto byte = [&](const QString& key, qint64& out) {
        if (!requireInteger(map, key, out, error))
            return false;
        // Checked before the cast to quint8, which would turn 256 into 0 without notice.
        if (out < 0 || out > 255)
            return fail(error, QStringLiteral("\"%1\" is not an unsigned 8-bit number.").arg(key));
        return true;
    };
    const auto speed = [&](const QString& key, qint64& out) {
        if (!requireInteger(map, key, out, error))
            return false;
        if (out < 0 || out > qint64(std::numeric_limits<quint32>::max()))
            return fail(error, QStringLiteral("\"%1\" is not a serial speed.").arg(key));
        return true;
    };
    // The chain stops at the first key that fails, so the error is about that key and the later
    // ones are not read.
    if (!byte(QStringLiteral("defaultDeviceAddr"), defaultAddr) || !byte(QStringLiteral("deviceAddr"), addr)
        || !speed(QStringLiteral("defaultBaudRate"), defaultBaud) || !speed(QStringLiteral("baudRate"), baud)
        || !byte(QStringLiteral("hostAddr"), host) || !requireArray(map, QStringLiteral("features"), features, error))
        return false;
    QList<ICOMFeature> decoded;
    for (const QCborValue& v : features) {
        if (!v.isMap())
            return failKeyCount(error, QStringLiteral("ICOMFeature"));
        const auto f = decodeFeature(v.toMap(), error);
        if (!f)
            return false;
        decoded.append(*f);
    }
    // The base fields are read after this class's values have passed their checks, and before they
    // are stored.
    if (!Rig::decodeFields(map, error))
        return false;
    m_defaultDeviceAddr = quint8(defaultAddr);
    m_deviceAddr = quint8(addr);
    m_defaultBaudRate = quint32(defaultBaud);
    m_baudRate = quint32(baud);
    m_hostAddr = quint8(host);
    m_features = decoded;
    m_parser.setHandler(this);
    return true;
}

// ---- receiving ----

void ICOMRig::deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef&)
{
    if (error) {
        qCCritical(RIGLOG, "Error receiving data from rig: %s", qUtf8Printable(error->localizedDescription()));
        return;
    }
    // Handlers and completions run inside this call, once for each frame the bytes complete. A
    // frame cut across two deliveries waits in the parser.
    m_parser.appendData(data);
}

void ICOMRig::deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport)
{
    // Requests fail before the base class handles the disconnection, so their completions run
    // first.
    failAllPending();
    Rig::deviceDisconnected(error, transport);
}

void ICOMRig::failAllPending()
{
    // The queue is swapped out and the timer stopped before any completion runs. A completion may
    // then send a new command: it joins the empty queue, arms the timer again and is not failed by
    // this loop.
    std::deque<Pending> gone;
    gone.swap(m_pending);
    if (m_expiry)
        m_expiry->stop();
    for (Pending& p : gone)
        if (p.completion)
            p.completion(nullptr, false);
}

// ---- sending ----

bool ICOMRig::sendCommand(const CommandPtr& command)
{
    return sendCommand(command, CommandCompletion());
}

bool ICOMRig::sendCommand(const CommandPtr& command, CommandCompletion completion)
{
    if (!command)
        return false;
    // Framed before anything is queued, so a command that cannot be framed leaves the queue
    // untouched and its completion uncalled.
    const auto frame = frameData(*command, m_hostAddr, m_deviceAddr);
    if (!frame) {
        qCCritical(lcCIV, "Unable to convert command to data: %s", qUtf8Printable(command->description()));
        return false;
    }
    const qint64 now = Clock::shared().now().toMSecsSinceEpoch();
    // Overdue requests are failed first, so the new one is not queued behind them.
    expireOverdue(now);
    qCDebug(lcCIV, "-> CIV: %s", qUtf8Printable(command->description()));
    // Pending before the write, so a reply can never arrive for a request not yet queued.
    m_pending.push_back(Pending{command, std::move(completion), now + qint64(m_retryTimeout * 1000.0)});
    if (!transmitFrame(*frame)) {
        // Refused: nothing stays pending, and no later reply can complete it.
        for (auto it = m_pending.end(); it != m_pending.begin();) {
            --it;
            if (it->request == command) {
                m_pending.erase(it);
                break;
            }
        }
        return false;
    }
    armExpiry();
    return true;
}

bool ICOMRig::transmitFrame(const QByteArray& frame)
{
    return transport()->sendData(frame);
}

std::vector<CommandPtr> ICOMRig::commandQueue() const
{
    // A snapshot, oldest request first; later changes to m_pending do not show in it.
    std::vector<CommandPtr> out;
    out.reserve(m_pending.size());
    for (const Pending& p : m_pending)
        out.push_back(p.request);
    return out;
}

void ICOMRig::expireOverdue()
{
    if (!m_pending.empty())
        expireOverdue(Clock::shared().now().toMSecsSinceEpoch());
}

void ICOMRig::expireOverdue(qint64 now)
{
    // Only the front is tested, which relies on deadlines rising from front to back, as they do
    // while the timeout stays the same and the clock does not step back. A deadline equal to now
    // counts as due.
    if (m_pending.empty() || m_pending.front().deadline > now)
        return;
    // Due entries are moved out before their completions run, because a completion may send a
    // command and change m_pending during the loop.
    std::vector<Pending> expired;
    while (!m_pending.empty() && m_pending.front().deadline <= now) {
        expired.push_back(std::move(m_pending.front()));
        m_pending.pop_front();
    }
    for (Pending& p : expired) {
        qCDebug(RIGLOG, "No reply to %s within %.1f s", qUtf8Printable(p.request->description()), m_retryTimeout);
        if (p.completion)
            p.completion(nullptr, false);
    }
}

void ICOMRig::armExpiry()
{
    if (m_pending.empty()) {
        if (m_expiry)
            m_expiry->stop();
        return;
    }
    if (!m_expiry) {
        m_expiry = Clock::shared().createTimer();
        // The callback fails what is due and then arms the timer for the request that is oldest by
        // then. It captures this, so the timer must not fire after the rig is gone.
        m_expiry->setCallback([this] {
            expireOverdue();
            armExpiry();
        });
    }
    // The timer waits for the oldest request. Armed for an earlier one that has been answered
    // since, it fires, finds nothing due and waits again for the one that is then oldest.
    const qint64 due = m_pending.front().deadline;
    // If the timer is armed for 1000 and the oldest request is now due at 1400, it is left alone.
    // It is started again when it is idle or armed for later than the oldest deadline.
    if (m_expiry->isActive() && m_armedFor <= due)
        return;
    m_armedFor = due;
    // A deadline already past gives a wait of zero instead of a negative one; 250 ms left gives
    // 0.25 s.
    const double wait = std::max<qint64>(0, due - Clock::shared().now().toMSecsSinceEpoch()) / 1000.0;
    m_expiry->stop();
    m_expiry->start(wait, false);
}

// ---- dispatch ----

std::optional<ICOMRig::Pending> ICOMRig::dequeueRequest(const BaseCommand& reply)
{
    // Takes the oldest request that the reply answers and treats those before it as lost. With A,
    // B and C pending, a reply to B fails A, returns B and leaves C waiting. If nothing fits, the
    // queue is not changed.
    auto it = m_pending.begin();
    for (; it != m_pending.end(); ++it)
        if (reply.isResponse(*it->request))
            break;
    if (it == m_pending.end())
        return std::nullopt;
    // Both the overtaken requests and the answered one are out of the queue before a completion is
    // called, since erasing by iterator would fail if a completion had changed the queue. The
    // overtaken ones complete first, then the caller completes the answered one.
    std::vector<Pending> overtaken(std::make_move_iterator(m_pending.begin()), std::make_move_iterator(it));
    Pending answered = std::move(*it);
    m_pending.erase(m_pending.begin(), it + 1);
    for (Pending& p : overtaken)
        if (p.completion)
            p.completion(nullptr, false);
    return answered;
}

void ICOMRig::handlePacket(const RawPacketPtr& packet)
{
    // The shortest frame is six bytes: two preamble bytes, destination, source, one command byte
    // and the end byte. This also makes the reads of data[2] and data[3] below valid.
    if (!packet || packet->data.size() < 6)
        return;
    const QByteArray& data = packet->data;
    const quint8 destination = quint8(data[2]);
    const quint8 source = quint8(data[3]);
    // Our own frame, echoed by the bus.
    if (source == m_hostAddr)
        return;
    // Only the radio's own frames count: another station's OK or NG answers nothing of ours.
    if (source != m_deviceAddr) {
        qCDebug(RIGLOG, "Saw (ignored) packet from another station 0x%02x: %s", source, qUtf8Printable(frameText(*packet)));
        return;
    }
    // A frame for this host goes straight on. One sent to 0x00 passes only if a delegate is set
    // and agrees, and one for any other address is logged and dropped.
    if (destination != m_hostAddr) {
        const bool broadcast = destination == 0x00;
        const bool accepted = broadcast && m_delegate && m_delegate->acceptBroadcastPacketsFromRadio(*this);
        if (!accepted) {
            if (broadcast)
                qCDebug(RIGLOG, "Saw (ignored) broadcast packet: %s", qUtf8Printable(frameText(*packet)));
            else
                qCCritical(RIGLOG, "Found unexpected packet not destined for this host 0x%02x: %s", m_hostAddr,
                           qUtf8Printable(frameText(*packet)));
            return;
        }
    }
    const CommandPtr object = decodePacket(*packet, *this, tableAddress());
    if (!object) {
        qCCritical(lcCIV, "Received invalid packet: %s", qUtf8Printable(frameText(*packet)));
        qCCritical(RIGLOG, "Unable to decode a valid packet from %s", qUtf8Printable(frameText(*packet)));
        return;
    }
    qCDebug(lcCIV, "<- CIV: %s", qUtf8Printable(object->description()));

    // Keeps the rig alive through callbacks that may let go of it.
    const std::shared_ptr<ConnectableDevice> keep = weak_from_this().lock();
    bool handled = false;
    // Unsolicited frames skip the queue, so a change made at the radio cannot complete a request
    // that is still waiting for its own reply.
    if (!object->unsolicited()) {
        // Overdue requests are failed before matching, so a reply that comes after the deadline
        // cannot complete one of them.
        expireOverdue();
        if (auto answered = dequeueRequest(*object)) {
            // The completion can tell three outcomes apart: an error reply gives no object and
            // false, a plain OK gives no object and true, and a reply with content gives the
            // object and true.
            if (answered->completion) {
                if (object->command() == Commands::ErrorResponse::COMMAND)
                    answered->completion(nullptr, false);
                else if (object->command() == Commands::OKResponse::COMMAND)
                    answered->completion(nullptr, true);
                else
                    answered->completion(object, true);
            }
            handled = true;
            armExpiry();
        } else {
            qCCritical(RIGLOG, "%s: Reponse unable to find matching request: %s; RawPacket: %s; Command queue: %s",
                       "handlePacket(_:)", qUtf8Printable(object->description()), qUtf8Printable(frameText(*packet)),
                       qUtf8Printable(queueText(commandQueue())));
        }
    }
    // typeid on a reference to a polymorphic object gives its dynamic type. Handlers are thus
    // found by the exact class of the reply; one registered for a base class is not called.
    const BaseCommand& ref = *object;
    const HandlerList* found = handlersOf(typeid(ref));
    if (found && *found && !(*found)->empty()) {
        // Holding the list by its shared pointer keeps it alive while handlers run. addHandler and
        // removeHandler put a new list in its place, so a handler added during the loop waits for
        // the next packet, and one removed may still be called in this one.
        const HandlerList list = *found;
        for (const HandlerEntry& h : *list)
            h.handler(object);
        handled = true;
    }
    // A reply that completed a request counts as handled even without a type handler. The delegate
    // below is told in either case.
    if (!handled)
        qCInfo(RIGLOG, "No type handler for packet: %s", qUtf8Printable(object->description()));
    if (m_delegate)
        m_delegate->radioSentPacket(*this, object);
}

const ICOMRig::HandlerList* ICOMRig::handlersOf(const std::type_info& type)
{
    // Remembers the last lookup, including one that found nothing, so a run of packets of one type
    // searches the map once. Comparing addresses is enough: a second type_info object for the same
    // type would only cause another search.
    if (&type != m_lastType) {
        const auto it = m_handlers.find(std::type_index(type));
        m_lastList = it == m_handlers.end() ? nullptr : &it->second;
        m_lastType = &type;
    }
    return m_lastList;
}

ResponseHandlerToken ICOMRig::addHandler(std::type_index type, ResponseHandler handler)
{
    // Without this, a type looked up before it had a handler would keep giving the remembered
    // nullptr.
    m_lastType = nullptr; // the type may be new to the map
    const QUuid id = QUuid::createUuid();
    HandlerList& list = m_handlers[type];
    // The list is copied, extended and swapped in, never changed in place, because handlePacket
    // may be walking the old one. Handlers of a type run in the order they were added.
    auto grown = list ? std::make_shared<std::vector<HandlerEntry>>(*list) : std::make_shared<std::vector<HandlerEntry>>();
    grown->push_back(HandlerEntry{id, std::move(handler)});
    list = std::move(grown);
    return ResponseHandlerToken{id};
}

void ICOMRig::removeHandler(const ResponseHandlerToken& token)
{
    const auto same = [&](const HandlerEntry& e) { return e.id == token.id; };
    // The token does not say which type it belongs to, so each list is searched; an unknown token
    // changes nothing. A list may end up empty but its map entry stays, so the pointer kept in
    // m_lastList remains valid.
    for (auto& [type, list] : m_handlers) {
        if (!list || std::none_of(list->begin(), list->end(), same))
            continue;
        auto shrunk = std::make_shared<std::vector<HandlerEntry>>(*list);
        std::erase_if(*shrunk, same);
        list = std::move(shrunk);
    }
}

// ---- the network rig ----

LanManager::~LanManager() = default;

// Returns the factory that was in use, so a caller can put it back later. Managers already made
// are not affected.
LanManager::Factory LanManager::setFactory(Factory factory)
{
    Factory previous = std::move(lanFactory());
    lanFactory() = std::move(factory);
    return previous;
}

std::unique_ptr<LanManager> LanManager::make(const Login& login)
{
    const Factory& f = lanFactory();
    // An empty factory gives no manager. The network rig can then still go through connect, but
    // transmitFrame refuses its frames.
    return f ? f(login) : nullptr;
}

ICOMLanEnabledRig::ICOMLanEnabledRig(bool) : ICOMRig(DecodingTag{})
{
    stopAsAbstract("ICOMLanEnabledRig");
}

ICOMLanEnabledRig::~ICOMLanEnabledRig() = default;

QList<DeviceTransportType::TypeID> ICOMLanEnabledRig::supportedTransportTypes() const
{
    return {DeviceTransportType::TypeID::udp, DeviceTransportType::TypeID::serial};
}

bool ICOMLanEnabledRig::connect()
{
    const std::shared_ptr<DeviceTransport> t = transport();
    // A serial connection has no UDP settings, so it skips the manager and goes straight to the
    // common connect.
    if (const auto udp = t->settings().udpSettings()) {
        LanManager::Login login;
        login.transport = t;
        login.username = udp->username;
        login.password = udp->password;
        login.hostName = m_hostID;
        login.wantCIV = true;
        login.wantAudio = false;
        // A manager of an earlier connection is let go here, outside its own calls.
        m_retiredLanManager = std::move(m_lanManager);
        m_retiredLanManager.reset();
        m_lanManager = LanManager::make(login);
        if (m_lanManager)
            m_lanManager->setDelegate(std::dynamic_pointer_cast<DeviceTransportDelegate>(weak_from_this().lock()));
    }
    return ICOMRig::connect();
}

bool ICOMLanEnabledRig::disconnect()
{
    // Without a manager there are no streams to close, so even a UDP rig takes the common path.
    if (transport()->settings().typeID() != DeviceTransportType::TypeID::udp || !m_lanManager)
        return ICOMRig::disconnect();
    // The manager closes the device's transport itself, after its streams. It reports the end
    // of an open connection to this rig while it runs (which retires it, alive, until the next
    // connect), so it is reached through a pointer taken before.
    LanManager* manager = m_lanManager.get();
    const bool ok = manager->disconnect(std::nullopt);
    // Covers the case where the manager succeeded but the rig is not yet marked as disconnected.
    // The base version is called by name: it fails the pending requests and leaves the manager
    // where it is.
    if (ok && availability() != ConnectedStatus::disconnected)
        ICOMRig::deviceDisconnected(std::nullopt, transport());
    return ok;
}

void ICOMLanEnabledRig::deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport)
{
    // The manager may be the caller: it goes at the next connect, not under its own feet.
    if (transport && transport->settings().typeID() == DeviceTransportType::TypeID::udp && m_lanManager)
        m_retiredLanManager = std::move(m_lanManager);
    ICOMRig::deviceDisconnected(error, transport);
}

bool ICOMLanEnabledRig::transmitFrame(const QByteArray& frame)
{
    // On the network the frame goes through the manager, not directly to the transport. A false
    // result, from a missing manager or another transport type, makes sendCommand take the request
    // off the queue again.
    switch (transport()->settings().typeID()) {
    case DeviceTransportType::TypeID::serial: return ICOMRig::transmitFrame(frame);
    case DeviceTransportType::TypeID::udp: return m_lanManager && m_lanManager->sendCIV(frame);
    default: return false;
    }
}

} // namespace CIV
