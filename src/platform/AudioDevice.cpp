/*
 * Keeps a cached list of audio devices and rebuilds it from the installed source when someone
 * reads it after a change. devicesChanged() marks the list stale at once and queues a
 * notification; an observer registered here marks it stale again when that is posted. A list read
 * between the two is therefore rebuilt once more afterwards. The source, the cache and the stale
 * flag share one mutex.
 */
#include "platform/AudioDevice.h"

#include <QDebug>
#include <QMutex>
#include <atomic>
#include <mutex>

#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"

namespace {

QMutex g_mutex;
struct State {
    AudioDevice::Source source;
    AudioDevice::List cache;
    bool stale = true;
};
State& state()
{
    static State s;
    return s;
}
std::atomic<bool> g_notificationPending{false};

// Whoever announces a change, the next reader rebuilds: the notification's observers run on
// the posting thread, this one first among them or not.
void observeChanges()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Never deleted, so the owner passed to addObserver() stays valid for the rest of the
        // process.
        static QObject* const owner = new QObject;
        NotificationCenter::defaultCenter().addObserver(owner, AudioDevice::kDevicesChangedNotification,
                                                        [](const Notification&) {
                                                            QMutexLocker lock(&g_mutex);
                                                            state().stale = true;
                                                        });
    });
}

} // namespace

AudioDevice::List AudioDevice::audioDevices()
{
    // Must come before the lock, since the observer it registers takes the same mutex.
    observeChanges();
    QMutexLocker lock(&g_mutex);
    State& s = state();
    if (!s.stale && s.cache)
        return s.cache;
    // A list already handed out stays as it was; the rebuild is a new one.
    auto list = std::make_shared<QList<AudioDevice>>();
    // The source runs with g_mutex held, so it must not call audioDevices(), setSource() or
    // devicesChanged(), which would wait for that mutex forever. With no source the list is empty,
    // not null.
    if (s.source)
        *list = s.source();
    s.cache = list;
    s.stale = false;
    return s.cache;
}

QList<AudioDevice> AudioDevice::inputDevices()
{
    QList<AudioDevice> out;
    for (const AudioDevice& d : *audioDevices())
        if (d.isInput && !d.isCoreAudioAggregate())
            out.append(d);
    return out;
}

QList<AudioDevice> AudioDevice::outputDevices()
{
    QList<AudioDevice> out;
    for (const AudioDevice& d : *audioDevices())
        if (!d.isInput && !d.isCoreAudioAggregate())
            out.append(d);
    return out;
}

void AudioDevice::setSource(Source source)
{
    QMutexLocker lock(&g_mutex);
    state().source = std::move(source);
    // Nothing is announced here; the new source is first asked on the next audioDevices() call.
    state().stale = true;
}

void AudioDevice::setHardwareSource(HardwareSource source)
{
    // An empty function must not be wrapped: the wrapper would count as a source and throw
    // std::bad_function_call when the list is built.
    if (!source) {
        setSource({});
        return;
    }
    setSource([source = std::move(source)] { return entriesForHardware(source()); });
}

// A device with 2 output channels and 1 input channel gives an output entry with 2, then an input
// entry with 1, both with the same id. A direction without channels gives no entry. The buffer
// size range is not filled in, so updateBufferFrameSize() refuses a new size on these entries.
QList<AudioDevice> AudioDevice::entriesForHardware(const QList<AudioHardwareDevice>& devices)
{
    QList<AudioDevice> out;
    for (const AudioHardwareDevice& h : devices) {
        for (const bool input : {false, true}) {
            const uint32_t channels = input ? h.inputChannels : h.outputChannels;
            if (channels == 0)
                continue;
            AudioDevice d;
            d.name = h.name;
            d.isInput = input;
            d.deviceID = h.id;
            d.uid = QString::fromUtf8(h.id).toUpper();
            d.numChannels = channels;
            d.bufferFrameSize = h.bufferFrameSize;
            d.sampleRate = h.sampleRate;
            out.append(d);
        }
    }
    return out;
}

void AudioDevice::devicesChanged()
{
    {
        QMutexLocker lock(&g_mutex);
        state().stale = true;
    }
    // Later changes rely on the notification already queued; their stale mark is set above in any
    // case.
    if (g_notificationPending.exchange(true))
        return;
    Dispatch::onMain([] {
        // Cleared before posting, so a change that arrives while the observers run queues a
        // notification of its own.
        g_notificationPending = false;
        NotificationCenter::defaultCenter().post(kDevicesChangedNotification);
    });
}

bool AudioDevice::updateBufferFrameSize(uint32_t frames)
{
    if (frames == bufferFrameSize)
        return true;
    if (double(frames) < bufferFrameSizeMin || double(frames) > bufferFrameSizeMax || bufferFrameSizeMin < 0) {
        qWarning().noquote() << QStringLiteral("Warning: Will not update AU bufferFrameSize to %1 outside of valid "
                                               "range (%2, %3)")
                                    .arg(frames)
                                    .arg(bufferFrameSizeMin, 0, 'f', 6)
                                    .arg(bufferFrameSizeMax, 0, 'f', 6);
        return false;
    }
    // Changes this object only; the cached list keeps the old size.
    bufferFrameSize = frames;
    return true;
}

QString AudioDevice::shortDescription() const
{
    return QStringLiteral("%1 (ID=%2)").arg(name, QString::fromUtf8(deviceID));
}

QVariant AudioDeviceTransformer::transformedValue(const QVariant& storedName)
{
    if (storedName.typeId() != QMetaType::QString)
        return {};
    const QString name = storedName.toString();
    if (name.isEmpty())
        return {};
    // The first match wins when several output devices share a name. Input entries and aggregates
    // are never found, because outputDevices() leaves them out.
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
