#pragma once
#include "platform/ExternalDevice.h"

#include <QObject>
#include <QString>
#include <memory>
#include <QVariantMap>

// The amplifiers of the station (up to two), a member of the device list.
// Until its devices are built it has none: the device-list operations do nothing.
class AmplifierController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("AmplifierController");
    // The registry's instance of that name, made on first call.
    static AmplifierController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);

    // Registers the defaults of its settings; called once by the program entry.
    static QVariantMap defaults();
    static void registerDefaults();

private:
    AmplifierController() = default;
};
