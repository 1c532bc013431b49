#pragma once
// The KPA1500 amplifier on a serial line ("KPA1500 Serial") or on the network ("KPA1500 TCP",
// woken by a wake-on-LAN packet first). Both poll power, operate, forward power and band,
// and, when "YornFeature" is set, load the station's antennas into the amplifier's antenna
// table and select the amplifier antenna of each antenna the operator selects.
// Main thread only.
#include <memory>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

#include "io/ReplyFramer.h"
#include "station/AmplifierBases.h"
#include "station/YXAntenna.h"

class DeviceUdpTransport;
class TcpByteTransport;

// The text protocol both drivers speak.
namespace Kpa1500Protocol {
// The amplifier's band index of a band number (160 → 0 … 6 → 10); nothing for other bands.
std::optional<int> bandIndexForBandNumber(int band);
// The commands that load the antennas into the amplifier's table, "^AEABINIT;" first.
QStringList antennaTableCommands(const QList<YXAntenna>& antennas);
// The commands that select an antenna's amplifier antenna on the amplifier's band.
QStringList antennaSelectionCommands(const YXAntenna& antenna, qint64 ampBand);
// The wake-on-LAN packet of a MAC text ("00:11:22:33:44:55"): six 0xFF bytes, then the
// address sixteen times; nothing when the text is no MAC address.
std::optional<QByteArray> wakeOnLanPacket(const QString& mac);
} // namespace Kpa1500Protocol

// What both drivers share: the reply handling, the tuner and operate commands, the antennas.
class Kpa1500Replies {
public:
    explicit Kpa1500Replies(Amplifier& amp) : m_amp(amp) {}
    virtual ~Kpa1500Replies();
    qint64 ampBand = 0;

protected:
    // One reply, ";" included. False when it matches nothing.
    bool handleReply(QByteArrayView reply);
    void observeAntennaSelection();
    void loadAntennaTable();
    virtual void sendCommand(const QString& text) = 0;
    virtual bool canSendCommands() const = 0;

private:
    Amplifier& m_amp;
    std::unique_ptr<QObject> m_observer;
};

class AmplifierKPA1500Serial : public AmplifierBaseSerial, public Kpa1500Replies {
public:
    AmplifierKPA1500Serial(const QString& typeName, const QString& portKey, int which, AmplifierDelegate* delegate);

    void togglePoweredOn() override;
    void toggleOperateMode() override;
    void tuneATU() override;
    qsizetype bufferedBytes() const override { return m_framer.buffered(); }

protected:
    void portDidOpen() override;
    void handleReceivedData(const QByteArray& data) override;
    void sendCommand(const QString& text) override { send(text); }
    bool canSendCommands() const override { return m_port && m_port->isOpen(); }

private:
    ReplyFramer m_framer;
};

// An amplifier on a TCP connection, with the address, port and MAC address kept under its
// type name and number ("KPA1500 TCP 1 TCPIP", " TCPPort", " MAC").
class AmplifierBaseTcp : public Amplifier {
public:
    static constexpr const char* kDefaultAddress = "192.168.136.2";
    static constexpr int kDefaultPort = 1500;
    static constexpr double kPollInterval = 0.2;

    AmplifierBaseTcp(const QString& typeName, int which, AmplifierDelegate* delegate, QList<QByteArray> polls);
    ~AmplifierBaseTcp() override;

    // The settings prefix: the type name followed by " 1" or " 2".
    QString settingsPrefix() const;
    QString tcpIP() const;
    qint64 tcpPort() const;
    QString MAC() const;
    bool hasWakeOnLAN = false;
    // Stores the address, port and MAC address. A port outside 1 to 65535 is refused (false)
    // and nothing is stored.
    bool changeIP(const QString& address, qint64 port, const QString& mac);
    void establishTcpProperties();

    TcpByteTransport* transport() const { return m_tcp.get(); }

protected:
    void openConnection();
    void closeConnection();
    bool writeText(const QString& text);
    virtual void connectionDidOpen() = 0;
    virtual void bytesArrived(const QByteArray& bytes) = 0;
    virtual void connectionDidEnd(const QString& error) = 0;

private:
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<TcpByteTransport> m_tcp;
};

class AmplifierKPA1500TCP : public AmplifierBaseTcp, public Kpa1500Replies {
public:
    AmplifierKPA1500TCP(const QString& typeName, const QString& portKey, int which, AmplifierDelegate* delegate);
    ~AmplifierKPA1500TCP() override;

    void enable() override;
    void disable() override;
    void togglePoweredOn() override;
    void toggleOperateMode() override;
    void tuneATU() override;
    void receiveBytes(const QByteArray& bytes) override { bytesArrived(bytes); }
    qsizetype bufferedBytes() const override { return m_framer.buffered(); }
    QByteArray wolPacket() const { return m_wolPacket; }

    // Where the wake-on-LAN packet goes: by default the broadcast address on the amplifier's
    // port. Tests send it to a socket of their own; an empty host restores the default.
    static void setWakeOnLanDestination(const QString& host, quint16 port);

protected:
    void connectionDidOpen() override;
    void bytesArrived(const QByteArray& bytes) override;
    void connectionDidEnd(const QString& error) override;
    void sendCommand(const QString& text) override { writeText(text); }
    bool canSendCommands() const override { return enabled; }

private:
    class WakeSender;
    void p_wakeOnLan();
    void p_wakeDone(bool sent, const QString& error);
    void p_stop();
    void p_gaveUp();

    ReplyFramer m_framer;
    QByteArray m_wolPacket;
    std::shared_ptr<WakeSender> m_wakeSender;
    std::shared_ptr<DeviceUdpTransport> m_udp;
    bool m_connecting = false;
};
