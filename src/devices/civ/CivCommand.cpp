/*
 * Implements the base of the CI-V command objects and the slicing of received frames. A frame is
 * cut by position: two leading bytes, two addresses, the command at index 4, then subcommand
 * bytes, payload and one closing byte. A decoded reply is matched to a pending request through
 * isResponse().
 */
#include "devices/civ/CivCommand.h"

#include "io/DeviceUtilities.h"

#include <functional>

namespace CIV {

QString functionName(CommandFunction function)
{
    switch (function) {
    case CommandFunction::set: return QStringLiteral("set");
    case CommandFunction::setdata: return QStringLiteral("setdata");
    case CommandFunction::read: return QStringLiteral("read");
    case CommandFunction::setread: return QStringLiteral("setread");
    case CommandFunction::response: return QStringLiteral("response");
    case CommandFunction::other: return QStringLiteral("other");
    case CommandFunction::transceive: return QStringLiteral("transceive");
    }
    return {};
}

std::optional<quint8> RawPacket::subcommand() const
{
    // Takes the byte at index 5 without looking at subcommandLength, so the result means something
    // only for commands that have a subcommand.
    if (data.size() < 6)
        return std::nullopt;
    return quint8(data[5]);
}

QString RawPacket::description() const
{
    return Devices::hexByteList(data).join(QStringLiteral(", "));
}

std::optional<QByteArray> RawPacket::payload() const
{
    if (!subcommandLength || *subcommandLength < 0)
        return std::nullopt;
    const qsizetype start = 5 + qsizetype(*subcommandLength);
    // The header, the subcommand bytes and the closing byte must all be there.
    if (data.size() < start + 1)
        return std::nullopt;
    // A 9-byte frame with one subcommand byte has start 6 and gives 9-1-6 = 2 bytes. At the
    // minimum size the result is an empty array, not nothing.
    return data.mid(start, data.size() - 1 - start);
}

DeviceResponse::~DeviceResponse() = default;

BaseCommand::BaseCommand(quint8 command, std::optional<quint8> subcommand, CommandFunction function, bool unsolicited)
    : m_command(command), m_subcommand(subcommand), m_function(function), m_unsolicited(unsolicited)
{}

BaseCommand::~BaseCommand() = default;

QString BaseCommand::description() const
{
    return QStringLiteral("CIV Base Command");
}

std::optional<QByteArray> BaseCommand::subcommandCode(const CIVDevice&) const
{
    return std::nullopt;
}

Encoded BaseCommand::commandData(const CIVDevice&) const
{
    // Empty bytes count as success, so a command without data is not taken for a refused one.
    return QByteArray();
}

bool BaseCommand::isResponse(const BaseCommand& request) const
{
    // Call this on the reply, not on the request: only this object's command is compared with FA
    // and FB.
    if (m_command == 0xfa || m_command == 0xfb)
        return true;
    if (m_command != request.m_command)
        return false;
    if (!m_subcommand)
        return !request.m_subcommand;
    return request.m_subcommand == m_subcommand;
}

std::size_t BaseCommand::hashValue() const
{
    std::size_t h = std::hash<int>()(m_command);
    // 0x100 is a value no one-byte subcommand can have, so an absent subcommand enters the hash
    // differently from subcommand 0.
    const int sub = m_subcommand ? int(*m_subcommand) : 0x100;
    h = h * 31 + std::hash<int>()(sub);
    h = h * 31 + std::hash<int>()(int(m_function));
    return h;
}

namespace Commands {

namespace {
bool carriesData(const RawPacket& packet)
{
    // FE FE, two addresses, the command byte, at least one byte, FD.
    return packet.data.size() >= 7;
}
} // namespace

OKResponse::OKResponse() : BaseCommand(COMMAND, std::nullopt, CommandFunction::response, false) {}

QString OKResponse::description() const
{
    return QStringLiteral("OKResponse()");
}

// Checks the length alone; the caller must already have matched the command byte to this class.
std::shared_ptr<OKResponse> OKResponse::decode(const RawPacket& packet, const CIVDevice&)
{
    return carriesData(packet) ? std::make_shared<OKResponse>() : nullptr;
}

ErrorResponse::ErrorResponse() : BaseCommand(COMMAND, std::nullopt, CommandFunction::response, false) {}

QString ErrorResponse::description() const
{
    return QStringLiteral("ErrorResponse()");
}

std::shared_ptr<ErrorResponse> ErrorResponse::decode(const RawPacket& packet, const CIVDevice&)
{
    return carriesData(packet) ? std::make_shared<ErrorResponse>() : nullptr;
}

} // namespace Commands

} // namespace CIV
