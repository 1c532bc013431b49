#pragma once
// The audio devices of this computer as the voice keyer and its window need them: the output
// devices by name, and the notification "kAudioDevicesChangedNotification" (no object, no user
// info) each time the list changes, which may be posted from any thread. The list itself comes
// from a source the program installs (QMediaDevices); without one there are no devices.
#include <functional>
#include <QList>
#include <QString>
#include <QVariant>

struct AudioDevice {
    QString name;
    bool isInput = false;
    bool isAggregate = false;
    bool operator==(const AudioDevice& o) const { return name == o.name; }

    static inline const QString kDevicesChangedNotification = QStringLiteral("kAudioDevicesChangedNotification");

    // The current devices that are neither inputs nor aggregate devices, in the source's order.
    static QList<AudioDevice> outputDevices();

    // The source of the device list; none restores the empty list.
    using Source = std::function<QList<AudioDevice>()>;
    static void setSource(Source source);
};

// An output device and its stored form, the device's name. A name no current output device
// has, or the empty text, gives none (an invalid QVariant).
class AudioDeviceTransformer {
public:
    static QVariant transformedValue(const QVariant& storedName); // -> QVariant::fromValue(AudioDevice)
    static QVariant reverseTransformedValue(const QVariant& device); // -> the name
    static bool allowsReverseTransformation() { return true; }
};

Q_DECLARE_METATYPE(AudioDevice)
