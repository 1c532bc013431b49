#pragma once
// The root of every CI-V command object, the received frame, and the radio's OK and NG
// replies.
#include "devices/civ/CivCore.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace CIV {

// The role of a command.
enum class CommandFunction { set, setdata, read, setread, response, other, transceive };
QString functionName(CommandFunction function);

// One frame received from the radio: FE FE through FD.
struct RawPacket {
    QByteArray data;
    // The bytes between the command byte and the payload; set by the dispatch from the
    // command table before a class decodes the frame.
    std::optional<int> subcommandLength;

    explicit RawPacket(QByteArray bytes, std::optional<int> length = std::nullopt)
        : data(std::move(bytes)), subcommandLength(length)
    {}
    std::optional<quint8> subcommand() const;
    QString description() const;
    // The data bytes after the subcommand bytes, without FD; nothing when the subcommand
    // length is unknown or the frame is too short to hold its header.
    std::optional<QByteArray> payload() const;
};
using RawPacketPtr = std::shared_ptr<RawPacket>;

// Everything the rig hands to response completions and handlers.
class DeviceResponse {
public:
    virtual ~DeviceResponse();
};

class BaseCommand : public DeviceResponse {
public:
    BaseCommand(quint8 command, std::optional<quint8> subcommand, CommandFunction function, bool unsolicited);
    ~BaseCommand() override;
    BaseCommand(const BaseCommand&) = delete;
    BaseCommand& operator=(const BaseCommand&) = delete;

    quint8 command() const { return m_command; }
    std::optional<quint8> subcommand() const { return m_subcommand; }
    CommandFunction function() const { return m_function; }
    bool unsolicited() const { return m_unsolicited; }

    virtual QString description() const;
    // Selector bytes written after the subcommand for the rig; none by default.
    virtual std::optional<QByteArray> subcommandCode(const CIVDevice& device) const;
    // The data bytes of the frame; none for a read request.
    virtual Encoded commandData(const CIVDevice& device) const;

    // Whether this decoded reply answers the pending request: OK and NG answer anything,
    // otherwise command and subcommand must agree (setting numbers are not compared).
    bool isResponse(const BaseCommand& request) const;

    // Commands are equal only to themselves; the hash takes command, subcommand and function.
    bool operator==(const BaseCommand& other) const { return this == &other; }
    std::size_t hashValue() const;

private:
    quint8 m_command;
    std::optional<quint8> m_subcommand;
    CommandFunction m_function;
    bool m_unsolicited;
};

namespace Commands {

// The radio's positive reply (FB).
class OKResponse final : public BaseCommand {
public:
    static constexpr quint8 COMMAND = 0xfb;
    OKResponse();
    QString description() const override;
    // An object only when the frame has a byte between the command byte and FD.
    static std::shared_ptr<OKResponse> decode(const RawPacket& packet, const CIVDevice& device);
};

// The radio's negative reply (FA).
class ErrorResponse final : public BaseCommand {
public:
    static constexpr quint8 COMMAND = 0xfa;
    ErrorResponse();
    QString description() const override;
    static std::shared_ptr<ErrorResponse> decode(const RawPacket& packet, const CIVDevice& device);
};

} // namespace Commands

} // namespace CIV
