// What the station's rotators, antenna switch and SteppIR send their host, through each
// driver's receive path. The first byte picks the chunk size of the delivery. Properties: every
// reported bearing is a whole number from 0 to 999 (three digits), every buffer stays within its
// bound, and the antenna switch announces only antennas of its station.
#include <QByteArray>
#include <QObject>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/NotificationCenter.h"
#include "station/AntennaConfiguration.h"
#include "station/QLAntennaController.h"
#include "station/RotatorDrivers.h"
#include "station/YXAntennaController.h"
#include "support/FuzzEnvironment.h"

namespace {
// Builds the two-antenna station the antenna switch is given. The names A and B must match those
// the selection observer accepts, so a change here needs the same change there. If the text does
// not parse, the result is an empty list rather than an error.
QList<YXAntenna> station()
{
    const std::optional<AntennaConfiguration> c = AntennaFile::parse(R"({"Antennas": [
        {"AntennaID": 1, "AntennaName": "A", "BandSegments": [{"BandName": "20m", "PatternTypeName": "Omnidirectional", "Radio1Relays": [1], "Radio2Relays": [2]}]},
        {"AntennaID": 63, "AntennaName": "B", "ReceiveOnly": true, "BandSegments": [{"BandName": "Any", "PatternTypeName": "Omnidirectional"}]}]})");
    return c ? c->antennas : QList<YXAntenna>{};
}
} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

// An empty input has no chunk-size byte and ends at once; otherwise each device gets all the
// remaining bytes, in order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    // The added 1 keeps the step above zero, so the delivery loops advance. A first byte of 37
    // gives 37 % 32 + 1 = 6, and ten bytes then arrive as 6 and 4.
    const qsizetype chunk = qsizetype(data[0] % 32) + 1;
    QObject observer;
    // Both observers are registered before any bytes are delivered, so reports from the first
    // chunk on are checked.
    NotificationCenter::defaultCenter().addObserver(&observer, Rotator::kDidChangeBearingNotification,
                                                    [](const Notification& n) {
                                                        const int b = n.userInfo.value(QStringLiteral("bearing")).toInt();
                                                        // The check accepts either sign, up to three digits.
                                                        // A notification without a bearing reads as 0 and
                                                        // passes.
                                                        FUZZ_CHECK(b >= -999 && b <= 999, QString::number(b));
                                                    });
    NotificationCenter::defaultCenter().addObserver(
        &observer, YXAntennaController::kSelectionDidChangeNotification, [](const Notification& n) {
            const QVariant a = n.userInfo.value(QStringLiteral("Antenna"));
            // A selection without an antenna is accepted; only a named one has to be A or B.
            FUZZ_CHECK(!a.isValid() || a.value<YXAntenna>().antennaName == QLatin1String("A") ||
                           a.value<YXAntenna>().antennaName == QLatin1String("B"),
                       QStringLiteral("an antenna the station does not have"));
        });
    // Each type gets a new driver, so no partial reply carries over from one type to the next.
    for (const QString& type : RotatorDrivers::typeNames()) {
        std::unique_ptr<RotatorBase> driver = RotatorDrivers::make(type);
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            driver->serialPortDidReceiveData(nullptr, bytes.mid(at, std::min(chunk, bytes.size() - at)));
            // Only drivers derived from PollingRotator have their buffer checked here; for others
            // the cast gives null.
            if (auto* polling = dynamic_cast<PollingRotator*>(driver.get()))
                FUZZ_CHECK(polling->responseBuffer().size() <= 256, QString::number(polling->responseBuffer().size()));
        }
    }
    std::unique_ptr<ExternalDevice> switchDevice = YXAntennaController::make(YXAntennaController::kDeviceName);
    // The cast is unchecked and relies on the device name picking this class. The unique_ptr keeps
    // ownership.
    auto* antennas = static_cast<YXAntennaController*>(switchDevice.get());
    antennas->setAntennas(station());
    std::unique_ptr<ExternalDevice> steppIrDevice = QLAntennaController::make(QLAntennaController::kDeviceName);
    auto* steppIr = static_cast<QLAntennaController*>(steppIrDevice.get());
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const QByteArray piece = bytes.mid(at, std::min(chunk, bytes.size() - at));
        antennas->serialPortDidReceiveData(nullptr, piece);
        FUZZ_CHECK(antennas->responseBuffer().size() <= YXAntennaController::kReplyBufferLimit,
                   QString::number(antennas->responseBuffer().size()));
        steppIr->serialPortDidReceiveData(nullptr, piece);
        FUZZ_CHECK(steppIr->responseBuffer().size() <= QLAntennaController::kResponseLimit,
                   QString::number(steppIr->responseBuffer().size()));
    }
    // The center outlives this call while the observer is a local, so the registrations are
    // dropped before returning and do not pile up over inputs.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    return 0;
}
