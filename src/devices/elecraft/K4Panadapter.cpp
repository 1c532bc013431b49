/*
 * Turns the bytes of a K4 panadapter connection into decoded packets and hands them to subscribers
 * stream by stream. Received bytes enter at deviceSentData; the framer inside the parser calls
 * judge for a packet, judge calls decode, and what decodes reaches publish. In the other
 * direction, a change of subscribers or a successful connection sends the radio a text naming the
 * wanted streams. Both directions rest on the subscriber map, which decides who gets a packet and
 * what the radio is told.
 */
#include "devices/elecraft/K4Panadapter.h"

#include "io/DeviceUtilities.h"

#define PLOG Devices::deviceLogger()

namespace {

struct StreamName {
    K4PanadapterStreamType type;
    char letter;
};
// The one mapping between streams and letters; the lookups in both directions walk it. A new
// stream needs a row here and an entry in allK4PanadapterStreamTypes.
constexpr StreamName kStreams[] = {
    {K4PanadapterStreamType::MainPanA, 'A'},
    {K4PanadapterStreamType::MainPanB, 'B'},
    {K4PanadapterStreamType::MiniPanA, 'Y'},
    {K4PanadapterStreamType::MiniPanB, 'Z'},
};

std::optional<K4PanadapterStreamType> streamForLetter(char letter)
{
    for (const StreamName& s : kStreams)
        if (s.letter == letter)
            return s.type;
    return std::nullopt;
}

// The reference field as a decimal number: no blank, tab, line break or NUL anywhere, nothing
// left over.
std::optional<double> strictDecimal(QByteArrayView field)
{
    if (field.isEmpty())
        return std::nullopt;
    for (char c : field)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0')
            return std::nullopt;
    bool ok = false;
    const double value = QByteArray(field.data(), field.size()).toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

Pandapter::Pandapter(bool)
{
    stopAsAbstract("Pandapter");
}

QString rawText(K4PanadapterStreamType type)
{
    for (const StreamName& s : kStreams)
        if (s.type == type)
            return QString(QLatin1Char(s.letter));
    return {};
}

std::optional<K4PanadapterStreamType> k4PanadapterStreamTypeFromRaw(const QString& raw)
{
    // The ASCII check must come before the cast to char: U+0141 cut to eight bits would be 0x41
    // and pass for 'A'.
    return raw.size() == 1 && raw[0].unicode() < 0x80 ? streamForLetter(char(raw[0].unicode())) : std::nullopt;
}

const QList<K4PanadapterStreamType>& allK4PanadapterStreamTypes()
{
    // This order is also the order of the letters in statusText.
    static const QList<K4PanadapterStreamType> all{K4PanadapterStreamType::MainPanA, K4PanadapterStreamType::MainPanB,
                                                   K4PanadapterStreamType::MiniPanA, K4PanadapterStreamType::MiniPanB};
    return all;
}

// ---- parser ----

std::optional<K4PanadapterData> K4PanadapterRespParser::decode(QByteArrayView packet, QString* why)
{
    // Stores the reason only when the caller asked for one; the result is empty either way, so a
    // check can refuse in one statement.
    const auto refuse = [why](const QString& text) {
        if (why)
            *why = text;
        return std::nullopt;
    };
    // The fixed offsets and slices below count on this length. A longer packet is accepted and its
    // surplus ignored.
    if (packet.size() < K4Packet::kPacketSize)
        return refuse(QStringLiteral("%1 bytes are no packet").arg(packet.size()));
    const char letter = packet[K4Packet::kTypeAt];
    const auto type = streamForLetter(letter);
    if (!type)
        return refuse(QStringLiteral("unknown stream %1").arg(quint8(letter)));
    const auto rate = K4Packet::strictInteger(packet.sliced(K4Packet::kSampleRateAt, K4Packet::kSampleRateWidth));
    if (!rate)
        return refuse(QStringLiteral("sample rate \"%1\"")
                          .arg(QString::fromLatin1(packet.sliced(K4Packet::kSampleRateAt, K4Packet::kSampleRateWidth))));
    const auto center = K4Packet::strictInteger(packet.sliced(K4Packet::kCenterAt, K4Packet::kCenterWidth));
    if (!center)
        return refuse(QStringLiteral("centre frequency \"%1\"")
                          .arg(QString::fromLatin1(packet.sliced(K4Packet::kCenterAt, K4Packet::kCenterWidth))));
    const auto reference = strictDecimal(packet.sliced(K4Packet::kReferenceAt, K4Packet::kReferenceWidth));
    if (!reference)
        return refuse(QStringLiteral("reference \"%1\"")
                          .arg(QString::fromLatin1(packet.sliced(K4Packet::kReferenceAt, K4Packet::kReferenceWidth))));
    K4PanadapterData d;
    d.sequenceNum = quint8(packet[K4Packet::kSequenceAt]);
    d.type = *type;
    d.sampleRate = *rate;
    d.centerFrequencyHz = *center;
    // The field counts tenths: a reference of "-1205" becomes -120.5.
    d.autoref = float(*reference) / 10.0f;
    // samplesInto writes through a bare pointer, so the list must have its full size first.
    d.samples.resize(K4Packet::kSampleCount);
    K4Packet::samplesInto(packet, d.samples.data());
    return d;
}

// Has three outcomes. A wrong checksum returns false and leaves data empty, a good packet that
// does not decode returns true with data empty, and a decoded one returns true with data set. The
// framer acts on the return value, the delivery in parse on data.
bool K4PanadapterRespParser::judge(QByteArrayView packet, std::optional<K4PanadapterData>& data)
{
    // The flag only limits logging to one line per run of good packets; a wrong checksum clears
    // it.
    if (!m_synced) {
        qCDebug(PLOG, "Synced to K4 panadapter stream");
        m_synced = true;
    }
    const K4Packet::Verdict v = K4Packet::verify(packet);
    // The number is one byte and wraps, so 0 is expected after 255. With 8 expected, a 10 clears
    // the expectation and a following 11 sets it to 12.
    const quint8 sequence = quint8(packet[K4Packet::kSequenceAt]);
    // The expected number follows the packets; a gap only forgets it.
    if (!m_nextSequence || *m_nextSequence == sequence)
        m_nextSequence = quint8(sequence + 1);
    else
        m_nextSequence.reset();
    // The checksum alone judges a packet: version byte and header sum are the radio's business.
    if (v.crcComputed != v.crcReceived) {
        qCCritical(PLOG, "Found packet with invalid values: %lld bytes (CRC %04x, expected %04x)",
                   qint64(packet.size()), unsigned(v.crcComputed), unsigned(v.crcReceived));
        // Refused: the search goes on one byte after its marker, so a packet cut short does
        // not swallow the one behind it.
        m_synced = false;
        return false;
    }
    QString why;
    data = decode(packet, &why);
    if (!data)
        qCCritical(PLOG, "Dropped a K4 panadapter packet that does not decode: %s", qUtf8Printable(why));
    return true;
}

// ---- device ----

K4Panadapter::K4Panadapter()
{
    p_init();
    initialise(DeviceType::Panadapter, QStringLiteral("chart.bar.fill"), QStringLiteral("Elecraft"),
               QStringLiteral("K4 Panadapter"));
}

// Leaves identity and transport settings to the caller, as create does with its own initialise
// call.
K4Panadapter::K4Panadapter(DecodingTag t) : Pandapter(t)
{
    p_init();
}

void K4Panadapter::p_init()
{
    // Indexing the map inserts an empty list, so streamSubscribers() shows each stream from the
    // start.
    for (K4PanadapterStreamType t : allK4PanadapterStreamTypes())
        m_streamSubscribers[t];
}

std::shared_ptr<K4Panadapter> K4Panadapter::create(const std::shared_ptr<ConnectableDevice>& parent)
{
    if (!parent)
        return std::make_shared<K4Panadapter>();
    const DeviceTransportType settings = parent->transportSettings();
    const std::optional<NetworkTcpSettings> tcp = settings.tcpSettings();
    // qFatal does not return, so tcp can be dereferenced from here on.
    if (!tcp)
        qFatal("Parent transport must be TCP, but found %s", qUtf8Printable(settings.description()));
    // Adding one to 65535 would wrap to port 0 in the quint16 below.
    if (tcp->ipPort == 65535) {
        qCCritical(PLOG, "The K4 at %s:%u has no next port for its panadapter", qUtf8Printable(tcp->ipAddr),
                   unsigned(tcp->ipPort));
        return nullptr;
    }
    const NetworkTcpSettings own = NetworkTcpSettings::make(tcp->ipAddr, quint16(tcp->ipPort + 1), std::nullopt,
                                                            std::nullopt, 3.0, 1, std::nullopt, true);
    auto made = std::make_shared<K4Panadapter>(DecodingTag{});
    // Held weakly: the panadapter does not keep its rig alive, and parent() turns null once the
    // rig is gone.
    made->m_parent = parent;
    made->initialise(DeviceType::Panadapter, QStringLiteral("chart.bar.fill"), QStringLiteral("Elecraft"),
                     QStringLiteral("K4 Panadapter"), DeviceTransportType(own));
    (void)made->connect();
    return made;
}

void K4Panadapter::addSubscriber(std::shared_ptr<K4PanadapterSubscriber> subscriber, K4PanadapterStreamType type)
{
    if (!subscriber)
        return;
    // Duplicates are not filtered: a subscriber added twice to a stream is handed each packet
    // twice.
    m_streamSubscribers[type].push_back(std::move(subscriber));
    updateStatus();
}

void K4Panadapter::removeSubscriber(const K4PanadapterSubscriber& subscriber, K4PanadapterStreamType type)
{
    // Removes every match, by identity or by isEqual, so one call also clears duplicates. The
    // status goes out even when nothing matched.
    std::erase_if(m_streamSubscribers[type], [&](const std::shared_ptr<K4PanadapterSubscriber>& s) {
        return s.get() == &subscriber || s->isEqual(subscriber);
    });
    updateStatus();
}

void K4Panadapter::publish(const K4PanadapterData& data)
{
    // A copy: a subscriber may subscribe or leave while it is handed the packet.
    const auto subscribers = m_streamSubscribers[data.type];
    // The copied pointers keep the subscribers alive during the loop; one that leaves meanwhile
    // still gets this packet.
    for (const auto& s : subscribers)
        s->handle(data);
}

QString K4Panadapter::statusText() const
{
    QString text;
    for (K4PanadapterStreamType t : allK4PanadapterStreamTypes()) {
        // find rather than indexing, because a const method cannot insert. With subscribers on
        // MainPanA and MiniPanB the text is "A1B0Y0Z1".
        const auto it = m_streamSubscribers.find(t);
        text += rawText(t) + (it != m_streamSubscribers.end() && !it->second.empty() ? QLatin1Char('1') : QLatin1Char('0'));
    }
    return text;
}

// Sends the complete state, not the change. deviceConnected calls this again, so subscribers added
// before the link was up are announced then.
void K4Panadapter::updateStatus()
{
    const QString text = statusText();
    qCDebug(log(), "K4 Panadapter updating status to: %s", qUtf8Printable(text));
    (void)send(text);
}

void K4Panadapter::deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef&)
{
    if (!success) {
        qCCritical(log(), "Unable to connect to K4 panadapter: %s",
                   error ? qUtf8Printable(error->localizedDescription()) : "Unknown error");
        return;
    }
    qCInfo(log(), "Successfully connected to K4 panadapter");
    updateStatus();
}

void K4Panadapter::deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error, const TransportRef&)
{
    if (error) {
        qCCritical(log(), "Error receiving data from K4 panadapter: %s", qUtf8Printable(error->localizedDescription()));
        return;
    }
    // The same parser serves every call, so framing and sequence state carry over from one chunk
    // of bytes to the next.
    m_parser.parse(data, [this](const K4PanadapterData& d) { publish(d); });
}
