#include "audio/AudioRecordingController.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

AudioRecordingController::AudioRecordingController(std::function<int(const QDateTime&)> stateAt,
                                                   QObject* parent)
    : QObject(parent), m_stateAt(std::move(stateAt))
{
    NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("ContesteEventStateDidChangeNotification"), [this](const Notification& n) {
            if (!isEventRecordingEnabled())
                return;
            switch (n.userInfo.value(QStringLiteral("ContestEventStateChange")).toInt()) {
            case 0:
                beginEventRecording();
                break;
            case 1:
                endEventRecording();
                break;
            case 2:
                pauseEventRecording(true);
                break;
            case 3:
                pauseEventRecording(false);
                break;
            default:
                break;
            }
        });
}

AudioRecordingController::~AudioRecordingController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool AudioRecordingController::isEventRecordingEnabled()
{
    return UserDefaults::standard().boolean(QStringLiteral("EventRecordingEnabled"));
}

void AudioRecordingController::endEventRecording()
{
    m_ends++;
}

void AudioRecordingController::possiblyBeginEventRecording()
{
    if (isEventRecordingEnabled() && m_stateAt && m_stateAt(Clock::shared().now()) == 3)
        beginEventRecording();
}

void AudioRecordingController::beginEventRecording()
{
    m_begins++;
}

void AudioRecordingController::pauseEventRecording(bool pause)
{
    pause ? m_pauses++ : m_resumes++;
}
