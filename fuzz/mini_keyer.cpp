// The bytes an SO2R Mini's keyer sends its host (status, push buttons, speed pot, echoes,
// identification and error bytes), decoded in blocks as they arrive from the port (the first
// input byte of each piece is its length). Properties: a button press names one of the four
// buttons, a speed from the pot is positive, and the identification is the name and version
// with one blank between.
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "messages/MorseKeyerController.h"
#include "station/YcccSo2rController.h"
#include "station/YcccSo2rMini.h"
#include "support/FuzzEnvironment.h"

namespace {
class CheckedDelegate : public MorseKeyerDelegate {
public:
    void stopSending() override {}
    void didSendCharacter() override {}
    void didSendMessage() override {}
    void didBeginPaddleBreak() override {}
    void didEndPaddleBreak() override {}
    void didPressButton(int button) override { FUZZ_CHECK(button >= 1 && button <= 4, QString::number(button)); }
    void updateSpeedPreferenceValue(qint64 w) override { FUZZ_CHECK(w > 0, QString::number(w)); }
    void keyerPortWasRemovedFromSystem(MorseKeyer*) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    MorseKeyerController::registerDefaults();
    YcccSo2rController::registerDefaults();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckedDelegate delegate;
    YcccSo2rMini mini; // no port: what the keyer writes is dropped
    YcccSo2rMiniKeyer* keyer = mini.keyer();
    keyer->setKeyerDelegate(&delegate);
    size_t i = 0;
    while (i < size) {
        const size_t n = qMin(size_t(data[i]) % 16, size - i - 1);
        ++i;
        if (n == 0 && i < size) {
            keyer->sendMessage(QStringLiteral("CQ TEST"));
            continue;
        }
        keyer->handleMiniResponse(QByteArray(reinterpret_cast<const char*>(data + i), qsizetype(n)));
        i += n;
    }
    if (!mini.miniIdentification().isEmpty())
        FUZZ_CHECK(mini.miniIdentification() == keyer->deviceName() + QLatin1Char(' ') + keyer->codeVersion(),
                   mini.miniIdentification());
    QCoreApplication::processEvents();
    return 0;
}
