/*
 * Joins audio recording to the device registry so that the recorders can be found and stopped
 * later. connect() installs the audio devices, the file opener and a creation hook; the hook,
 * registerController, has a controller wrapped in a RecordingDevice under a numbered name. At the
 * StopAudioRecorder point the registry's names are walked and the devices of this kind are told to
 * quit.
 */
#include "app/wiring/RecordingProgram.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/ProgramRegistry.h"
#include "app/wiring/UrlOpening.h"
#include "audio/AudioRecordingController.h"
#include "audio/QtAudioDevices.h"
#include "platform/ExternalDeviceRegistry.h"

namespace {

// A log's recording controller as a device of the registry: quitting stops its recorder.
class RecordingDevice : public ExternalDevice {
public:
    explicit RecordingDevice(AudioRecordingController* controller) : m_controller(controller) {}
    void quit() override
    {
        if (m_controller)
            m_controller->stopRecorder();
    }
    AudioRecordingController* controller() const { return m_controller; }

private:
    // Not owned: it becomes null when the controller is destroyed, and quit then does nothing.
    QPointer<AudioRecordingController> m_controller;
};

int g_serial = 0;

void registerController(AudioRecordingController* controller)
{
    ExternalDeviceRegistry& registry = ExternalDeviceRegistry::shared();
    const QString kind = QString::fromLatin1(RecordingProgram::kKind);
    const QString name = QStringLiteral("%1-%2").arg(kind).arg(++g_serial);
    // The factory is bound to this one controller, so it is set just for the instance call and
    // then cleared; left in place, it would wrap the same controller for a later name. The first
    // name is "AudioRecordingController-1".
    registry.setFactory(kind, [controller](const QString&) { return std::make_unique<RecordingDevice>(controller); });
    registry.instance(name, kind);
    registry.setFactory(kind, {});
    // Named until the log closes it (or it goes with its log).
    auto forget = [name] {
        if (ExternalDeviceRegistry::shared().existing(name))
            ExternalDeviceRegistry::shared().discard(name);
    };
    // One controller can be closed and later destroyed, which runs forget twice; its existence
    // test makes the second run do nothing.
    QObject::connect(controller, &AudioRecordingController::closeWindowRequested, controller, forget);
    QObject::connect(controller, &QObject::destroyed, forget);
}

} // namespace

void RecordingProgram::connect()
{
    QtAudioDevices::install();
    AudioRecordingController::setFileOpener(&openUrlInDefaultApplication);
    AudioRecordingController::setCreationHook(&registerController);
    ProgramRegistry::shared().at(ProgramPoint::StopAudioRecorder, [](const QVariantMap&) {
        ExternalDeviceRegistry& registry = ExternalDeviceRegistry::shared();
        for (const QString& name : registry.instanceNames())
            if (registry.kindOf(name) == QLatin1String(kKind))
                if (ExternalDevice* d = registry.existing(name))
                    d->quit();
    });
}
