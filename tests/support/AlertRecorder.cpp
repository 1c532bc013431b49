/*
 * Alerts and file choices are logged before being answered; a standing answer wins and leaves the
 * queue untouched, so queued replies wait for other alerts.
 */
#include "support/AlertRecorder.h"

int AlertRecorder::runModal(const Alert& alert)
{
    alerts.append(alert);
    if (const auto standing = m_standing.constFind(alert.messageText); standing != m_standing.constEnd())
        return *standing;
    return m_answers.isEmpty() ? 0 : m_answers.dequeue();
}

void AlertRecorder::showError(const QLError& error) { errors.append(error); }

QString AlertRecorder::chooseFile(const FileChoice& choice)
{
    fileChoices.append(choice);
    return m_files.isEmpty() ? QString() : m_files.dequeue();
}
