// The log window's audio-recording side: the microphone answer, the recorder and its indicator.
#include <QLabel>
#include <QPointer>

#include "audio/AudioRecordingController.h"
#include "audio/MicrophoneAccess.h"
#include "ui/log/LogWindow.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

namespace {
const QString kEnableAudioRecording = QStringLiteral("EnableAudioRecording");

// The log's recorder hooks, answered by the log's recording controller while it exists.
class RecorderLink : public LogRecorder {
public:
    explicit RecorderLink(AudioRecordingController* recorder) : m_recorder(recorder) {}
    void recordQSO(const TransientQso& stored) override
    {
        if (m_recorder)
            m_recorder->recordQSO(stored);
    }
    void correctQSO(const TransientQso& before, const TransientQso& after) override
    {
        if (m_recorder)
            m_recorder->correctQSO(before, after);
    }
    void close() override
    {
        if (m_recorder)
            m_recorder->close();
    }

private:
    QPointer<AudioRecordingController> m_recorder;
};
} // namespace

void LogWindow::p_setUpRecording()
{
    // Switching recording on asks again, just after the change has landed.
    UserDefaults::standard().observe(kEnableAudioRecording, this, [this](const QVariant& value) {
        if (!value.toBool())
            return;
        QPointer<LogWindow> self(this);
        Clock::shared().singleShot(0.01, this, [self] {
            if (self)
                self->checkAudioAuthorizationStatus();
        });
    });
    if (checkAudioAuthorizationStatus())
        p_makeRecorder();
    p_configureRecordingIndicator();
    if (m_recorder)
        m_recorder->reopen();
}

void LogWindow::p_makeRecorder()
{
    if (m_recorder || !m_log)
        return;
    // One recorder per log, whichever window or panel asks for it.
    QPointer<Log> log = m_log;
    m_recorder = AudioRecordingController::makeForLog(m_log, [log](const QDateTime& t) {
        return log ? log->timeTracker().contestEventStateAtDate(t) : 0;
    });
    m_log->setRecorder(std::make_shared<RecorderLink>(m_recorder));
}

bool LogWindow::checkAudioAuthorizationStatus()
{
    MicrophoneAccess& access = MicrophoneAccess::shared();
    switch (access.status()) {
    case MicrophoneAccess::Status::Granted:
        return true;
    case MicrophoneAccess::Status::Denied: {
        UserDefaults::standard().setBool(kEnableAudioRecording, false);
        Alert alert;
        alert.messageText = QStringLiteral("Microphone access is not enabled for QuorvelLogger.");
        alert.informativeText = QStringLiteral("Audio Recording is disabled. Allow access in System Settings "
                                               "> Privacy & Security > Microphone.");
        alert.buttons = {QStringLiteral("OK"), QStringLiteral("Open Settings")};
        if (AlertPresenter::shared().runModal(alert) == 1)
            access.openPrivacySettings();
        return false;
    }
    case MicrophoneAccess::Status::NotDetermined: {
        QPointer<LogWindow> self(this);
        access.requestAccess([self](bool granted) {
            Dispatch::onMain([self, granted] {
                if (!granted) {
                    UserDefaults::standard().setBool(kEnableAudioRecording, false);
                    return;
                }
                if (!self)
                    return;
                self->p_makeRecorder();
                self->p_configureRecordingIndicator();
                self->m_recorder->reopen();
            });
        });
        return false;
    }
    case MicrophoneAccess::Status::Restricted:
        return false;
    }
    return false;
}

void LogWindow::p_configureRecordingIndicator()
{
    if (!m_recordingIndicator)
        return;
    m_recordingIndicator->setVisible(m_recorder != nullptr);
    m_recordingIndicator->setToolTip(m_recorder ? tr("Audio recording is available for this log")
                                                : QString());
}
