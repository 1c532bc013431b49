#pragma once
#include "platform/ExternalDevice.h"

#include <QObject>
#include <QVariantMap>

// Radio control: owner of radio 1 and radio 2, a member of the device list. Until the radio
// drivers are built it has no radios; it only keeps which radio transmits.
class RadioController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    static RadioController* sharedInstance();

    static QVariantMap defaults();
    static void registerDefaults();

    // 0 radio 1, 1 radio 2.
    void changeTransmitRadio(int radio);
    int whichRadioIsTransmit() const { return m_transmitRadio; }

    void sleep() override {}
    void awake() override {}
    void quit() override {}
    void reenable() override {}
    void reopenWindow() override {}

private:
    RadioController() = default;
    int m_transmitRadio = 0;
};
