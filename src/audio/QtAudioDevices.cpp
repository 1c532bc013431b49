/*
 * Feeds Qt Multimedia's device lists and capture into the program's own audio classes. The
 * constructor registers hardware() as the function that lists the devices and a factory that makes
 * a QtAudioInput for capture, then passes Qt's two change signals on to
 * AudioDevice::devicesChanged. install() ties one instance to the application object.
 */
#include "audio/QtAudioDevices.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QPointer>
#include <QMediaDevices>

#include "audio/AudioInput.h"
#include "audio/QtAudioInput.h"
#include "platform/AudioDevice.h"

namespace {
// Merges both directions by id: a headset listed under one id as output and as input gives one
// entry with both channel counts, placed among the outputs.
QList<AudioHardwareDevice> hardware()
{
    QList<AudioHardwareDevice> out;
    auto entry = [&out](const QAudioDevice& d) -> AudioHardwareDevice& {
        // The returned reference points into out, so it holds only until the next append.
        for (AudioHardwareDevice& h : out)
            if (h.id == d.id())
                return h;
        AudioHardwareDevice h;
        h.id = d.id();
        h.name = d.description();
        h.sampleRate = d.preferredFormat().sampleRate() > 0 ? d.preferredFormat().sampleRate() : 48000;
        out.append(h);
        return out.last();
    };
    for (const QAudioDevice& d : QMediaDevices::audioOutputs())
        entry(d).outputChannels = uint32_t(std::max(1, d.preferredFormat().channelCount()));
    for (const QAudioDevice& d : QMediaDevices::audioInputs()) {
        AudioHardwareDevice& h = entry(d);
        h.inputChannels = uint32_t(std::max(1, d.preferredFormat().channelCount()));
        // The input's rate wins: output 48000 and input 16000 give 16000.
        if (d.preferredFormat().sampleRate() > 0)
            h.sampleRate = d.preferredFormat().sampleRate();
    }
    return out;
}
} // namespace

QtAudioDevices::QtAudioDevices(QObject* parent) : QObject(parent), m_devices(new QMediaDevices(this))
{
    AudioDevice::setHardwareSource(&hardware);
    AudioInputBackend::setSystemFactory([] { return std::make_unique<QtAudioInput>(); });
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &AudioDevice::devicesChanged);
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, &AudioDevice::devicesChanged);
}

void QtAudioDevices::install()
{
    // The QPointer turns null when the application object deletes its child, so install() can make
    // a new instance for a later application object.
    static QPointer<QtAudioDevices> devices;
    if (!devices && QCoreApplication::instance())
        devices = new QtAudioDevices(QCoreApplication::instance());
}

QtAudioDevices::~QtAudioDevices()
{
    AudioDevice::setSource({});
    AudioInputBackend::setSystemFactory({});
}
