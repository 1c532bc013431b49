#pragma once
// Shared pieces of the CI-V codec tests: a rig of a chosen model that only answers the
// codec's questions, byte texts, and frames built as the radio sends them.
#include <gtest/gtest.h>

#include "devices/civ/CivCommands.h"
#include "devices/civ/CivParser.h"
#include "support/DiagnosticCapture.h"

#include <QByteArray>
#include <QString>

namespace civtest {

inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}
inline QString hexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// A rig of one model; it sends nothing.
class FakeCivDevice : public CIV::CIVDevice {
public:
    explicit FakeCivDevice(CIV::Model model = CIV::Model::IC_7300, quint8 address = 0x94) : m_model(model), m_address(address) {}
    QString description() const override { return QStringLiteral("FakeCivDevice(%1)").arg(CIV::modelName(m_model)); }
    double retryTimeout() const override { return m_timeout; }
    void setRetryTimeout(double s) override { m_timeout = s; }
    quint8 deviceAddr() const override { return m_address; }
    quint8 defaultDeviceAddr() const override { return m_address; }
    bool sendCommand(const CIV::CommandPtr&) override { return false; }
    bool sendCommand(const CIV::CommandPtr&, CIV::CommandCompletion) override { return false; }
    CIV::Model model() const override { return m_model; }

private:
    CIV::Model m_model;
    quint8 m_address;
    double m_timeout = 5.0;
};

// The frame a radio at 94 sends to E0 for a class, with the subcommand bytes the command
// table would count, and the payload.
template <class T>
CIV::RawPacket replyFrame(const QByteArray& payload, const CIV::CIVDevice& device, std::optional<QByteArray> code = std::nullopt)
{
    QByteArray frame = hex("fefee094");
    frame.append(char(T::COMMAND));
    int length = 0;
    if (T::SUBCOMMAND) {
        frame.append(char(*T::SUBCOMMAND));
        length = 1;
        if (!code)
            code = T().subcommandCode(device);
        if (code) {
            frame.append(*code);
            length += int(code->size());
        }
    }
    frame.append(payload).append(char(0xfd));
    return CIV::RawPacket(frame, length);
}

template <class T>
std::shared_ptr<T> decodeReply(const QByteArray& payload, const CIV::CIVDevice& device)
{
    return T::decode(replyFrame<T>(payload, device), device);
}

// The bytes between the address bytes and FD of a command's frame for the rig; nothing when
// no frame is built.
inline std::optional<QByteArray> frameBody(const CIV::BaseCommand& command, const CIV::CIVDevice& device)
{
    const auto frame = device.frameData(command, 0xe0, device.deviceAddr());
    if (!frame)
        return std::nullopt;
    return frame->mid(4, frame->size() - 5);
}

// Installs per-model tables for one test and restores the ones before it.
class ScopedModelTables {
public:
    explicit ScopedModelTables(const CIV::ModelTables* tables) : m_previous(CIV::ModelTables::install(tables)) {}
    ~ScopedModelTables() { CIV::ModelTables::install(m_previous); }
    ScopedModelTables(const ScopedModelTables&) = delete;
    ScopedModelTables& operator=(const ScopedModelTables&) = delete;

private:
    const CIV::ModelTables* m_previous;
};

} // namespace civtest
