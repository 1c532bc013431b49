#include "audio/AudioRecordingController.h"

#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "model/TransientQso.h"

#include <QPointer>

namespace {
const char* const kRecorderName = "AudioRecordingController";
}

AudioRecordingController* AudioRecordingController::makeForLog(QObject* log,
                                                               std::function<int(const QDateTime&)> stateAt)
{
    if (AudioRecordingController* r = recorderForLog(log))
        return r;
    auto* r = new AudioRecordingController(std::move(stateAt), log);
    r->setObjectName(QString::fromLatin1(kRecorderName));
    return r;
}

AudioRecordingController* AudioRecordingController::recorderForLog(const QObject* log)
{
    return log ? log->findChild<AudioRecordingController*>(QString::fromLatin1(kRecorderName),
                                                           Qt::FindDirectChildrenOnly)
               : nullptr;
}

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
    return UserDefaults::standard().boolean(QStringLiteral("EnableEventRecording"));
}

void AudioRecordingController::recordQSO(const TransientQso& stored)
{
    if (m_closed)
        return;
    UserDefaults& d = UserDefaults::standard();
    m_qsoRecording = d.boolean(QStringLiteral("EnableQsoRecording"));
    if (d.value(QStringLiteral("QsoRecordingLeadingSeconds")).isValid())
        m_leading = d.doubleValue(QStringLiteral("QsoRecordingLeadingSeconds"));
    if (d.value(QStringLiteral("QsoRecordingTrailingSeconds")).isValid())
        m_trailing = d.doubleValue(QStringLiteral("QsoRecordingTrailingSeconds"));
    ++m_marks;
    m_recorded.append(stored.receivedExchange.call());
    QPointer<AudioRecordingController> self(this);
    Clock::shared().singleShot(m_trailing, this, [self] {
        if (self && self->m_marks > 0)
            --self->m_marks;
    });
}

void AudioRecordingController::correctQSO(const TransientQso& before, const TransientQso& after)
{
    if (m_closed || !m_qsoRecording)
        return;
    m_renamed.append({before.receivedExchange.call(), after.receivedExchange.call()});
}

void AudioRecordingController::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_marks = 0;
    endEventRecording();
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
