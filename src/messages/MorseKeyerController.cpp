#include "messages/MorseKeyerController.h"
#include "platform/UserDefaults.h"

MorseKeyerController* MorseKeyerController::sharedInstance()
{
    static MorseKeyerController* instance = new MorseKeyerController; // lives for the process
    return instance;
}

QVariantMap MorseKeyerController::defaults()
{
    // The keyer's settings the message engine reads; the keyer devices add theirs.
    return {
        {"WKRadio1Speed", 30}, // words per minute, radio 1 (the run line with one transmitter)
        {"WKRadio2Speed", 30}, // radio 2 (the pounce line)
        {"WKPTTEnable", false},
        {"WKPTTTailTime", 10}, // milliseconds
    };
}

void MorseKeyerController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}
