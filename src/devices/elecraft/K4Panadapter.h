#pragma once
// The spectrum service of an Elecraft K4 on the port after its CAT port, as a device of its
// own: it rides on the K4 rig device, tells the radio which of its four panadapter streams are
// wanted, cuts the received bytes into packets with the K4 packet codec and hands every sound
// packet to the subscribers of its stream. Everything runs on the main thread: the transport
// of a panadapter made with a parent reports there.
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "devices/ConnectableDevice.h"
#include "io/K4Packet.h"

// The package's abstract panadapter device.
class Pandapter : public ConnectableDevice {
public:
    explicit Pandapter(bool connect); // a programming error that stops the program
    const char* className() const override { return "Pandapter"; }

protected:
    Pandapter() = default;
    explicit Pandapter(DecodingTag t) : ConnectableDevice(t) {}
};

enum class K4PanadapterStreamType { MainPanA, MainPanB, MiniPanA, MiniPanB };
// "A", "B", "Y", "Z"
QString rawText(K4PanadapterStreamType type);
std::optional<K4PanadapterStreamType> k4PanadapterStreamTypeFromRaw(const QString& raw);
const QList<K4PanadapterStreamType>& allK4PanadapterStreamTypes();

// One decoded packet.
struct K4PanadapterData {
    quint8 sequenceNum = 0;
    K4PanadapterStreamType type = K4PanadapterStreamType::MainPanA;
    qint64 sampleRate = 0;
    qint64 centerFrequencyHz = 0;
    float autoref = 0;
    QList<float> samples; // 2048 levels in dB, in packet order
};

// Who receives the packets of a stream; two subscribers are the same when isEqual says so.
class K4PanadapterSubscriber {
public:
    virtual ~K4PanadapterSubscriber() = default;
    virtual void handle(const K4PanadapterData& data) = 0;
    virtual bool isEqual(const K4PanadapterSubscriber& other) const { return this == &other; }
};

// Cuts the byte stream into packets (the codec's framer) and decodes the sound ones.
class K4PanadapterRespParser {
public:
    // Decodes every complete packet of the bytes, handing each sound one to deliver.
    template <class Deliver>
    void parse(QByteArrayView bytes, Deliver&& deliver)
    {
        m_framer.feed(bytes, [&](QByteArrayView packet) {
            std::optional<K4PanadapterData> data;
            const bool sound = judge(packet, data);
            if (data)
                deliver(*data);
            return sound;
        });
    }
    qsizetype pending() const { return m_framer.pending(); }
    std::optional<quint8> nextSequence() const { return m_nextSequence; }

    // A packet's fields; nothing (and the reason) when one does not decode.
    static std::optional<K4PanadapterData> decode(QByteArrayView packet, QString* why = nullptr);

private:
    // Whether the packet is sound (then consumed), and its data when it decodes.
    bool judge(QByteArrayView packet, std::optional<K4PanadapterData>& data);

    K4Packet::Framer m_framer;
    std::optional<quint8> m_nextSequence;
    bool m_synced = false;
};

class K4Panadapter : public Pandapter, public K4PanadapterSubscriber {
public:
    // A panadapter without parent, settings or connection.
    K4Panadapter();
    explicit K4Panadapter(DecodingTag t);
    // The panadapter of a K4 reached over TCP: same host, the next port, connected at once.
    // A parent that is not on TCP is a programming error that stops the program; a parent on
    // the last port has no next one: nothing is made (logged).
    static std::shared_ptr<K4Panadapter> create(const std::shared_ptr<ConnectableDevice>& parent);
    const char* className() const override { return "K4Panadapter"; }

    std::shared_ptr<ConnectableDevice> parent() const { return m_parent.lock(); }
    const std::map<K4PanadapterStreamType, std::vector<std::shared_ptr<K4PanadapterSubscriber>>>& streamSubscribers() const
    {
        return m_streamSubscribers;
    }
    const K4PanadapterRespParser& parser() const { return m_parser; }

    void addSubscriber(std::shared_ptr<K4PanadapterSubscriber> subscriber, K4PanadapterStreamType type);
    void removeSubscriber(const K4PanadapterSubscriber& subscriber, K4PanadapterStreamType type);
    void publish(const K4PanadapterData& data);
    void handle(const K4PanadapterData& data) override { publish(data); }
    // "A1B0Y0Z0": the wanted streams, sent to the radio.
    QString statusText() const;
    void updateStatus();

    void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                        const TransportRef& transport) override;

private:
    void p_init();

    std::weak_ptr<ConnectableDevice> m_parent;
    K4PanadapterRespParser m_parser;
    std::map<K4PanadapterStreamType, std::vector<std::shared_ptr<K4PanadapterSubscriber>>> m_streamSubscribers;
};
