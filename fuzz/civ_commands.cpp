// Received CI-V frames decoded by each command class, for every model, with any subcommand
// length and payload. The first byte picks the class, the second the model, the third the
// subcommand length the dispatch would have set. Property: an object that decodes and whose
// data encodes gives the same data again when that data is decoded and encoded once more
// (the band edges reply, whose first byte is not a field, and the memory channel, sent as one
// byte and read as two, excepted).
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "devices/civ/CivCommands.h"
#include "support/FuzzEnvironment.h"

namespace {

class Rig : public CIV::CIVDevice {
public:
    explicit Rig(CIV::Model m) : m_model(m) {}
    QString description() const override { return CIV::modelName(m_model); }
    double retryTimeout() const override { return 5; }
    void setRetryTimeout(double) override {}
    quint8 deviceAddr() const override { return 0x94; }
    quint8 defaultDeviceAddr() const override { return 0x94; }
    bool sendCommand(const CIV::CommandPtr&) override { return false; }
    bool sendCommand(const CIV::CommandPtr&, CIV::CommandCompletion) override { return false; }
    CIV::Model model() const override { return m_model; }

private:
    CIV::Model m_model;
};

QByteArray frameOf(const CIV::Commands::CommandClass& c, const QByteArray& code, const QByteArray& payload)
{
    QByteArray frame = QByteArray::fromHex("fefee094");
    frame.append(char(c.command));
    if (c.subcommand)
        frame.append(char(*c.subcommand));
    return frame + code + payload + char(0xfd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const auto& classes = CIV::Commands::commandClasses();
    const CIV::Commands::CommandClass& c = classes[data[0] % classes.size()];
    const Rig rig(CIV::Model(data[1] % 25));
    const int length = int(data[2] % 8) - 1; // -1 to 6: whatever the dispatch might set
    const QByteArray rest(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    // The raw frame as it arrived, without any header of ours.
    (void)c.decode(CIV::RawPacket(rest, length), rig);

    // The frame with the class's own bytes in front.
    const CIV::RawPacket packet(frameOf(c, {}, rest), length);
    const CIV::CommandPtr object = c.decode(packet, rig);
    if (!object)
        return 0;
    (void)object->description();
    FUZZ_CHECK(object->command() == c.command && object->subcommand() == c.subcommand, QString::fromLatin1(c.name));
    const CIV::Encoded data1 = object->commandData(rig);
    if (!data1 || data1.bytes().isEmpty() || std::string_view(c.name) == "ReadBandEdges"
        || std::string_view(c.name) == "SelectMemoryChannel")
        return 0;
    const QByteArray code = object->subcommandCode(rig).value_or(QByteArray());
    const int again = c.subcommand ? 1 + int(code.size()) : 0;
    const CIV::CommandPtr second = c.decode(CIV::RawPacket(frameOf(c, code, data1.bytes()), again), rig);
    FUZZ_CHECK(second, QString::fromLatin1(c.name) + ": " + QString::fromLatin1(data1.bytes().toHex(' ')));
    const CIV::Encoded data2 = second->commandData(rig);
    FUZZ_CHECK(data2 == data1, QString::fromLatin1(c.name) + ": " + object->description() + " / " + second->description());
    return 0;
}
