#pragma once
// The audio devices of this computer: one entry per direction of each device (output first),
// kept in a cached list that a change of the hardware marks stale. Each change is announced
// once, on the main thread, as "kAudioDevicesChangedNotification" (no object, no user info).
// The devices come from a back-end the program installs (QMediaDevices); without one there
// are none.
#include <functional>
#include <memory>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// One device as the back-end reports it, both directions together.
struct AudioHardwareDevice {
    QByteArray id;
    QString name;
    uint32_t outputChannels = 0;
    uint32_t inputChannels = 0;
    double sampleRate = 48000;
    uint32_t bufferFrameSize = 0; // 0: not reported
};

struct AudioDevice {
    QString name;
    bool isInput = false;
    bool isAggregate = false; // a system-private aggregate device
    QByteArray deviceID;
    QString uid; // the id, upper-cased
    uint32_t numChannels = 0;
    uint32_t bufferFrameSize = 0;
    double bufferFrameSizeMin = -1.0; // (-1, -1): no range reported, so no size can be set
    double bufferFrameSizeMax = -1.0;
    double sampleRate = 0;

    bool operator==(const AudioDevice& o) const { return name == o.name; }
    bool isCoreAudioAggregate() const
    {
        return isAggregate || name.startsWith(QLatin1String("CADefaultDeviceAggregate"));
    }
    // Asks for another buffer size: the current size succeeds at once; a size outside the
    // reported range, or any new size without a range, is refused with a warning.
    bool updateBufferFrameSize(uint32_t frames);
    QString shortDescription() const;

    static inline const QString kDevicesChangedNotification = QStringLiteral("kAudioDevicesChangedNotification");

    using List = std::shared_ptr<const QList<AudioDevice>>;
    // Every entry, aggregates included; the same list object until the hardware changes.
    static List audioDevices();
    // New lists of the input or output entries that are not aggregates, in the cached order.
    static QList<AudioDevice> inputDevices();
    static QList<AudioDevice> outputDevices();

    // The back-end: a list of entries, or of devices split into entries here.
    using Source = std::function<QList<AudioDevice>()>;
    static void setSource(Source source);
    using HardwareSource = std::function<QList<AudioHardwareDevice>()>;
    static void setHardwareSource(HardwareSource source);
    static QList<AudioDevice> entriesForHardware(const QList<AudioHardwareDevice>& devices);
    // The back-end saw a change: the list goes stale and one notification follows on the main
    // thread, however many changes arrive before it is posted. Any thread.
    static void devicesChanged();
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
