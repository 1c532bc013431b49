// The log window's audio-recording side: the microphone answer, the recorder and its indicator.
#include <QLabel>
#include <QPointer>
#include <QTableView>

#include "audio/AudioRecordingController.h"
#include "audio/MicrophoneAccess.h"
#include "contest/ContestRulesBase.h"
#include "log/Log.h"
#include "log/PersistentQso.h"
#include "ui/audio/AudioRecordingWindow.h"
#include "ui/log/LogTableModel.h"
#include "ui/log/LogWindow.h"
#include "ui/log/RecordingIndicatorView.h"
#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"

namespace {
// p_setUpRecording observes this key, and a denied or refused microphone switches it back to
// false.
const QString kEnableAudioRecording = QStringLiteral("EnableAudioRecording");

// The log's recorder hooks, answered by the log's recording controller while it exists.
class RecorderLink : public LogRecorder {
public:
    // The link holds a guarded pointer and owns nothing, so once the controller is destroyed the
    // calls below do nothing instead of reaching freed memory.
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

// Access is settled first because a recorder is made here only on a true answer, and the indicator
// then reads m_recorder. While the user is still being asked, this finishes without making one,
// and the callback in checkAudioAuthorizationStatus repeats the steps once access is granted.
void LogWindow::p_setUpRecording()
{
    // Switching recording on asks again, just after the change has landed.
    UserDefaults::standard().observe(kEnableAudioRecording, this, [this](const QVariant& value) {
        // A refusal writes false to this same key, so ignoring false keeps that write from
        // starting another check.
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

// Does nothing when a recorder already exists or the log is gone, so both the setup and the late
// microphone answer can call it.
void LogWindow::p_makeRecorder()
{
    if (m_recorder || !m_log)
        return;
    // One recorder per log, whichever window or panel asks for it.
    QPointer<Log> log = m_log;
    // The callback holds a guarded log pointer and not the window; after the log is gone it
    // reports state 0.
    m_recorder = AudioRecordingController::makeForLog(m_log, [log](const QDateTime& t) {
        return log ? log->timeTracker().contestEventStateAtDate(t) : 0;
    });
    // The context is built afresh on each call, so it reflects the log's details at that moment;
    // without a log it stays default-constructed.
    m_recorder->setContextProvider([log] {
        RecordingContext c;
        if (!log)
            return c;
        if (ContestRulesBase* rules = log->contestRules())
            c.contestName = rules->contestName();
        c.eventStart = log->contestEvent().startDate;
        c.ownCall = log->sentCall();
        c.hostCall = log->category().hostCall;
        return c;
    });
    QPointer<LogWindow> self(this);
    connect(m_recorder, &AudioRecordingController::showWindowRequested, this, [self] {
        if (!self || !self->m_recorder)
            return;
        AudioRecordingWindow* w = AudioRecordingWindow::windowFor(self->m_recorder, self);
        w->show();
        w->raise();
    });
    m_log->setRecorder(std::make_shared<RecorderLink>(m_recorder));
}

void LogWindow::openAudioFileForSelectedQso()
{
    if (!m_log)
        return;
    QList<TransientQso> qsos;
    // Selected rows are proxy rows, sorted and filtered, so each is mapped to its source row
    // before the model is asked: view row 0 may be source row 41. A row without a QSO is skipped.
    for (const QModelIndex& shown : m_table->selectionModel()->selectedRows())
        if (const PersistentQso* q = m_model->qsoAtRow(m_proxy->mapToSource(shown).row()))
            qsos.append(*q);
    AudioRecordingController* recorder = m_recorder;
    if (!recorder) {
        // Without a recording controller no clip can be found; the same sheet tells it.
        AudioRecordingController none;
        none.openAudioFilesForQsos(qsos);
        return;
    }
    recorder->openAudioFilesForQsos(qsos);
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
        alert.informativeText = QStringLiteral("Audio Recording is disabled.");
        alert.buttons = {QStringLiteral("OK"), QStringLiteral("Open Settings")};
        // The 1 matches the position of Open Settings in the button list, so reordering the
        // buttons means changing this test.
        if (AlertPresenter::shared().runModal(alert) == 1)
            access.openPrivacySettings();
        return false;
    }
    case MicrophoneAccess::Status::NotDetermined: {
        QPointer<LogWindow> self(this);
        access.requestAccess([self](bool granted) {
            Dispatch::onMain([self, granted] {
                // The refusal is stored before the window is looked at, so it takes effect even if
                // the window went away while the question was open.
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
    // Unlike a denial, this leaves the setting as it is and shows no alert.
    case MicrophoneAccess::Status::Restricted:
        return false;
    }
    return false;
}

void LogWindow::p_configureRecordingIndicator()
{
    if (!m_recordingIndicator)
        return;
    // Visibility, controller and tool tip all follow from m_recorder, so this must run again after
    // a recorder is made.
    m_recordingIndicator->setVisible(m_recorder != nullptr);
    m_recordingIndicator->setRecordingController(m_recorder);
    m_recordingIndicator->setToolTip(m_recorder ? tr("Audio recording is available for this log")
                                                : QString());
}
