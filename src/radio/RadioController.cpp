#include "radio/RadioController.h"
#include "platform/UserDefaults.h"

RadioController* RadioController::sharedInstance()
{
    static RadioController* instance = new RadioController; // lives for the process
    return instance;
}

QVariantMap RadioController::defaults()
{
    return {};
}

void RadioController::registerDefaults()
{
    UserDefaults::standard().registerDefaults(defaults());
}

void RadioController::changeTransmitRadio(int radio)
{
    if (radio == 0 || radio == 1)
        m_transmitRadio = radio;
}
