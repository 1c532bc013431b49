// What a YCCC SO2R box sends its host: input reports of any length (the first input byte of
// each piece is its length), taken while the box is plugged in and its keyer exists. Properties:
// every report sent back to the box is the report ID and two bytes, keyer buttons and speeds
// stay in range, and the box stays available until it is unplugged.
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "messages/MorseKeyerController.h"
#include "platform/UserDefaults.h"
#include "station/YcccSo2rBox.h"
#include "station/YcccSo2rController.h"
#include "support/FuzzEnvironment.h"

namespace {
// One box on the system; reports written to it are checked as they go.
class OneBoxBackend : public HidBackend {
public:
    HidDeviceInfo box{1, QStringLiteral("/dev/hidraw0"), 0x16C0, 0x065E, 0xFF00, 3};
    Outcome watch(HidBackendWatcher*) override { return {}; }
    QList<HidDeviceInfo> devices() override { return {box}; }
    void unwatch(HidBackendWatcher*) override {}
    Outcome open(HidBackendWatcher*, const HidDeviceInfo&) override { return {}; }
    std::optional<QByteArray> reportDescriptor(const HidDeviceInfo&) override
    {
        // Vendor page, 2-byte input and output reports, unnumbered.
        return QByteArray::fromHex("0600ff0901a101150026ff007508950209018102950209019102c0");
    }
    int writeOutputReport(HidBackendWatcher*, const HidDeviceInfo&, const QByteArray& report) override
    {
        FUZZ_CHECK(report.size() == 3 && report.at(0) == 0, QString::fromLatin1(report.toHex(' ')));
        return 0;
    }
};

class CheckedDelegate : public MorseKeyerDelegate {
public:
    void stopSending() override {}
    void didSendCharacter() override {}
    void didSendMessage() override {}
    void didBeginPaddleBreak() override {}
    void didEndPaddleBreak() override {}
    void didPressButton(int button) override { FUZZ_CHECK(button >= 1 && button <= 4, QString::number(button)); }
    void updateSpeedPreferenceValue(qint64 w) override { FUZZ_CHECK(w >= 0 && w <= 127, QString::number(w)); }
    void keyerPortWasRemovedFromSystem(MorseKeyer*) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    MorseKeyerController::registerDefaults();
    YcccSo2rController::registerDefaults();
    UserDefaults::standard().setBool(QStringLiteral("UseYcccSo2rBoxKeyer"), true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto backend = std::make_shared<OneBoxBackend>();
    YcccSo2rBox box(backend);
    box.start();
    FUZZ_CHECK(box.isAvailable() && box.keyer(), QStringLiteral("the box was not taken"));
    CheckedDelegate delegate;
    box.keyer()->setKeyerDelegate(&delegate);
    size_t i = 0;
    while (i < size) {
        const size_t n = qMin(size_t(data[i]) % 8, size - i - 1);
        ++i;
        box.hidInputReport(backend->box, QByteArray(reinterpret_cast<const char*>(data + i), qsizetype(n)));
        i += n;
        if (box.keyer() && (i & 7) == 0)
            box.keyer()->sendCharacter(QChar(char16_t(n * 37 + i)));
        FUZZ_CHECK(box.isAvailable(), QStringLiteral("the box went away by itself"));
    }
    box.chooseReceive2();
    box.changeBlend();
    box.hidDeviceRemoved(backend->box);
    FUZZ_CHECK(!box.isAvailable() && !box.keyer(), QStringLiteral("the box stayed after removal"));
    QCoreApplication::processEvents();
    return 0;
}
