#pragma once
// The P.I. Engineering XK-24 keypad as a device of the package, over the USB HID transport:
// a queue of output reports paced at one per 5 ms, the descriptor asked for on connection,
// and input reports decoded into key changes for a delegate. Everything runs on the main
// thread: the transport reports there and the send timer comes from Clock::shared().
#include <QByteArray>

#include <deque>
#include <memory>
#include <optional>

#include "devices/ConnectableDevice.h"
#include "devices/xk24/XK24Reports.h"
#include "platform/Clock.h"

class XK24;

// What the keypad tells its owner, on the main thread.
class XK24Delegate {
public:
    virtual ~XK24Delegate() = default;
    virtual void xk24Added(XK24& device) = 0;
    virtual void xk24Removed(XK24& device) = 0;
    virtual void xk24Initialized(XK24& device, const XK24Reports::DeviceInfo& info) = 0;
    virtual void xk24ButtonEvent(XK24& device, quint8 row, quint8 column, XK24Reports::KeyState event) = 0;
};

class XK24 : public ConnectableDevice {
public:
    using Command = XK24Reports::Command;

    // One outgoing report: its opcode and 34 parameter bytes.
    struct CmdPkt {
        int packetSize = int(XK24Reports::kOutputReportSize);
        Command cmd = Command::RequestDescriptor;
        QByteArray data = QByteArray(XK24Reports::kOutputReportSize - 1, '\0');
        QString description() const; // "CMD=RequestDescriptor DATA=[0x00, …]"
        bool operator==(const CmdPkt&) const = default;
    };
    static CmdPkt makePacket(Command cmd) { return CmdPkt{int(XK24Reports::kOutputReportSize), cmd, QByteArray(XK24Reports::kOutputReportSize - 1, '\0')}; }

    static constexpr double commandProcessInterval = 0.005;
    // Vendor 0x05F3, product 0x0405, usage page 0x0C, usage 1, reporting on the main queue.
    static UsbSettings usbSettings() { return UsbSettings{0x05F3, 0x0405, 0x0C, 1, true}; }

    explicit XK24(bool connect = false);
    explicit XK24(DecodingTag tag);
    ~XK24() override;
    const char* className() const override { return "XK24"; }
    QList<DeviceTransportType::TypeID> supportedTransportTypes() const override { return {DeviceTransportType::TypeID::usb}; }

    // Not owned: the owner sets itself and clears it before it goes.
    XK24Delegate* delegate() const { return m_delegate; }
    void setDelegate(XK24Delegate* delegate) { m_delegate = delegate; }

    const std::deque<CmdPkt>& commandQueue() const { return m_queue; }
    const std::optional<XK24Reports::DeviceInfo>& info() const { return m_info; }
    const std::optional<XK24Reports::GeneralDataResponse>& prevState() const { return m_prevState; }
    std::optional<double> flashPeriodInSec() const { return m_flashPeriodInSec; }
    quint8 greenState() const { return m_greenState; }
    quint8 redState() const { return m_redState; }
    // The descriptor's firmware version in decimal; nothing before one has arrived.
    std::optional<QString> firmwareVersion() const;

    void enqueue(const CmdPkt& packet) { m_queue.push_back(packet); }
    void reset();
    void processCommandQueue();
    using ConnectableDevice::send;
    // Writes one packet now (only while connected unless forced).
    void send(const CmdPkt& packet, bool force = false);
    void processReport(const QByteArray& report);

    // Lets the keypad go; the disconnection steps run also when the link does not report it.
    bool disconnect() override;

    void deviceConnected(bool success, const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceDisconnected(const std::optional<DeviceError>& error, const TransportRef& transport) override;
    void deviceSentData(const QByteArray& data, const std::optional<DeviceError>& error,
                        const TransportRef& transport) override;

protected:
    // Reads the base keys, then connects.
    bool decodeFields(const QCborMap& map, QLError* error) override;

private:
    void handleGeneralInput(const QByteArray& report);
    void handleDescriptor(const QByteArray& report);

    XK24Delegate* m_delegate = nullptr;
    std::unique_ptr<Timer> m_processTimer; // one per keypad, restarted on each connection
    std::deque<CmdPkt> m_queue;
    std::optional<double> m_flashPeriodInSec;
    quint8 m_greenState = 0;
    quint8 m_redState = 0;
    std::optional<XK24Reports::DeviceInfo> m_info;
    std::optional<XK24Reports::GeneralDataResponse> m_prevState;
};
