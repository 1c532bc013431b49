// What the station's amplifiers send their host, through each driver's receive path: the
// KPA500, the Alpha 87A, the ACOM 2000A, and the KPA1500 on a serial line and on the network.
// The first byte picks the chunk size of a second delivery of the same bytes. Properties: no
// driver ever holds more than its bound of an unfinished reply, after every chunk; the KPA1500's
// power, operate, band and forward power do not depend on the chunking.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "station/AmplifierDrivers.h"
#include "station/AmplifierKPA1500.h"
#include "support/FuzzEnvironment.h"

namespace {
class QuietDelegate : public AmplifierDelegate {
public:
    void operateModeDidChange(int) override {}
    void powerOnStateDidChange(int) override {}
    void forwardPowerDidChange(int) override {}
    void amplifierDidError(int, const QString&) override {}
    void amplifierPortWasRemovedFromSystem(int) override {}
    void amplifierPortDidOpen(int) override {}
    void amplifierPortDidClose(int) override {}
    void forceDisable(int) override {}
};

QuietDelegate delegate;

std::unique_ptr<Amplifier> make(const char* type, int which)
{
    return AmplifierTypes::make(QString::fromLatin1(type), QStringLiteral("FuzzAmplifierPort"), which, &delegate);
}

void deliver(Amplifier& amp, const QByteArray& bytes, qsizetype chunk)
{
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        amp.receiveBytes(bytes.mid(at, std::min(chunk, bytes.size() - at)));
        FUZZ_CHECK(amp.bufferedBytes() <= Amplifier::kMaxUnterminated,
                   amp.amplifierTypeName + QStringLiteral(" holds ") + QString::number(amp.bufferedBytes()));
    }
}

QString stateOf(const Amplifier& amp, qint64 band)
{
    return QStringLiteral("%1 %2 %3 %4").arg(amp.powerState).arg(amp.operateState).arg(band).arg(amp.forwardPower);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // Made for every input: each starts from a fresh state.
    for (const char* type : {"KPA500", "Alpha 87A", "ACOM 2000A"}) {
        std::unique_ptr<Amplifier> whole = make(type, 0);
        std::unique_ptr<Amplifier> pieces = make(type, 1);
        deliver(*whole, bytes, std::max<qsizetype>(bytes.size(), 1));
        deliver(*pieces, bytes, chunk);
    }
    auto serialWhole = make("KPA1500 Serial", 0);
    auto serialPieces = make("KPA1500 Serial", 1);
    deliver(*serialWhole, bytes, std::max<qsizetype>(bytes.size(), 1));
    deliver(*serialPieces, bytes, chunk);
    const auto bandOf = [](Amplifier& a) { return dynamic_cast<Kpa1500Replies&>(a).ampBand; };
    FUZZ_CHECK(stateOf(*serialWhole, bandOf(*serialWhole)) == stateOf(*serialPieces, bandOf(*serialPieces)),
               stateOf(*serialWhole, bandOf(*serialWhole)) + QStringLiteral(" / ") +
                   stateOf(*serialPieces, bandOf(*serialPieces)));
    static std::unique_ptr<Amplifier> network = make("KPA1500 TCP", 0);
    deliver(*network, bytes, chunk);
    network->receiveBytes(QByteArray(1, ';')); // the next input starts from a clean cut
    FuzzEnvironment::settle();
    return 0;
}
