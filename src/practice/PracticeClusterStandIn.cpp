/*
 * Stores received lines and passes them on to an installed receiver, with one mutex guarding both.
 */
#include "practice/PracticeClusterStandIn.h"

PracticeClusterStandIn& PracticeClusterStandIn::sharedInstance()
{
    static PracticeClusterStandIn* instance = new PracticeClusterStandIn;
    return *instance;
}

void PracticeClusterStandIn::handleReceivedLine(const QString& line)
{
    // Copied under the lock and called after its release, so a receiver may call back into this
    // class without a deadlock.
    std::function<void(const QString&)> receiver;
    {
        QMutexLocker lock(&m_mutex);
        m_lines << line;
        receiver = m_receiver;
    }
    if (receiver)
        receiver(line);
}

QStringList PracticeClusterStandIn::receivedLines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

void PracticeClusterStandIn::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

void PracticeClusterStandIn::setReceiver(std::function<void(const QString&)> receiver)
{
    QMutexLocker lock(&m_mutex);
    m_receiver = std::move(receiver);
}
