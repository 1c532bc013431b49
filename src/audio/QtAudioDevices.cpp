#include "audio/QtAudioDevices.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include "platform/AudioDevice.h"
#include "platform/NotificationCenter.h"

QtAudioDevices::QtAudioDevices(QObject* parent) : QObject(parent), m_devices(new QMediaDevices(this))
{
    AudioDevice::setSource([] {
        QList<AudioDevice> list;
        for (const QAudioDevice& d : QMediaDevices::audioOutputs())
            list.append({d.description(), false, false});
        return list;
    });
    auto changed = [] {
        NotificationCenter::defaultCenter().post(AudioDevice::kDevicesChangedNotification);
    };
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, changed);
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, changed);
}

QtAudioDevices::~QtAudioDevices()
{
    AudioDevice::setSource({});
}
