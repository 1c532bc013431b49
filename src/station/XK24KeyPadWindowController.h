#pragma once
#include "platform/ExternalDevice.h"

#include <QObject>
#include <QString>
#include <memory>
#include <QVariantMap>

// The programmable keypad, a member of the device list.
// Until its devices are built it has none: the device-list operations do nothing.
class XK24KeyPadWindowController : public QObject, public ExternalDevice {
    Q_OBJECT
public:
    static inline const QString kDeviceName = QStringLiteral("XK24KeyPadWindowController");
    // The registry's instance of that name, made on first call.
    static XK24KeyPadWindowController* sharedInstance();
    static std::unique_ptr<ExternalDevice> make(const QString& name);

private:
    XK24KeyPadWindowController() = default;
};
