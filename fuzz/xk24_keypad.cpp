// What an XK-24 keypad sends the program's keypad driver: input reports of 0 to 63 bytes (a
// length byte before each), with no keypad attached for output. Properties: every reported key
// is a key of the keypad (1 to 24) for radio 0 or 1, and nothing is sent back.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "station/XK24KeyPad.h"
#include "support/FuzzEnvironment.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzEnvironment::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XK24KeyPad pad(nullptr);
    pad.setKeyPressHandler([](int key, int radio) {
        FUZZ_CHECK(key >= 1 && key <= 24 && (radio == 0 || radio == 1), QStringLiteral("%1 %2").arg(key).arg(radio));
    });
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(data[at] & 0x3F, size - at - 1);
        const QByteArray report(reinterpret_cast<const char*>(data) + at + 1, qsizetype(length));
        at += 1 + length;
        pad.handleInputReport(report);
    }
    return 0;
}
