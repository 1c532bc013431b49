#include "platform/AudioDevice.h"

#include <QMutex>

namespace {

QMutex g_mutex;
AudioDevice::Source& source()
{
    static AudioDevice::Source s;
    return s;
}

} // namespace

QList<AudioDevice> AudioDevice::outputDevices()
{
    Source s;
    {
        QMutexLocker lock(&g_mutex);
        s = source();
    }
    QList<AudioDevice> out;
    if (!s)
        return out;
    for (const AudioDevice& d : s())
        if (!d.isInput && !d.isAggregate)
            out.append(d);
    return out;
}

void AudioDevice::setSource(Source s)
{
    QMutexLocker lock(&g_mutex);
    source() = std::move(s);
}

QVariant AudioDeviceTransformer::transformedValue(const QVariant& storedName)
{
    if (storedName.typeId() != QMetaType::QString)
        return {};
    const QString name = storedName.toString();
    if (name.isEmpty())
        return {};
    for (const AudioDevice& d : AudioDevice::outputDevices())
        if (d.name == name)
            return QVariant::fromValue(d);
    return {};
}

QVariant AudioDeviceTransformer::reverseTransformedValue(const QVariant& device)
{
    if (!device.canConvert<AudioDevice>())
        return {};
    return device.value<AudioDevice>().name;
}
