#pragma once
#include "platform/AlertPresenter.h"

#include <QHash>
#include <QList>
#include <QQueue>

// Records every alert, error and file choice; answers from queues the test fills
// (default: the first button, no file).
class AlertRecorder : public AlertPresenter {
public:
    int runModal(const Alert& alert) override;
    void showError(const QLError& error) override;
    QString chooseFile(const FileChoice& choice) override;

    void answerNext(int buttonIndex) { m_answers.enqueue(buttonIndex); }
    void answerNextFile(const QString& path) { m_files.enqueue(path); }
    // A standing answer for every alert with this message text (before the queue).
    void answerAlways(const QString& messageText, int buttonIndex) { m_standing.insert(messageText, buttonIndex); }

    QList<Alert> alerts;
    QList<QLError> errors;
    QList<FileChoice> fileChoices;

private:
    QQueue<int> m_answers;
    QQueue<QString> m_files;
    QHash<QString, int> m_standing;
};
