// The bytes a WinKeyer sends its host (status bytes, speed pot values and echoes), decoded as
// they arrive from the port. Properties: a button press names one of the four buttons and a
// speed from the pot is a positive number of words a minute.
#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "messages/MorseKeyerController.h"
#include "station/WinKeyerUSB.h"
#include "support/FuzzEnvironment.h"

namespace {
class CheckedDelegate : public MorseKeyerDelegate {
public:
    void stopSending() override {}
    void didSendCharacter() override {}
    void didSendMessage() override {}
    void didBeginPaddleBreak() override {}
    void didEndPaddleBreak() override {}
    void didPressButton(int button) override
    {
        FUZZ_CHECK(button >= 1 && button <= 4, QString::number(button));
    }
    void updateSpeedPreferenceValue(qint64 wordsPerMinute) override
    {
        FUZZ_CHECK(wordsPerMinute > 0, QString::number(wordsPerMinute));
    }
    void keyerPortWasRemovedFromSystem(MorseKeyer*) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    MorseKeyerController::registerDefaults();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckedDelegate delegate;
    WinKeyerUSB keyer;
    keyer.setKeyerDelegate(&delegate);
    for (size_t i = 0; i < size; ++i)
        keyer.processReceivedData(quint8(data[i]));
    QCoreApplication::processEvents();
    return 0;
}
