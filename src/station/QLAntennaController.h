#pragma once
#include "platform/ExternalDevice.h"

#include <QObject>
#include <QString>
#include <memory>
#include <QVariantMap>

// The SteppIR antenna controller of the station, a member of the device list.
// Until its devices are built it has none: the device-list operations do nothing.
class QLAntennaController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("QLAntennaController");
    // The registry's instance of that name, made on first call.
    static QLAntennaController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);

private:
    QLAntennaController() = default;
};
